// The song, or a part of it, rendered offline for export.
#include "runtime/ProjectSession.h"

#include "audio/engine/OfflineArrangementRun.h"
#include "runtime/OfflineRenderInputs.h"
#include "runtime/TimelineRenderSelection.h"

namespace nolk::runtime
{

namespace
{
// Shared by the run's own texts and by the refusal when the plug-in host cannot be made, so both
// cases read the same to the user.
constexpr const char* exportEngineRefused = "Could not prepare the render export engine.";

audio::OfflineArrangementRunTexts exportTexts()
{
    audio::OfflineArrangementRunTexts texts;
    texts.logLabel = "Nolk Studio render export:";
    texts.logsDetectedTail = true;
    texts.engineRefused = exportEngineRefused;
    texts.playbackRefused = "Selected clips could not be prepared for the render export.";
    texts.fileNotCreated = "Could not create the render file.";
    texts.fileNotWritten = "Could not write the render file.";
    return texts;
}
} // namespace

// Only gathers what the render needs and hands it over in a job; nothing is rendered until
// render() is called on it. Bad input gives a refused job with a message instead of a null or an
// exception.
TimelineExportRenderJob ProjectSession::prepareTimelineExportRender(const TimelineExportRenderRequest& request) const
{
    // An empty range is refused as well as a reversed one: start 960 with end 960 has nothing to
    // render.
    if (request.startTick >= request.endTick)
        return TimelineExportRenderJob::refused("Selected clips have no renderable range.");
    if (request.sequencerState.empty())
        return TimelineExportRenderJob::refused("Could not prepare the render export state.");

    auto run = std::make_unique<audio::OfflineArrangementRun>();
    run->device = audio::OfflineArrangementRun::Device::render;
    run->texts = exportTexts();
    // A rate of zero or less falls back to 44100 Hz.
    run->sampleRate = request.sampleRate > 0.0 ? request.sampleRate : 44100.0;
    if (! makeOfflineRenderHost(request.pluginInsertProcessor, run->pluginHost))
        return TimelineExportRenderJob::refused(exportEngineRefused);
    // The arrangement comes from the state text in the request, not from a live engine, so the
    // method needs no engine argument.
    run->sequencerStateJson = request.sequencerState;
    run->startTick = request.startTick;
    run->endTick = request.endTick;
    run->detectEffectTail = request.detectEffectTail;
    run->masterOutputSafety = request.masterOutputSafety;
    copyProjectIntoOfflineRun(*run, "renders", "timeline-render");

    TimelineRenderSelection selection { request.sequenceBlockIds, request.padClipIds, request.audioClipIds,
                                        request.midiClipIds };
    // Runs later, against the arrangement the run passes in. The selection and range are captured
    // by value because the request may be gone by then. Its return value is a refusal text for the
    // case that no renderable clip is left.
    run->selectItems = [selection = std::move(selection), start = request.startTick, end = request.endTick](
                           sequencer::SequencerArrangementEngine& arrangement, audio::MixerRoutingSnapshot&) {
        // With nothing selected, the items that overlap the range are kept instead, which is how a
        // whole song or a plain tick range is exported. An explicit selection is used as given.
        keepOnlyTimelineRenderSelection(
            arrangement, selection.isEmpty() ? overlappingTimelineRenderSelection(arrangement, start, end) : selection);
        if (! timelineArrangementHasRenderableClips(arrangement))
            return std::string("Selected clips could not be found in the render export engine.");
        return std::string();
    };
    return TimelineExportRenderJob(std::move(run));
}

TimelineExportRenderResult ProjectSession::renderTimelineExportToTemporaryFile(
    const TimelineExportRenderRequest& request) const
{
    // Prepares and renders in one blocking call. A refused job goes through render() too, so the
    // caller gets a single kind of result.
    return prepareTimelineExportRender(request).render();
}

} // namespace nolk::runtime
