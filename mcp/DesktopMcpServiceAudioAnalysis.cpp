// The service's silence detection and removal for timeline audio clips and its transient
// detection for sampled pads.
#include "mcp/DesktopMcpService.h"

#include "mcp/McpJson.h"
#include "mcp/McpPadTransientAnalysis.h"
#include "mcp/McpRenderedFileCleanup.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "runtime/EnginePadSampleEdits.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// One wording for the three places that refuse a reversed clip: before rendering, before analysing
// a prepared clip and before cutting. A caller sees the same error whichever check catches it.
constexpr const char* reversedClipRefusal = "Silence removal is not available for reversed audio clips";

// Copies the clip's numbers by value, so a job on the pool can work with them after the live clip
// has moved or gone. The braces fill ClipSilenceMapping by position, so this order has to follow
// the order of its members.
mcp::ClipSilenceMapping mappingOf(const sequencer::AudioClip& clip)
{
    return { clip.timelineStartTick, clip.timelineLengthTicks, clip.sourceStartSample, clip.sourceLengthSamples,
             clip.reverse };
}

juce::var arrayOf(const juce::Array<juce::var>& values)
{
    return juce::var(values);
}
} // namespace

DesktopMcpService::PlannedClipSilenceAnalysis DesktopMcpService::planSilenceRemovalForAudioClip(
    std::uint64_t audioClipId) const
{
    runtime::EngineSessionSequencer sequencer(engine);
    const auto* clip = sequencer.sequencerArrangement().findAudioClip(audioClipId);
    // An empty clip gets the same error as an unknown id, so every plan that leaves here has
    // positive timeline and source lengths.
    if (clip == nullptr || clip->timelineLengthTicks <= 0 || clip->sourceLengthSamples <= 0)
        throw mcp::ToolError("Unknown or invalid audioClipId");

    PlannedClipSilenceAnalysis planned;
    planned.audioClipId = audioClipId;
    planned.mapping = mappingOf(*clip);
    planned.slice = runtime::timelineAudioClipSlice(session, sequencer, audioClipId);
    return planned;
}

DesktopMcpService::PreparedClipSilenceAnalysis DesktopMcpService::renderPlannedClip(
    const PlannedClipSilenceAnalysis& planned)
{
    const auto render = runtime::renderTimelineAudioClipSlice(planned.slice);
    // A failed render may still have left a file behind. No TempFileCleanup owns it yet, so it is
    // deleted by hand before the throw; a default juce::File means there is nothing to delete.
    if (! render.ok)
    {
        if (render.file != juce::File())
            render.file.deleteFile();
        throw mcp::ToolError(render.message.isNotEmpty() ? render.message.toStdString()
                                                         : std::string("Could not render audio clip for analysis"));
    }

    PreparedClipSilenceAnalysis prepared;
    prepared.audioClipId = planned.audioClipId;
    prepared.mapping = planned.mapping;
    // From here the temporary file belongs to the shared pointer. Copies of the prepared clip
    // share it, so passing one between threads neither duplicates the file nor removes it early.
    prepared.rendered = std::make_shared<const mcp::TempFileCleanup>(render.file);
    return prepared;
}

DesktopMcpService::PreparedClipSilenceAnalysis DesktopMcpService::prepareSilenceRemovalForAudioClip(
    std::uint64_t audioClipId) const
{
    return renderPlannedClip(planSilenceRemovalForAudioClip(audioClipId));
}

