/*
 * Separates the audio of selected timeline clips with the stem service and puts the returned
 * tracks on new audio tracks as one undo step. A start checks its input, takes the busy flag,
 * renders the selection and hands the remote job to the stem worker; progress and result are
 * posted back and matched to their record by job id. The record is guarded by a lock, so its state
 * can be read while a run goes on. Once the flag is taken, each way out has to release it, finish
 * the record and remove the temporary files.
 */
#include "desktop/controller/stems/DesktopTimelineStemSeparation.h"

#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/stems/DesktopStemDownloads.h"
#include "desktop/controller/stems/DesktopStemSeparationTexts.h"
#include "desktop/controller/stems/DesktopStemWorkerStart.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/pads/StemSeparationTargetNames.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
const juce::String selectAudioFirst = "Select an audio clip or audio-track range before separating stems.";
const juce::String alreadyRunning = "A LALAL.AI operation is already running.";

// The progress handler compares the returned text with "cancelling", so that spelling has to stay
// the same in both places.
juce::String stageName(int stage)
{
    using Progress = audio::LalalAiStemSeparationService::Progress;
    switch (stage)
    {
    case Progress::checkingMinutes: return "checking_minutes";
    case Progress::uploading: return "uploading";
    case Progress::startingSplit: return "starting_split";
    case Progress::polling: return "polling";
    case Progress::downloading: return "downloading";
    case Progress::cancelling: return "cancelling";
    case Progress::deleting: return "deleting";
    default: return "running";
    }
}
} // namespace

DesktopTimelineStemSeparation::DesktopTimelineStemSeparation(Ports portsToUse) : ports(std::move(portsToUse))
{
}

juce::String DesktopTimelineStemSeparation::makeTimelineStemSeparationJobId()
{
    return "stem-" + juce::Uuid().toString();
}

// One clip from a track "Drums" with the label "Vocal" gives "Separate VOCAL for DRUMS clip"; two
// clips end in "clips".
juce::String DesktopTimelineStemSeparation::timelineStemSeparationUndoTransactionName(
    const juce::String& sourceTrackName, ui::StemSeparationTarget target, const TimelineBounceSelection& selection)
{
    auto source = platform::upperCaseText(sourceTrackName.trim());
    if (source.isEmpty())
        source = "AUDIO";
    return "Separate " + platform::upperCaseText(ui::stemSeparationLabel(target)) + " for " + source
           + (selection.audioClipIds.size() == 1 ? " clip" : " clips");
}

juce::String DesktopTimelineStemSeparation::sourceAudioTrackNameForStemSeparation(std::uint64_t trackId) const
{
    if (const auto* track = ports.session.findAudioTrack(trackId))
    {
        const auto name = juce::String::fromUTF8(track->name().c_str()).trim();
        if (name.isNotEmpty())
            return name;
    }
    // Id 7 without a usable name gives "AUDIO 7"; id 0, which stands for no track, gives plain
    // "AUDIO".
    return trackId != 0 ? "AUDIO " + juce::String(static_cast<juce::uint64>(trackId)) : juce::String("AUDIO");
}

// Takes the first selected clip whose lane is routed to a track, passing over clips that are not
// found and lanes with route 0. A result of 0 tells the naming and the import that there is no
// source track.
std::uint64_t DesktopTimelineStemSeparation::sourceAudioTrackIdForStemSeparation(
    const TimelineBounceSelection& selection) const
{
    const auto& arrangement = ports.sequencer.sequencerArrangement();
    for (const auto clipId : selection.audioClipIds)
        if (const auto* clip = arrangement.findAudioClip(clipId))
            if (const auto* lane = arrangement.findAudioLane(clip->audioLaneId); lane != nullptr && lane->outputRouteId != 0)
                return lane->outputRouteId;
    return 0;
}

int DesktopTimelineStemSeparation::modelGeneration() const
{
    return static_cast<int>(ports.session.getModelGeneration());
}

// Returns a copy made under the lock, so the reader's record does not change while the run goes
// on.
std::optional<AiStemSeparationJob> DesktopTimelineStemSeparation::currentJob() const
{
    const std::lock_guard lock(jobLock);
    return job;
}

// --- Job record ----------------------------------------------------------------------------------

