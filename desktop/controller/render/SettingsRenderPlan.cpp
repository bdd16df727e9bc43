/*
 * Turns a render request and a snapshot of engine state into a plan of export jobs, without
 * rendering anything. The small helpers settle folders, file names and formats;
 * prepareSettingsRenderPlan fills one base request with rate, plugin state and tick range, then
 * gathers clips into it. A master render gives one job, a stem render one job for each stem that
 * has clips in the range. A refusal comes back as a plan with ok false, a message and no jobs, so
 * callers check ok first.
 */
#include "desktop/controller/render/SettingsRenderPlan.h"

#include "mcp/McpSongRenderSelection.h"
#include "project/ProjectLibraryService.h"

#include <map>

namespace nolk::desktop
{
namespace
{
constexpr const char* noRange = "There is no song timeline range to render.";
constexpr const char* noAudio = "There is no song timeline audio to render.";
constexpr const char* noStems = "No stems are selected for render.";
constexpr const char* noStemClips = "Selected stems do not contain clips in the selected range.";

// One id in any of the three lists is enough. Only ids are counted, so a clip that plays silence
// still passes.
bool holdsAudio(const runtime::TimelineExportRenderRequest& request)
{
    return ! request.sequenceBlockIds.empty() || ! request.padClipIds.empty() || ! request.audioClipIds.empty();
}

// Maps one-based group and pad numbers to 0..127, or -1 when there is no such slot: group 2 pad 3
// gives 16 + 2 = 18, group 8 pad 16 gives 127.
int globalPadIndex(const domain::PadTrackId& id)
{
    // Zero has to be caught before the sum: group 2 pad 0 would otherwise give 15, which is the
    // slot of group 1 pad 16.
    if (id.groupNumber() == 0 || id.padNumber() == 0)
        return -1;
    const int index = (id.groupNumber() - 1) * 16 + (id.padNumber() - 1);
    return index >= 0 && index < 128 ? index : -1;
}

// The folders already in the plan survive a refusal; only the jobs are dropped.
SettingsRenderPlan refused(SettingsRenderPlan plan, const char* message)
{
    plan.ok = false;
    plan.message = message;
    plan.jobs.clear();
    return plan;
}
} // namespace

juce::File renderRevealDirectory(const ui::SettingsRenderRequest& request, const juce::File& library)
{
    return ui::settingsRenderFolder(request, library);
}

juce::File renderOutputDirectory(const ui::SettingsRenderRequest& request, const juce::File& library)
{
    const auto reveal = renderRevealDirectory(request, library);
    return request.type == ui::SettingsRenderType::stems ? reveal.getChildFile(renderFileStem(request.name)) : reveal;
}

juce::String renderFileStem(const juce::String& text)
{
    // The last trim is needed because removing dots can expose a space: ".. Mix" becomes " Mix"
    // and then "Mix".
    const auto cleaned =
        project::ProjectLibraryService::sanitisePackageName(text.trim()).trimCharactersAtStart(".").trim();
    return cleaned.isNotEmpty() ? cleaned : juce::String("NEW PROJECT");
}

double renderTargetSampleRate(const ui::SettingsRenderRequest& request)
{
    return request.sampleRate == ui::SettingsRenderSampleRate::hz48000 ? 48000.0 : 44100.0;
}

int renderWavBitsPerSample(const ui::SettingsRenderRequest& request)
{
    switch (request.bitDepth)
    {
        case ui::SettingsRenderBitDepth::bits16:
            return 16;
        case ui::SettingsRenderBitDepth::float32:
            return 32;
        default:
            return 24;
    }
}

int renderMp3BitRateKbps(const ui::SettingsRenderRequest& request)
{
    // Values outside 0..2, negative ones included, fall to 320.
    const auto value = static_cast<int>(request.mp3BitRate);
    return value >= 0 && value <= 2 ? 128 + 64 * value : 320;
}

std::vector<SettingsRenderJob> buildStemRenderJobs(const ui::SettingsRenderRequest& request)
{
    std::vector<SettingsRenderJob> stems;
    for (const auto& group : request.groups)
    {
        // The map lives for one pad group, so mute group 1 in two pad groups makes two stems. Its
        // key order gives the ascending order of the stems.
        std::map<int, SettingsRenderJob> muteGroups;
        for (const auto& pad : group.pads)
        {
            if (! pad.selected)
                continue;
            const int index = globalPadIndex(pad.padTrackId);
            if (index < 0)
                continue;
            // Pads without a mute group are pushed at once, while mute groups wait for the end of
            // the pad group. Pads A (none), B (mute 2), C (mute 1), D (none) come out as A, D,
            // MUTE 1, MUTE 2.
            if (pad.muteGroup < 1)
            {
                // Trimmed first, so a name of spaces also gets the fallback, such as "PAD 03" for
                // pad index 3.
                const auto name = pad.name.trim();
                stems.push_back({ name.isNotEmpty() ? name : "PAD " + juce::String(pad.padIndex).paddedLeft('0', 2),
                                  { index },
                                  {} });
                continue;
            }
            // The first pad of a mute group creates the stem and its label; later pads only add
            // their index.
            auto& stem = muteGroups[pad.muteGroup];
            if (stem.label.isEmpty())
                stem.label = (group.name.isNotEmpty() ? group.name : "GROUP " + juce::String(group.groupIndex))
                             + " MUTE " + juce::String(pad.muteGroup);
            stem.padIndices.insert(index);
        }
        for (auto& entry : muteGroups)
            stems.push_back(std::move(entry.second));
    }
    for (const auto& track : request.audioTracks)
        if (track.selected && track.audioTrackId != 0)
            stems.push_back({ track.name.isNotEmpty() ? track.name
                                                      : "AUDIO TRACK " + juce::String(track.audioTrackId),
                              {},
                              { track.audioTrackId } });
    return stems;
}

// The folders are set before the first check, and everything that master and stems share goes into
// the base request before the two paths part.
SettingsRenderPlan prepareSettingsRenderPlan(const ui::SettingsRenderRequest& request,
                                             const SettingsRenderPlanInputs& inputs)
{
    SettingsRenderPlan plan;
    plan.revealFolder = renderRevealDirectory(request, inputs.library);
    plan.outputFolder = renderOutputDirectory(request, inputs.library);

    runtime::TimelineExportRenderRequest base;
    // The render runs at the file's rate, so the file holds the render's own samples.
    base.sampleRate = renderTargetSampleRate(request);
    base.sequencerState = inputs.sequencerState;
    base.pluginInsertProcessor = inputs.pluginInsertProcessor;
    // The whole song runs from tick 0 to the end of its content and lets the effect tail ring on.
    // The loop is cut at its exact end: start 960 and length 3840 give 960..4800.
    if (request.range == ui::SettingsRenderRange::all)
    {
        base.startTick = 0;
        base.endTick = mcp::songTimelineContentEndTick(inputs.arrangement);
        base.detectEffectTail = true;
    }
    else
    {
        base.startTick = inputs.loopStartTick;
        base.endTick = inputs.loopStartTick + inputs.loopLengthTicks;
        base.detectEffectTail = false;
    }
    // Catches an empty song, whose end is 0, as well as a loop of zero or negative length.
    if (base.startTick >= base.endTick)
        return refused(std::move(plan), noRange);

    if (request.type != ui::SettingsRenderType::stems)
    {
        // MIDI clips are listed too, so instrument tracks sound in the master beside the rest.
        mcp::addAllRenderableClips(inputs.arrangement, base);
        if (! holdsAudio(base))
            return refused(std::move(plan), noAudio);
        // Off only for a float WAV. The file type is tested as well because an MP3 request may
        // still carry float32 as its bit depth, which the MP3 path ignores.
        base.masterOutputSafety = request.fileType == ui::SettingsRenderFileType::mp3
                                  || request.bitDepth != ui::SettingsRenderBitDepth::float32;
        plan.jobs.push_back({ std::move(base), renderFileStem(request.name), "master" });
        plan.ok = true;
        return plan;
    }

    const auto stems = buildStemRenderJobs(request);
    if (stems.empty())
        return refused(std::move(plan), noStems);
    for (const auto& stem : stems)
    {
        // Each stem starts from a fresh copy of the base; sharing one request would pile up the
        // clips of earlier stems.
        auto job = base;
        mcp::addClipsForRenderStem(inputs.arrangement, job, stem.padIndices, stem.audioTrackIds);
        // A stem with no clips in the range gets no file, and the plan fails only when no stem is
        // left.
        if (holdsAudio(job))
            plan.jobs.push_back({ std::move(job), renderFileStem(request.name + " - " + stem.label), stem.label });
    }
    if (plan.jobs.empty())
        return refused(std::move(plan), noStemClips);
    plan.ok = true;
    return plan;
}

} // namespace nolk::desktop