// Only reads, so unlike the removal path it accepts reversed clips. The render runs on the calling
// thread, and the call returns once the analysis is complete.
juce::var DesktopMcpService::analyzeAudioClipSilence(std::uint64_t audioClipId, double thresholdDb,
                                                     double minSilenceMs, double paddingMs,
                                                     bool includeAudioSegments) const
{
    auto prepared = prepareSilenceRemovalForAudioClip(audioClipId);
    const auto analysis = mcp::analyzeRenderedClipSilence(prepared.rendered->getFile(), prepared.mapping,
                                                          { thresholdDb, minSilenceMs, paddingMs, includeAudioSegments });
    // Drops the only reference, so the temporary file is gone before the result is built. The
    // analysis holds its own values and no longer needs it.
    prepared.rendered.reset();

    // The generation lets a caller send it back as "expectedGeneration" with a later edit, which
    // requireFreshGeneration refuses if the project has changed since. The clip id is cast because
    // juce::var has no unsigned 64-bit type.
    return mcp::json::object({ { "ok", true },
                               { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                               { "audioClipId", static_cast<juce::int64>(audioClipId) },
                               { "thresholdDb", thresholdDb },
                               { "minSilenceMs", minSilenceMs },
                               { "paddingMs", paddingMs },
                               { "durationMs", analysis.durationMs },
                               { "silentMs", analysis.silentMs },
                               { "peakDb", analysis.peakDb },
                               { "silenceCount", analysis.silenceCount },
                               { "audioSegmentCount", analysis.audioSegmentCount },
                               { "segments", arrayOf(analysis.segments) },
                               { "removableSilences", arrayOf(analysis.removableSilences) } });
}

// Static and fed only by the prepared copy, so it can run on the pool without touching the session
// or the engine. Reversal is checked before the missing render, so a reversed clip gets the more
// specific error.
std::vector<DesktopMcpService::SilenceRemovalRange> DesktopMcpService::silenceRemovalRangesForPreparedClip(
    const PreparedClipSilenceAnalysis& prepared, double thresholdDb, double minSilenceMs, double paddingMs)
{
    // A reversed clip's cuts would land mirrored in its source.
    if (prepared.mapping.reverse)
        throw mcp::ToolError(reversedClipRefusal);
    if (prepared.rendered == nullptr)
        throw mcp::ToolError("Unknown or invalid audioClipId");

    // The false leaves out the audio segments, as only the removable silences are turned into
    // cuts.
    const auto analysis = mcp::analyzeRenderedClipSilence(prepared.rendered->getFile(), prepared.mapping,
                                                          { thresholdDb, minSilenceMs, paddingMs, false });
    return mcp::silenceRemovalRangesFrom(analysis.removableSilences);
}

std::vector<DesktopMcpService::SilenceRemovalRange> DesktopMcpService::analyzeSilenceRemovalRangesForAudioClip(
    std::uint64_t audioClipId, double thresholdDb, double minSilenceMs, double paddingMs) const
{
    runtime::EngineSessionSequencer sequencer(engine);
    const auto* clip = sequencer.sequencerArrangement().findAudioClip(audioClipId);
    // Checked before the render, so a reversed clip costs no rendering. An unknown id passes this
    // test and is refused by the planning step that follows.
    if (clip != nullptr && clip->reverse)
        throw mcp::ToolError(reversedClipRefusal);

    return silenceRemovalRangesForPreparedClip(prepareSilenceRemovalForAudioClip(audioClipId), thresholdDb,
                                               minSilenceMs, paddingMs);
}

// Opens no undo gesture itself; a caller that wants the cuts to form one undo step opens it first.
// The ranges must come from an analysis of the clip as it stands now, since their ticks and source
// samples are applied unchanged.
int DesktopMcpService::commitSilenceRemovalForAudioClip(std::uint64_t audioClipId,
                                                        const std::vector<SilenceRemovalRange>& ranges)
{
    if (ranges.empty())
        return 0;

    runtime::EngineSessionSequencer sequencer(engine);
    auto& arrangement = sequencer.sequencerArrangement();
    // Asked again because the clip may have been reversed since it was analysed. A clip that no
    // longer exists is no error here: the loop below stops at once and the result is 0.
    if (const auto* clip = arrangement.findAudioClip(audioClipId); clip != nullptr && clip->reverse)
        throw mcp::ToolError(reversedClipRefusal);

    // Cutting from the end backwards keeps every earlier range inside the part that keeps the id.
    auto latestFirst = ranges;
    // Example: a clip covers ticks 0 to 1000, with ranges 100-200 and 500-600. Cutting 500-600
    // first leaves the id on 0-500, which still holds 100-200. In the other order the id would
    // keep only 0-100, and 500-600 would lie in a clip with a new id.
    std::sort(latestFirst.begin(), latestFirst.end(),
              [](const SilenceRemovalRange& a, const SilenceRemovalRange& b) { return a.startTick > b.startTick; });

    int changed = 0;
    for (const auto& range : latestFirst)
    {
        // A cut can take away all that was left under this id, and then there is nothing more to
        // cut.
        if (arrangement.findAudioClip(audioClipId) == nullptr)
            break;

        // The call reports the id of a split-off clip here. It is not needed, because the
        // remaining, earlier ranges all address the original id.
        std::uint64_t newClipId = 0;
        if (arrangement.deleteAudioClipRangeAtPositions(audioClipId, range.startTick, range.endTick,
                                                        range.startSourceSample, range.endSourceSample, newClipId))
            ++changed;
    }

    // Marked once after all cuts, and not at all when none took effect, so a pass that changes
    // nothing does not make the project dirty.
    if (changed > 0)
        session.markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
    return changed;
}

std::vector<std::uint64_t> DesktopMcpService::currentAudioClipIdsForTrack(std::uint64_t audioTrackId) const
{
    // Keeps an unknown track, which throws, apart from a known track without clips, which gives an
    // empty list.
    if (session.findAudioTrack(audioTrackId) == nullptr)
        throw mcp::ToolError("Unknown audioTrackId");

    runtime::EngineSessionSequencer sequencer(engine);
    const auto& arrangement = sequencer.sequencerArrangement();
    std::vector<std::uint64_t> ids;
    // A track can own several lanes; a lane belongs to it when its output route is the track's id.
    // The ids are copied out in lane order, so the caller may edit the arrangement while walking
    // through them.
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->outputRouteId == audioTrackId)
            ids.insert(ids.end(), lane->audioClipIds.begin(), lane->audioClipIds.end());
    return ids;
}