juce::String DesktopTimelineStemSeparation::recordRejectedTimelineStemSeparationJob(
    const TimelineBounceSelection& selection, ui::StemSeparationTarget target, bool importBackTrack,
    int expectedGeneration, const juce::String& message)
{
    // Filled in completely before the lock is taken, so the session, sequencer and clock are asked
    // outside it.
    AiStemSeparationJob record;
    record.jobId = makeTimelineStemSeparationJobId();
    record.stem = ui::stemSeparationLalalStemId(target);
    record.stemLabel = ui::stemSeparationLabel(target);
    record.status = record.stage = "rejected";
    record.message = record.error = message;
    record.startTick = selection.startTick;
    record.endTick = selection.endTick;
    record.audioClipIds = selection.audioClipIds;
    record.sourceAudioTrackId = sourceAudioTrackIdForStemSeparation(selection);
    record.sourceAudioTrackName = sourceAudioTrackNameForStemSeparation(record.sourceAudioTrackId);
    record.importBackTrack = importBackTrack;
    record.expectedGeneration = expectedGeneration;
    record.failed = true;
    record.startedGeneration = record.finishedGeneration = modelGeneration();
    record.startedAtMs = record.updatedAtMs = record.finishedAtMs = ports.nowMs();
    const std::lock_guard lock(jobLock);
    // Replaces a running run's record too; that run's later reports then match no record.
    job = record;
    return record.jobId;
}

juce::String DesktopTimelineStemSeparation::beginTimelineStemSeparationJob(
    const TimelineBounceSelection& selection, ui::StemSeparationTarget target, bool importBackTrack,
    int expectedGeneration, std::uint64_t sourceAudioTrackId, const juce::String& sourceAudioTrackName,
    const juce::String& message)
{
    AiStemSeparationJob record;
    record.jobId = makeTimelineStemSeparationJobId();
    record.stem = ui::stemSeparationLalalStemId(target);
    record.stemLabel = ui::stemSeparationLabel(target);
    record.status = "running";
    record.stage = "rendering";
    record.message = message;
    record.startTick = selection.startTick;
    record.endTick = selection.endTick;
    record.audioClipIds = selection.audioClipIds;
    record.sourceAudioTrackId = sourceAudioTrackId;
    record.sourceAudioTrackName = sourceAudioTrackName;
    record.importBackTrack = importBackTrack;
    // Set before the render begins, so the record already shows a running job while the render
    // blocks.
    record.running = record.accepted = record.started = true;
    record.expectedGeneration = expectedGeneration;
    record.startedGeneration = modelGeneration();
    record.startedAtMs = record.updatedAtMs = ports.nowMs();
    const std::lock_guard lock(jobLock);
    job = record;
    return record.jobId;
}

void DesktopTimelineStemSeparation::finishTimelineStemSeparationJob(const juce::String& jobId,
                                                                    const juce::String& status,
                                                                    const juce::String& message,
                                                                    int importedTrackCount)
{
    // Generation and time are fetched before locking, which keeps calls to the outside out of the
    // locked section.
    const auto generation = modelGeneration();
    const auto now = ports.nowMs();
    const std::lock_guard lock(jobLock);
    // A rejected start may have replaced the record in the meantime; the id check keeps this run
    // from writing its outcome into that one.
    if (!job.has_value() || job->jobId != jobId)
        return;
    job->status = job->stage = status;
    job->message = message;
    job->running = false;
    job->succeeded = status == "succeeded";
    job->cancelled = status == "cancelled";
    // Any status besides those two counts as failed, so "rejected" sets the error text as well.
    job->failed = !job->succeeded && !job->cancelled;
    if (job->failed)
        job->error = message;
    job->importedTrackCount = importedTrackCount;
    job->finishedGeneration = generation;
    job->updatedAtMs = job->finishedAtMs = now;
}

// --- Start ---------------------------------------------------------------------------------------

void DesktopTimelineStemSeparation::report(ui::StemSeparationTarget target, const juce::String& text, bool withOverlay)
{
    ports.setStatus(text, true);
    // Opened and ended at once, so a refusal can show its text there even when no run had opened
    // the overlay.
    if (withOverlay)
    {
        ports.openOverlay(ui::stemSeparationLabel(target), text);
        ports.finishOverlay(text, true);
    }
}

