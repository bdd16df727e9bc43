// Selected timeline items bounced offline, and what the bounce and the export copy from the project.
#include "runtime/ProjectSession.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/OfflineArrangementRun.h"
#include "audio/engine/PadAuditionEngine.h"
#include "project/ProjectAssetStore.h"
#include "runtime/OfflineRenderInputs.h"
#include "runtime/ProjectAssetResolver.h"
#include "runtime/TimelineBouncePlaySelectedMuted.h"
#include "runtime/TimelineRenderSelection.h"

namespace nolk::runtime
{

namespace
{
// Prepares an offline render of selected timeline items and hands it back as a function that
// carries out the render when called. Preparation copies the engine's sample rate, effects and
// sequencer state and the project's pads, routing and asset store into one run. When the render
// works on its arrangement, a callback reduces it to the selected items. Refusals found while
// preparing are wrapped in the same kind of function, so a caller handles one form of result.
constexpr const char* bounceEngineRefused = "Could not prepare the bounce engine.";

audio::OfflineArrangementRunTexts bounceTexts()
{
    audio::OfflineArrangementRunTexts texts;
    texts.logLabel = "Nolk Studio bounce:";
    texts.engineRefused = bounceEngineRefused;
    texts.playbackRefused = "Selected clips could not be prepared for the bounce.";
    texts.fileNotCreated = "Could not create the bounce file.";
    texts.fileNotWritten = "Could not write the bounce file.";
    return texts;
}
} // namespace

void ProjectSession::copyProjectIntoOfflineRun(audio::OfflineArrangementRun& run, const char* folderName,
                                               const char* fileStem) const
{
    run.sequencerPads = offlineSequencerPadRequests(project, ProjectAssetResolver(currentAssetRoot()));
    run.routing = buildMixerRoutingSnapshot();
    // The lambda holds its own copy of the store, because it is kept in the run and may be called
    // after this method has returned. Capturing the session instead would tie the run to the
    // session's lifetime.
    const auto store = packageLocations.assetStore();
    run.resolveTimelineFile = [store](const domain::AudioAssetReference& reference) {
        return store.resolveAsset(reference);
    };
    run.folder = packageLocations.stagingRoot().getChildFile(folderName);
    run.fileStem = fileStem;
}

TimelineAudioClipRenderResult ProjectSession::renderTimelineBounceToTemporaryFile(
    const audio::PadAuditionEngine& engine, const TimelineBounceRenderRequest& request) const
{
    // Prepares and renders in one go, so the caller waits until the file is done or refused.
    return prepareTimelineBounceRender(engine, request)();
}

std::function<TimelineAudioClipRenderResult()> ProjectSession::prepareTimelineBounceRender(
    const audio::PadAuditionEngine& engine, const TimelineBounceRenderRequest& request) const
{
    // The run is shared so that the render can be copied like any function; it renders once.
    const auto renderOf = [](TimelineExportRenderJob job) {
        // A std::function must be copyable, but the job owns its run through a unique_ptr. Holding
        // the job in a shared_ptr lets copies of the function refer to the same one.
        return [job = std::make_shared<TimelineExportRenderJob>(std::move(job))] {
            const auto outcome = job->render();
            TimelineAudioClipRenderResult result;
            result.ok = outcome.ok;
            result.file = outcome.file;
            result.message = outcome.message;
            if (outcome.ok)
                result.displayName = "BOUNCE";
            return result;
        };
    };
    // Equal ticks are refused as well: a range from 960 to 960 holds nothing to render.
    if (request.startTick >= request.endTick)
        return renderOf(TimelineExportRenderJob::refused("Selected clips have no renderable range."));

    auto run = std::make_unique<audio::OfflineArrangementRun>();
    run->device = audio::OfflineArrangementRun::Device::bounce;
    run->texts = bounceTexts();
    const double liveRate = engine.currentSampleRate();
    // The bounce uses the live device's rate, or 44100 when the engine reports none, so the run
    // gets a positive rate in either case.
    run->sampleRate = liveRate > 0.0 ? liveRate : 44100.0;
    run->liveEffects = engine.currentLiveEffectsSnapshot();
    // Fills the run's plugin host from the live engine's insert processor; without a host the
    // bounce ends here with the same message as a refused engine.
    if (! makeOfflineRenderHost(engine.externalPluginInsertProcessor(), run->pluginHost))
        return renderOf(TimelineExportRenderJob::refused(bounceEngineRefused));
    // Saved now, not when the function is called, so edits made between preparing and rendering do
    // not reach the bounce.
    run->sequencerStateJson = engine.saveSequencerStateJson();
    run->startTick = request.startTick;
    run->endTick = request.endTick;
    copyProjectIntoOfflineRun(*run, "bounces", "timeline-bounce");

    TimelineRenderSelection selection { request.sequenceBlockIds, request.padClipIds, request.audioClipIds,
                                        request.midiClipIds };
    // The callback owns its selection and flag, since the request is only a reference and may be
    // gone when the render runs.
    run->selectItems = [selection = std::move(selection), playSelectedMuted = request.playSelectedMuted](
                           sequencer::SequencerArrangementEngine& arrangement, audio::MixerRoutingSnapshot& routing) {
        // The arrangement is reduced first, so the unmuting below works on what is left of it. The
        // unmuting's result then tells the routing which tracks have to sound, because a muted
        // track would still silence its unmuted clips.
        keepOnlyTimelineRenderSelection(arrangement, selection);
        if (playSelectedMuted)
            letTracksSoundInBounceRouting(routing, unmuteSelectedClipsForBounce(arrangement, selection));
        return std::string();
    };
    // Ownership of the run passes to the job, so it has to be filled in completely before this
    // point.
    return renderOf(TimelineExportRenderJob(std::move(run)));
}

} // namespace nolk::runtime