int DesktopMcpService::removeSilenceFromAudioClip(std::uint64_t audioClipId, double thresholdDb, double minSilenceMs,
                                                  double paddingMs)
{
    return commitSilenceRemovalForAudioClip(
        audioClipId, analyzeSilenceRemovalRangesForAudioClip(audioClipId, thresholdDb, minSilenceMs, paddingMs));
}

int DesktopMcpService::removeSilenceFromAudioTrack(std::uint64_t audioTrackId, double thresholdDb,
                                                   double minSilenceMs, double paddingMs, int& clipCount)
{
    // Taken before the first cut, so clips split off during the pass are not analysed again. The
    // count includes reversed clips that are then skipped: with five clips, one of them reversed,
    // clipCount is 5 although four are processed.
    const auto ids = currentAudioClipIdsForTrack(audioTrackId);
    clipCount = static_cast<int>(ids.size());

    runtime::EngineSessionSequencer sequencer(engine);
    int changed = 0;
    for (const auto id : ids)
    {
        // Looked up anew in each round, since the cuts made for the previous clip may have changed
        // the arrangement.
        const auto* clip = sequencer.sequencerArrangement().findAudioClip(id);
        // Clips deleted by an earlier step are gone; reversed clips cannot be cut safely.
        if (clip == nullptr || clip->reverse)
            continue;
        changed += removeSilenceFromAudioClip(id, thresholdDb, minSilenceMs, paddingMs);
    }
    return changed;
}