// Only for the run that took the flag. A start that found it already taken must not come here, or
// it would let a second operation in beside the first.
void DesktopTimelineStemSeparation::releaseOperation()
{
    ports.stemWorkerBusy = false;
    ports.setButtonsEnabled(true);
}

void DesktopTimelineStemSeparation::requestTimelineStemSeparation(const TimelineBounceSelection& selection,
                                                                  ui::StemSeparationTarget target)
{
    // This entry imports the rest of the audio along with the stem, and -1 turns the generation
    // check off.
    startTimelineStemSeparation(selection, target, true, -1);
}

DesktopTimelineStemSeparation::StartResult DesktopTimelineStemSeparation::startTimelineStemSeparation(
    const TimelineBounceSelection& selection, ui::StemSeparationTarget target, bool importBackTrack,
    int expectedGeneration)
{
    const auto label = ui::stemSeparationLabel(target);
    // Refusals share this path, so the status line, the optional overlay and the returned text say
    // the same. It releases nothing; a caller that holds the flag does that beforehand.
    const auto refuse = [&](const juce::String& jobId, const juce::String& text, bool withOverlay) {
        report(target, text, withOverlay);
        return StartResult { false, false, jobId, text };
    };

    // An empty or reversed range, such as 480 to 480, is refused, and so is a selection without
    // audio clips.
    if (!(selection.startTick < selection.endTick && !selection.audioClipIds.empty()))
        return refuse(recordRejectedTimelineStemSeparationJob(selection, target, importBackTrack, expectedGeneration,
                                                              selectAudioFirst),
                      selectAudioFirst, false);

    const auto key = ports.licenseKey();
    if (key.isEmpty())
    {
        const auto text = "Enter a LALAL.AI license key before separating " + label + ".";
        return refuse(recordRejectedTimelineStemSeparationJob(selection, target, importBackTrack, expectedGeneration, text),
                      text, true);
    }

    // The refusals above come before the flag is taken and have nothing to release. Once this
    // exchange has returned false, each later exit must give the flag back.
    if (ports.stemWorkerBusy.exchange(true))
    {
        // The running operation keeps the flag and its record.
        juce::String currentId;
        {
            // The lock covers just this copy, because the refusal calls the ports. A key check can
            // hold the flag as well, so there may be no record and the id stays empty.
            const std::lock_guard lock(jobLock);
            if (job.has_value())
                currentId = job->jobId;
        }
        return refuse(currentId, alreadyRunning, false);
    }

    Run run;
    run.selection = selection;
    run.target = target;
    run.importBackTrack = importBackTrack;
    run.expectedGeneration = expectedGeneration;
    run.sourceAudioTrackId = sourceAudioTrackIdForStemSeparation(selection);
    run.sourceAudioTrackName = sourceAudioTrackNameForStemSeparation(run.sourceAudioTrackId);
    // Kept with the run, so removing the upload at the end uses the key it was made with, even if
    // the stored key has changed since.
    run.serviceKey = key;
    const auto renderingText = "Rendering source WAV for " + label + " separation...";
    // The record has to exist before the render and the worker start, since failures and progress
    // reports find it by this id.
    run.jobId = beginTimelineStemSeparationJob(selection, target, importBackTrack, expectedGeneration,
                                               run.sourceAudioTrackId, run.sourceAudioTrackName, renderingText);
    ports.setButtonsEnabled(false);
    ports.setStatus(renderingText, false);
    ports.openOverlay(label, "Rendering source WAV...");
    // Done before the worker starts, so a cancel left from an earlier run does not count for this
    // one and a cancel made during this run is not wiped.
    ports.resetCancel();

    runtime::TimelineBounceRenderRequest request;
    request.startTick = selection.startTick;
    request.endTick = selection.endTick;
    request.sequenceBlockIds = selection.sequenceBlockIds;
    request.padClipIds = selection.padClipIds;
    request.audioClipIds = selection.audioClipIds;
    // The source clips are often muted already; they sound for their own separation.
    request.playSelectedMuted = true;
    const auto rendered = ports.render(request);
    if (!rendered.ok)
    {
        // A failed render may still have left a file behind, and no later step would know of it.
        if (rendered.file != juce::File() && rendered.file.existsAsFile())
            rendered.file.deleteFile();
        releaseOperation();
        const auto text = rendered.message.isNotEmpty() ? rendered.message
                                                        : juce::String("Could not render the selected audio for LALAL.AI.");
        finishTimelineStemSeparationJob(run.jobId, "failed", text, 0);
        return refuse(run.jobId, text, true);
    }

    run.renderedFile = rendered.file;
    // A fresh UUID gives each run its own folder beside the render, so the whole folder can be
    // deleted at the end without touching another run's downloads.
    run.outputDirectory = rendered.file.getParentDirectory().getChildFile("lalal-stems-" + juce::Uuid().toString());
    const Service::Request serviceRequest { ports.apiBaseUrl(), key, rendered.file, run.outputDirectory,
                                            ui::stemSeparationLalalStemId(target), label };

    // The worker gets copies of the function, the request and the run, so it depends neither on
    // this call's locals nor on the ports. The object itself is used only inside posted
    // completions and has to outlive them.
    auto separate = ports.separate;
    auto* self = this;
    const bool started = startStemServiceWorker(
        ports.workers, [separate, serviceRequest, run, self](const DesktopWorkerToken& token) {
            const auto jobId = run.jobId;
            // The token is borrowed from the worker's call, so the progress callback must not be
            // kept beyond the end of this blocking call. Each report is copied into its
            // completion.
            auto result = separate(serviceRequest, [&token, self, jobId](const Service::Progress& progress) {
                token.postCompletion([self, jobId, progress] { self->updateTimelineStemSeparationProgress(jobId, progress); });
            });
            token.postCompletion([self, run, result = std::move(result)] { self->finishTimelineStemSeparation(run, result); });
        });
    if (!started)
    {
        // The finish step will not run for this job, so the render is deleted and the operation
        // ended here.
        run.renderedFile.deleteFile();
        releaseOperation();
        finishTimelineStemSeparationJob(run.jobId, "failed", alreadyRunning, 0);
        return refuse(run.jobId, alreadyRunning, true);
    }

    const auto text = "LALAL.AI " + label + " separation started.";
    {
        const std::lock_guard lock(jobLock);
        // The render took time; the id check makes sure the stage is written to this run's record
        // and no other.
        if (job.has_value() && job->jobId == run.jobId)
        {
            job->status = "running";
            job->stage = "processing";
            job->message = text;
            // Negative values mean that no progress has been measured yet; later reports replace
            // them.
            job->progress = -1.0;
            job->remoteProgress = -1;
            job->updatedAtMs = ports.nowMs();
        }
    }
    ports.setStatus(text, false);
    return { true, true, run.jobId, text };
}

// --- Progress and cancel -------------------------------------------------------------------------

void DesktopTimelineStemSeparation::updateTimelineStemSeparationProgress(const juce::String& jobId,
                                                                         const Service::Progress& progress)
{
    const auto text = progress.message.isNotEmpty() ? progress.message
                                                    : juce::String("LALAL.AI stem separation is running...");
    const auto stage = stageName(progress.stage);
    {
        const std::lock_guard lock(jobLock);
        const bool running = job.has_value() && (jobId.isEmpty() || job->jobId == jobId) && job->running;
        const juce::String status = stage == "cancelling" ? juce::String("cancelling")
                                                          : juce::String(running ? "running" : "unknown");
        if (job.has_value() && job->jobId == jobId)
        {
            job->status = status;
            job->stage = stage;
            job->message = text;
            job->progress = progress.fraction;
            job->remoteProgress = progress.percent;
            job->updatedAtMs = ports.nowMs();
        }
    }
    ports.setStatus(text, false);
    // Fractions above 1 are capped and negative ones become -1, so 1.2 is shown as 1 and -0.3 as
    // -1.
    ports.showOverlayProgress(text, progress.fraction >= 0.0 ? std::min(progress.fraction, 1.0) : -1.0);
}

void DesktopTimelineStemSeparation::cancelTimelineStemSeparation()
{
    // The flag alone does not prove that a timeline run is active, because a key check or pad
    // separation holds it too. The record must also show a running job before the service is told
    // to cancel.
    if (!ports.stemWorkerBusy.load())
        return;
    const juce::String text = "Cancelling LALAL.AI separation...";
    {
        const std::lock_guard lock(jobLock);
        if (!job.has_value() || !job->running)
            return;
        // Marks only the request. The job stays running, and the flag stays taken, until the
        // finish step receives the result.
        job->status = job->stage = "cancelling";
        job->message = text;
        job->cancelRequested = true;
        job->updatedAtMs = ports.nowMs();
    }
    // The blocking run ends with a cancelled result at its next check, which the finish takes.
    ports.cancelService();
    ports.setStatus(text, false);
    ports.showOverlayProgress(text, -1.0);
}