// The clips are planned here, rendered and analysed on the service's one-thread pool; the cuts
// follow on this thread under an undo gesture opened only then (mcp/tools/McpSilenceRemovalJobs).
juce::String DesktopMcpService::startSilenceRemovalJob(const std::vector<std::uint64_t>& audioClipIds,
                                                      double thresholdDb, double minSilenceMs, double paddingMs,
                                                      const juce::String& operation, const juce::String& target)
{
    // Created by the first job, so a service that never runs one starts no thread. With a single
    // thread, jobs render and analyse one after another.
    if (analysisPool == nullptr)
        analysisPool = std::make_unique<platform::JoiningThreadPool>(1, "Nolk Studio MCP analysis");
    return mcp::startSilenceRemovalJobOnPool(*analysisPool, *this, audioClipIds,
                                             { thresholdDb, minSilenceMs, paddingMs }, operation, target);
}

juce::var DesktopMcpService::analyzePadWaveformTransients(int groupIndex, int padIndex, double sensitivity,
                                                          double minSliceMs, int maxSlices) const
{
    const auto& pad = requirePad(groupIndex, padIndex);
    const auto* sample = pad.audioSampleSource();
    if (sample == nullptr)
        throw mcp::ToolError("Pad has no sample; assign one first");
    const auto region = sample->playback.region;
    // Written as a negated positive test so that NaN is refused too, since any comparison with NaN
    // is false. A region of 0 to 1 passes; 0.25 to 0.25 is empty and throws.
    if (! (0.0 <= region.startNormalized && region.startNormalized < region.endNormalized
           && region.endNormalized <= 1.0))
        throw mcp::ToolError("Pad sample region is invalid");

    const runtime::EnginePadSampleEdits padEdits(engine);
    const auto render = session.renderPadToTemporaryFileForSongTimeline(padEdits, pad.id());
    if (! render.ok)
    {
        if (render.file != juce::File())
            render.file.deleteFile();
        throw mcp::ToolError(render.message.isNotEmpty() ? render.message.toStdString()
                                                         : std::string("Could not render pad for waveform analysis"));
    }

    mcp::PadTransientAnalysis analysis;
    {
        // The inner scope removes the temporary file as soon as the analysis ends, also when the
        // analysis throws.
        const mcp::TempFileCleanup cleanup(render.file);
        analysis = mcp::analyzeRenderedPadTransients(
            cleanup.getFile(), { sensitivity, minSliceMs, maxSlices, region.startNormalized, region.endNormalized,
                                 sample->metadata.lengthInSamples, sample->metadata.sampleRate,
                                 static_cast<double>(sample->playback.pitchSemitones) });
    }

    juce::Array<juce::var> transients;
    for (const auto& transient : analysis.transients)
        transients.add(mcp::json::object({ { "frame", static_cast<juce::int64>(transient.frame) },
                                           { "positionNormalized", transient.positionNormalized },
                                           { "score", transient.score },
                                           { "peakDb", transient.peakDb },
                                           { "rmsDb", transient.rmsDb } }));
    // Counted separately from the transients in the result, as the analysis returns the cue
    // positions as a list of their own.
    juce::Array<juce::var> cues;
    for (const auto cue : analysis.recommendedCuePositions)
        cues.add(cue);

    return mcp::json::object(
        { { "ok", true },
          { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
          { "groupIndex", groupIndex },
          { "padIndex", padIndex },
          { "sampleName", juce::String::fromUTF8(sample->asset.displayName.c_str()) },
          { "sourceLengthSamples", static_cast<juce::int64>(sample->metadata.lengthInSamples) },
          { "renderedLengthSamples", static_cast<juce::int64>(analysis.renderedLengthSamples) },
          { "sampleRate", analysis.sampleRate },
          { "region", mcp::json::object({ { "startNormalized", region.startNormalized },
                                          { "endNormalized", region.endNormalized } }) },
          { "sensitivity", sensitivity },
          { "minSliceMs", minSliceMs },
          { "maxSlices", maxSlices },
          { "peakDb", analysis.peakDb },
          { "transientCount", static_cast<int>(analysis.transients.size()) },
          { "recommendedCueCount", static_cast<int>(cues.size()) },
          { "transients", juce::var(transients) },
          { "recommendedCuePositionsNormalized", juce::var(cues) } });
}

} // namespace nolk::desktop