// --- Finish --------------------------------------------------------------------------------------

void DesktopTimelineStemSeparation::finishTimelineStemSeparation(const Run& run, const Service::Result& result)
{
    // The service call is over by now, so the render goes before the outcome is looked at and no
    // branch below has to deal with it.
    if (run.renderedFile != juce::File())
        run.renderedFile.deleteFile();
    const auto label = ui::stemSeparationLabel(run.target);
    // A failed run removed its own upload; after a successful one the source is ours to remove,
    // whatever happens to the stems here, so no audio is left on the service.
    const bool sourceLeftOnService = result.succeeded && result.sourceId.trim().isNotEmpty();
    // Deletes the downloads, so it must come after the last step that reads them, and it runs once
    // on each path because it also releases the flag.
    const auto endOperation = [&] {
        deleteStemDownloads(run.outputDirectory, result.tracks);
        releaseOperation();
        if (sourceLeftOnService)
            ports.deleteUploadedSource(run.serviceKey, result.sourceId);
    };
    // Reports the outcome without releasing anything, so endOperation has to run before it.
    const auto fail = [&](const juce::String& text, const juce::String& status, int imported) {
        ports.setStatus(text, true);
        ports.finishOverlay(text, true);
        finishTimelineStemSeparationJob(run.jobId, status, text, imported);
    };

    // A run that succeeded without returning a track is treated as failed too; its text is then
    // the result's own message or the general one.
    if (!result.succeeded || result.tracks.empty())
    {
        const auto text = timelineStemSeparationFailureMessage(result, label);
        endOperation();
        // A cancelled run is shown without the error mark, and its record ends as "cancelled"
        // instead of "failed".
        ports.setStatus(text, !result.cancelled);
        ports.finishOverlay(text, !result.cancelled);
        finishTimelineStemSeparationJob(run.jobId, result.cancelled ? "cancelled" : "failed", text, 0);
        return;
    }

    // A negative expectation skips this check. With 41 expected and the model now at 42 the stems
    // are dropped, because the clip ids and ticks taken at the start may no longer fit the
    // project.
    if (run.expectedGeneration >= 0 && run.expectedGeneration != modelGeneration())
    {
        endOperation();
        return fail("Project changed while LALAL.AI stem separation was running; re-read state and retry.", "rejected",
                    0);
    }

    // Holds pointers into the result, which outlives this call's use of them. Without the back
    // track only matching tracks are kept, so the list may end up empty; the import reports that.
    std::vector<const Service::Track*> tracks;
    for (const auto& track : result.tracks)
        if (run.importBackTrack || isLalalStemResultTrack(run.target, track))
            tracks.push_back(&track);
    // Puts the stem before the rest and keeps the service's order within each group: for a vocals
    // target, "no_vocals, vocals" becomes "vocals, no_vocals". The import creates the tracks in
    // this order.
    std::stable_sort(tracks.begin(), tracks.end(), [&run](const Service::Track* a, const Service::Track* b) {
        return isLalalStemResultTrack(run.target, *a) && !isLalalStemResultTrack(run.target, *b);
    });

    int imported = 0;
    const auto error = importTracks(run, tracks, imported);
    endOperation();
    if (error.has_value())
        return fail(error->isNotEmpty() ? *error : juce::String("Could not import LALAL.AI result tracks."), "failed",
                    imported);

    const auto text = "Imported " + juce::String(imported) + " LALAL.AI stem tracks.";
    ports.setStatus(text, false);
    ports.finishOverlay(text, false);
    // Only success hides the overlay; the other outcomes leave their text in it.
    ports.hideOverlay();
    finishTimelineStemSeparationJob(run.jobId, "succeeded", text, imported);
}

// Returns nothing on success, else the reason, which may be empty and is then replaced by the
// caller's general text. Creating the tracks and muting the source clips share one snapshot
// gesture, so the import either stays as a single undo step or is rolled back as a whole.
std::optional<juce::String> DesktopTimelineStemSeparation::importTracks(const Run& run,
                                                                        const std::vector<const Service::Track*>& tracks,
                                                                        int& imported)
{
    auto& gesture = ports.projectGesture;
    auto& session = ports.session;
    const auto undoName = timelineStemSeparationUndoTransactionName(run.sourceAudioTrackName, run.target, run.selection);
    // An open gesture belongs to another edit. Working inside it would let the rollback below take
    // that edit back as well.
    if (gesture.isProjectGestureOpen())
        return juce::String("A project edit is already active.");
    gesture.beginProjectSnapshotUndoGesture(undoName);
    // Asked again because the gesture may not have opened; without one there would be nothing to
    // roll back to.
    if (!gesture.isProjectGestureOpen())
        return juce::String("A project edit is already active.");

    std::optional<juce::String> error;
    if (tracks.empty())
        error = "LALAL.AI did not return a downloadable " + ui::stemSeparationLabel(run.target) + " track.";
    // Starts at the source track and moves on to each new one. With source 3 and new tracks 8 and
    // 9, track 8 is requested after 3 and track 9 after 8. With 0 the first track is created
    // without a neighbour.
    auto previous = run.sourceAudioTrackId;
    for (const auto* track : tracks)
    {
        if (error.has_value())
            break;
        if (!track->file.existsAsFile())
        {
            error = juce::String("Downloaded LALAL.AI track is missing.");
            break;
        }
        const auto name = timelineStemSeparationTrackDisplayName(run.sourceAudioTrackName, run.target, *track);
        std::uint64_t newId = 0;
        const bool created
            = previous != 0
                  ? session.createAudioTrackForSongTimelineAfter(ports.sequencer, previous, newId,
                                                                 domain::AudioTrackChannelMode::stereo)
                  : session.createAudioTrackForSongTimeline(ports.sequencer, newId, domain::AudioTrackChannelMode::stereo);
        if (!created || newId == 0)
        {
            error = juce::String("Could not create an audio track for a LALAL.AI result.");
            break;
        }
        session.renameAudioTrack(newId, name);

        std::uint64_t laneId = 0;
        const auto& arrangement = ports.sequencer.sequencerArrangement();
        // Looks for a lane already routed to the new track and stops at the first match, since
        // laneId is then no longer 0.
        for (int index = 0; index < arrangement.getAudioLaneCount() && laneId == 0; ++index)
            if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->outputRouteId == newId)
                laneId = lane->audioLaneId;
        // Exactly one destination is given: lane 5 is passed as 5 and 0, while a missing lane is
        // passed as 0 and the track id. The selection's start tick lines the stem up with its
        // source.
        const auto result = session.importAudioFileToSongTimeline(track->file, run.selection.startTick, ports.sequencer,
                                                                  laneId, laneId != 0 ? 0 : newId, name);
        if (!result.ok)
        {
            error = result.message.isNotEmpty() ? result.message : juce::String("Could not import a LALAL.AI result track.");
            break;
        }
        previous = newId;
        ++imported;
    }

    if (error.has_value() || imported != static_cast<int>(tracks.size()))
    {
        // No half-imported tracks stay behind.
        gesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
        return error.value_or(juce::String());
    }
    // Muting comes after the last import and inside the gesture, so the source clips go silent
    // only once their stems are in place, and undoing the step covers both. The song snapshot is
    // refreshed only when the mute call returns true, a song is the active target and the port is
    // set.
    if (session.setTimelineAudioClipsMuted(ports.sequencer, run.selection.audioClipIds, true)
        && session.getActivePlaybackTarget().isSong() && ports.refreshSongSnapshot)
        ports.refreshSongSnapshot();
    gesture.finishProjectSnapshotUndoGesture(undoName);
    return std::nullopt;
}

} // namespace nolk::desktop
