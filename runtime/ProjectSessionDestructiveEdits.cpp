// Destructive pad-sample edits: the requests that check a pad and queue its job, the
// finishing step on the message thread, and the one-level undo.
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetStore.h"
#include "runtime/AudioAssetUsage.h"
#include "runtime/PadGlobalIndex.h"
#include "runtime/PadPlaybackDescriptorFactory.h"
#include "runtime/PadResampleRenderRequestBuilder.h"
#include "runtime/PadSampleEditEngine.h"
#include "runtime/PadSampleEditRules.h"
#include "runtime/PadSampleJob.h"
#include "runtime/ProjectAssetResolver.h"
#include "sequencer/realtime/PadAddress.h"

#include <optional>
#include <utility>

namespace nolk::runtime
{

namespace
{
using GenericCompletion = std::function<void(PadSampleJobStatus, juce::String)>;

// Turns a completion with its own result type into the plain status-and-message form, so that all
// job kinds can share startPadSampleJob and one hand-back type. The result type must be
// constructible from a status and a message, in that order.
template <typename Completion>
GenericCompletion genericCompletion(std::function<void(Completion)> completion)
{
    // An empty callback has to stay empty. Wrapped in the lambda it would look callable to
    // complete(), and calling it would then throw std::bad_function_call.
    if (! completion)
        return {};

    return [completion = std::move(completion)](PadSampleJobStatus status, juce::String message)
    { completion(Completion { status, std::move(message) }); };
}

// Callers may pass no completion, so results are reported through here instead of by calling the
// function directly.
void complete(const GenericCompletion& completion, PadSampleJobStatus status, juce::String message = {})
{
    if (completion)
        completion(status, std::move(message));
}

// A job that reads the pad's sample file and writes its edited copy; nothing when the file
// cannot be found under the asset root.
std::optional<PadSampleJobInput> fileEditJobInput(PadSampleJobKind kind, const domain::PadTrackId& padTrackId,
                                                  const domain::AudioSampleSource& sample, const juce::File& assetRoot)
{
    const auto resolved = ProjectAssetResolver(assetRoot).resolve(sample.asset);
    if (resolved.status != ResolvedAudioAsset::resolved)
        return std::nullopt;

    // The sample range and the two folders are not filled in here: a stretch adds its range
    // itself, and startPadSampleJob adds the folders for all kinds.
    PadSampleJobInput input;
    input.kind = kind;
    input.sourceFile = resolved.file;
    input.padTrackId = padTrackId;
    input.source = sample;
    return input;
}

void logResample(const char* what, const domain::PadTrackId& id, const juce::String& error = {})
{
    auto line = juce::String("Nolk Studio RESAMPLE ") + what + ": pad=" + juce::String(padResampleLabel(id));
    if (error.isNotEmpty())
        line << " error=" << error;
    juce::Logger::writeToLog(line);
}
} // namespace

// While no body is set, requests that need a job answer unavailable instead of starting one.
// Emptying a pad through requestPadSampleRemove needs no job and works without it.
void ProjectSession::setPadSampleJobBody(std::shared_ptr<PadSampleJobBody> body)
{
    padSampleEdits.setJobBody(std::move(body));
}

// True from jobStarted until jobFinished. The requests test this first, which limits a pad to one
// running job while other pads may have their own.
bool ProjectSession::isPadDestructiveEditInProgress(const domain::PadTrackId& padTrackId) const
{
    return padSampleEdits.isInProgress(padTrackId);
}

bool ProjectSession::canUndoDestructiveEdit(const domain::PadTrackId& padTrackId) const
{
    return padSampleEdits.hasUndoCopy(padTrackId);
}

// Null covers an unknown pad, a pad without an audio sample and a sample with an invalid region.
// The pointer leads into the pad's own source, so it must not be used after that source is
// replaced or cleared.
const domain::AudioSampleSource* ProjectSession::padSampleForDestructiveEdit(const domain::PadTrackId& padTrackId) const
{
    const auto* pad = findPadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    return sample != nullptr && sample->playback.region.isValid() ? sample : nullptr;
}

juce::File ProjectSession::currentAssetRoot() const
{
    return packageLocations.assetRoot();
}

// --- Requests -------------------------------------------------------------------------------

PadSampleEditRequestStatus ProjectSession::requestPadSampleTruncate(domain::PadTrackId padTrackId,
                                                                    PadSampleEditEngine* engine,
                                                                    std::function<void(PadTruncateCompletion)> completion)
{
    using Status = PadSampleEditRequestStatus;
    if (isPadDestructiveEditInProgress(padTrackId))
        return Status::alreadyRunning;

    const auto* sample = padSampleForDestructiveEdit(padTrackId);
    if (sample == nullptr)
        return Status::unavailable;

    // The file is looked up before the region is judged, so a missing file is reported as
    // unavailable even when there would be nothing to cut.
    auto input = fileEditJobInput(PadSampleJobKind::truncate, padTrackId, *sample, currentAssetRoot());
    if (! input.has_value())
        return Status::unavailable;
    // A region from 0.0 to 1.0 already covers the whole sample, so nothing lies outside it to cut
    // off. A region from 0.25 to 1.0 goes on to a job.
    if (sample->playback.region.startNormalized <= 0.0 && sample->playback.region.endNormalized >= 1.0)
        return Status::noChange;
    if (padSampleEdits.body() == nullptr)
        return Status::unavailable;

    startPadSampleJob(std::move(*input), engine, genericCompletion(std::move(completion)));
    return Status::started;
}

PadSampleEditRequestStatus ProjectSession::requestPadSampleNormalize(domain::PadTrackId padTrackId,
                                                                     PadSampleEditEngine* engine,
                                                                     std::function<void(PadNormalizeCompletion)> completion)
{
    using Status = PadSampleEditRequestStatus;
    if (isPadDestructiveEditInProgress(padTrackId))
        return Status::alreadyRunning;

    const auto* sample = padSampleForDestructiveEdit(padTrackId);
    if (sample == nullptr)
        return Status::unavailable;
    // An unknown length or an empty range counts as no change here, whereas
    // requestPadSampleStretch answers unavailable for the same sample.
    if (sample->metadata.lengthInSamples <= 0 || padSampleRangeFor(*sample).isEmpty())
        return Status::noChange;

    auto input = fileEditJobInput(PadSampleJobKind::normalize, padTrackId, *sample, currentAssetRoot());
    if (! input.has_value() || padSampleEdits.body() == nullptr)
        return Status::unavailable;

    startPadSampleJob(std::move(*input), engine, genericCompletion(std::move(completion)));
    return Status::started;
}

PadSampleRemoveRequestStatus ProjectSession::requestPadSampleRemove(domain::PadTrackId padTrackId,
                                                                    PadSampleEditEngine* engine,
                                                                    std::function<void(PadRemoveCompletion)> completion)
{
    using Status = PadSampleRemoveRequestStatus;
    if (isPadDestructiveEditInProgress(padTrackId))
        return Status::alreadyRunning;

    const auto* sample = padSampleForDestructiveEdit(padTrackId);
    if (sample == nullptr)
        return Status::unavailable;

    const auto range = padSampleRangeFor(*sample);
    if (sample->metadata.lengthInSamples <= 0 || range.isEmpty())
        return Status::nothingToRemove;

    // With a length of 48000, a range of 0 to 48000 takes this branch, while 0 to 47999 leaves one
    // sample and goes to a job.
    if (range.start == 0 && range.end >= sample->metadata.lengthInSamples)
    {
        // Nothing of the sample would remain: the pad is emptied at once, and undo brings it back.
        if (engine != nullptr)
            engine->stopPad(padTrackId);
        // No job runs on this path, so the completion is not called; the returned status is the
        // caller's only report.
        if (! applyDestructiveEditClearPadSource(padTrackId))
            return Status::unavailable;
        padSampleEdits.advanceRegionSnapGeneration();
        return Status::sourceCleared;
    }

    auto input = fileEditJobInput(PadSampleJobKind::remove, padTrackId, *sample, currentAssetRoot());
    if (! input.has_value() || padSampleEdits.body() == nullptr)
        return Status::unavailable;

    startPadSampleJob(std::move(*input), engine, genericCompletion(std::move(completion)));
    return Status::started;
}

PadSampleResampleRequestStatus ProjectSession::requestPadSampleResample(domain::PadTrackId padTrackId,
                                                                        PadSampleEditEngine* engine,
                                                                        std::function<void(PadResampleCompletion)> completion)
{
    using Status = PadSampleResampleRequestStatus;
    // The other edits can run without an engine, but resampling takes the insert states and the
    // plug-in processor from it.
    if (engine == nullptr)
        return Status::unavailable;
    if (isPadDestructiveEditInProgress(padTrackId))
        return Status::alreadyRunning;

    const auto* sample = padSampleForDestructiveEdit(padTrackId);
    if (sample == nullptr)
        return Status::unavailable;

    // The pad lookup needs no null check, because padSampleForDestructiveEdit has just returned a
    // sample belonging to this pad.
    auto described = PadPlaybackDescriptorFactory().create(*findPadTrack(padTrackId),
                                                           ProjectAssetResolver(currentAssetRoot()));
    const auto globalPadIndex = globalPadIndexFor(padTrackId);
    if (described.status != padPlaybackStatus::built || ! described.descriptor.has_value()
        || ! sequencer::isValidGlobalPadIndex(globalPadIndex) || padSampleEdits.body() == nullptr)
        return Status::unavailable;

    // Built by hand rather than by fileEditJobInput: sourceFile stays unset, and the job is given
    // a playback descriptor and a render request instead.
    PadSampleJobInput input;
    input.kind = PadSampleJobKind::resample;
    input.padTrackId = padTrackId;
    input.source = *sample;
    // The inserts print with the states the host holds now, not the ones last saved.
    input.resampleRenderRequest = buildPadResampleRenderRequest(
        *described.descriptor, findPadTrack(padTrackId)->insertChain(), globalPadIndex, *engine);
    input.pluginProcessor = engine->externalPluginInsertProcessor();
    // Moved only now because the render request above is built from the same descriptor.
    input.playbackDescriptor = std::move(described.descriptor);
    input.globalPadIndex = globalPadIndex;
    startPadSampleJob(std::move(input), engine, genericCompletion(std::move(completion)));
    return Status::started;
}

PadSampleEditRequestStatus ProjectSession::requestPadSampleStretch(domain::PadTrackId padTrackId,
                                                                   PadSampleEditEngine* engine,
                                                                   PadStretchRequest request,
                                                                   std::function<void(PadStretchCompletion)> completion)
{
    using Status = PadSampleEditRequestStatus;
    if (isPadDestructiveEditInProgress(padTrackId))
        return Status::alreadyRunning;

    const auto* sample = padSampleForDestructiveEdit(padTrackId);
    // The negated comparison also refuses a sample rate that is not a number, which a test for
    // "less than or equal to zero" would let through.
    if (sample == nullptr || sample->metadata.lengthInSamples < 1 || ! (sample->metadata.sampleRate > 0.0))
        return Status::unavailable;

    const auto range = padSampleRangeFor(*sample);
    // The engine's current tempo wins over the project's, which serves only when no engine is
    // given.
    const auto tempo = engine != nullptr ? engine->getSequencerTempoBpm() : project.tempo();
    if (range.isEmpty() || ! isUsableStretchTempo(tempo))
        return Status::unavailable;

    // The requested beats become ticks, and the ticks become a sample count at the sample's own
    // rate and the chosen tempo. A zero from either step is refused below, so a job never gets an
    // empty target.
    const auto ticks = stretchTicksForBeats(request.targetBeats);
    const auto targetSamples = timelineAudioTargetSamples(ticks, sample->metadata.sampleRate, tempo);
    if (ticks == 0 || targetSamples == 0)
        return Status::unavailable;
    // The target is compared with the selected range, not with the whole sample: a range of 48000
    // samples with a target of 48000 has nothing to stretch.
    if (targetSamples == range.length())
        return Status::noChange;

    auto input = fileEditJobInput(PadSampleJobKind::stretch, padTrackId, *sample, currentAssetRoot());
    if (! input.has_value() || padSampleEdits.body() == nullptr)
        return Status::unavailable;

    // Only a stretch passes its range and target explicitly, so the job works with the same
    // numbers that were checked here.
    input->startSample = range.start;
    input->endSample = range.end;
    input->targetSamples = targetSamples;
    startPadSampleJob(std::move(*input), engine, genericCompletion(std::move(completion)));
    return Status::started;
}

// Expects a request that has passed all its checks; from here on the pad counts as busy, and only
// the finishing step frees it.
void ProjectSession::startPadSampleJob(PadSampleJobInput input, PadSampleEditEngine* engine,
                                       std::function<void(PadSampleJobStatus, juce::String)> completion)
{
    // Copied out because the input is moved into the job at the end, while the id is needed until
    // then.
    const auto padTrackId = input.padTrackId;
    if (engine != nullptr)
        engine->stopPad(padTrackId);

    // Set before the notification, so a listener that asks whether the pad is being edited already
    // gets yes, and before the job is queued, so that no second request can slip in.
    padSampleEdits.jobStarted(padTrackId);
    notifyPadTrackChanged(padTrackId);
    if (input.kind == PadSampleJobKind::resample)
        logResample("start", padTrackId);

    input.stagingRoot = packageLocations.stagingRoot();
    input.projectLocation = packageLocations.package();

    // Records what was true when the job was requested: the model generation, the identity and
    // content of the sample, and both folders. isPadSampleJobResultFresh compares these with the
    // session's state when the result comes back, so a new condition for staleness needs a field
    // here as well.
    PadSampleJobHandBack handBack;
    handBack.kind = input.kind;
    handBack.padTrackId = padTrackId;
    handBack.requestGeneration = revision.modelGeneration();
    handBack.sourceAssetId = input.source.asset.assetId;
    handBack.sourceContentHash = input.source.asset.contentHash;
    handBack.stagingRoot = packageLocations.stagingRoot();
    handBack.projectLocation = packageLocations.package();
    handBack.engine = engine;
    handBack.completion = std::move(completion);

    // The result goes to the message thread and is applied there only while this session lives.
    auto post = [session = this, weakAlive = livenessFlag()](PadSampleJobHandBack result)
    {
        // The shared pointer lets the result be moved out inside the callback, whose own captures
        // are const, without copying it.
        auto shared = std::make_shared<PadSampleJobHandBack>(std::move(result));
        juce::MessageManager::callAsync([session, weakAlive, shared]
                                        {
                                            // The session pointer is raw and may dangle by the
                                            // time this runs, so the flag has to be tested before
                                            // it is touched. If the session is gone, the result is
                                            // dropped and its completion is not called.
                                            const auto flag = weakAlive.lock();
                                            if (flag != nullptr && flag->load())
                                                session->finishPadSampleJob(std::move(*shared));
                                        });
    };

    // Both objects are moved away here, so everything the hand-back copies from the input has to
    // be read above.
    addJob(makePadSampleJob(std::move(input), padSampleEdits.body(), std::move(handBack), std::move(post)));
}

// --- Finishing ------------------------------------------------------------------------------

bool ProjectSession::isPadSampleJobResultFresh(const PadSampleJobHandBack& handBack)
{
    const auto* pad = findMutablePadTrack(handBack.padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    // All conditions must hold together. The content hash is compared besides the id, so the same
    // asset id with other content is refused too. The file check comes last, so the disk is looked
    // at only when everything in memory matches.
    return sample != nullptr && revision.modelGeneration() == handBack.requestGeneration
        && sample->asset.assetId == handBack.sourceAssetId && sample->asset.contentHash == handBack.sourceContentHash
        && packageLocations.stagingRoot() == handBack.stagingRoot && packageLocations.package() == handBack.projectLocation
        && editedAssetStillExists(handBack);
}

bool ProjectSession::editedAssetStillExists(const PadSampleJobHandBack& handBack) const
{
    // A save that replaced the package while the job stored its file into the old one left
    // the file behind; the pad must never be pointed at a file that is gone.
    const auto& asset = handBack.editedSource.asset;
    // An empty id means that the result names no stored asset, so there is no file to look for.
    if (asset.assetId.empty())
        return true;
    return project::ProjectAssetStore(handBack.stagingRoot, handBack.projectLocation).resolveAsset(asset).existsAsFile();
}

void ProjectSession::deleteDiscardedPadSampleAsset(const PadSampleJobHandBack& handBack) const
{
    // Only the job's own new file goes; never one that the pad or any other pad still plays.
    const auto& asset = handBack.editedSource.asset;
    // Three cases keep the file: the result names no asset, it names the very sample the job
    // started from, or the project still uses it.
    if (asset.assetId.empty() || asset.assetId == handBack.sourceAssetId || projectUsesAudioAsset(project, asset))
        return;

    // Resolved against the folders recorded with the job, not the current ones, because a changed
    // folder may be the very reason for discarding the result.
    const auto file = project::ProjectAssetStore(handBack.stagingRoot, handBack.projectLocation).resolveAsset(asset);
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        file.deleteFile();
}

// Resample results take their own path because they also empty the insert chain. The other kinds
// share this one: free the pad, report a failure, discard a stale result, or else replace the
// sample.
void ProjectSession::finishPadSampleJob(PadSampleJobHandBack handBack)
{
    if (handBack.kind == PadSampleJobKind::resample)
    {
        finishPadSampleResample(std::move(handBack));
        return;
    }

    const auto padTrackId = handBack.padTrackId;
    // Done before the result is judged, so that a failed or discarded job also leaves the pad free
    // for the next request.
    padSampleEdits.jobFinished(padTrackId);
    notifyPadTrackChanged(padTrackId);

    if (! handBack.ok)
    {
        complete(handBack.completion, PadSampleJobStatus::failed, handBack.message);
        return;
    }
    // A normalize job that ran well but altered nothing is reported as failed with this text; the
    // sample and the undo copy stay untouched.
    if (handBack.kind == PadSampleJobKind::normalize && ! handBack.changed)
    {
        complete(handBack.completion, PadSampleJobStatus::failed, "NOTHING TO NORMALIZE");
        return;
    }

    // The project may have moved on while the job ran. A stale result must not overwrite the newer
    // state, so its file is cleaned up and the caller hears that it was discarded.
    if (! isPadSampleJobResultFresh(handBack))
    {
        deleteDiscardedPadSampleAsset(handBack);
        complete(handBack.completion, PadSampleJobStatus::discarded);
        return;
    }

    // Stopped again although startPadSampleJob did so already, since the pad may have been played
    // while the job ran.
    if (handBack.engine != nullptr)
        handBack.engine->stopPad(padTrackId);
    // The returned bool can be ignored: the freshness check has just found the pad and its sample,
    // the two things whose absence would make this fail.
    applyDestructiveEditReplacement(padTrackId, handBack.editedSource);
    padSampleEdits.advanceRegionSnapGeneration();
    complete(handBack.completion, PadSampleJobStatus::succeeded);
}

void ProjectSession::finishPadSampleResample(PadSampleJobHandBack handBack)
{
    const auto padTrackId = handBack.padTrackId;
    padSampleEdits.jobFinished(padTrackId);

    if (! handBack.ok)
    {
        notifyPadTrackChanged(padTrackId);
        logResample("failed", padTrackId, handBack.message);
        complete(handBack.completion, PadSampleJobStatus::failed, handBack.message);
        return;
    }

    if (! isPadSampleJobResultFresh(handBack))
    {
        logResample("discarded", padTrackId);
        deleteDiscardedPadSampleAsset(handBack);
        notifyPadTrackChanged(padTrackId);
        complete(handBack.completion, PadSampleJobStatus::discarded);
        return;
    }

    if (handBack.engine != nullptr)
        handBack.engine->stopPad(padTrackId);

    // There is one undo level, so the older copy is given up before the current sample is kept as
    // the new one.
    discardUndoSnapshot(padTrackId);
    auto* pad = findMutablePadTrack(padTrackId);
    // Has to come before the source is set below, since it copies the sample the pad still holds.
    // The pad needs no null check after the freshness check.
    padSampleEdits.keepUndoCopy(padTrackId, *pad->audioSampleSource());
    // The effects are printed into the new sample now; their automation lanes go with them.
    pad->setInsertChain(domain::InsertEffectChain {});
    pad->setAudioSampleSource(std::move(handBack.editedSource));
    padSampleEdits.advanceRegionSnapGeneration();
    markDirtyAndNotifyPad(padTrackId);
    // The other edits leave the insert chain alone; this one has emptied it, so the mixer is told
    // as well as the pad.
    notifyMixerChangedAsync();
    logResample("succeeded", padTrackId);
    complete(handBack.completion, PadSampleJobStatus::succeeded);
}

// --- Replacement, clearing and undo ---------------------------------------------------------

bool ProjectSession::applyDestructiveEditReplacement(domain::PadTrackId padTrackId, domain::AudioSampleSource source)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;

    // A copy, because setting the new source below overwrites the one the pad holds.
    auto current = *pad->audioSampleSource();
    discardUndoSnapshot(padTrackId);
    // Analysis describes particular audio, so it is kept only if the content hash is unchanged.
    // The comparison has to come before the current sample is moved into the undo copy.
    if (source.asset.contentHash != current.asset.contentHash)
        source.analysis.reset();
    padSampleEdits.keepUndoCopy(padTrackId, std::move(current));

    pad->setAudioSampleSource(std::move(source));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Keeps an undo copy as a replacement does, but leaves the pad without a source.
// undoDestructiveEdit therefore has to cope with a pad that holds no sample.
bool ProjectSession::applyDestructiveEditClearPadSource(domain::PadTrackId padTrackId)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;

    auto current = *pad->audioSampleSource();
    discardUndoSnapshot(padTrackId);
    padSampleEdits.keepUndoCopy(padTrackId, std::move(current));

    pad->clearSource();
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Puts the kept sample back and uses up the copy in doing so. The sample it replaces is not kept
// in turn, so there is no redo.
bool ProjectSession::undoDestructiveEdit(domain::PadTrackId padTrackId, PadSampleEditEngine* engine)
{
    if (! padSampleEdits.hasUndoCopy(padTrackId))
        return false;

    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr)
    {
        // Forgotten; its file is only marked for the next save, never deleted here.
        discardUndoSnapshot(padTrackId);
        return false;
    }

    if (engine != nullptr)
        engine->stopPad(padTrackId);

    // Stays empty when the edit being undone had cleared the pad, since there is then no newer
    // sample to mark for removal.
    std::optional<domain::AudioAssetReference> replaced;
    if (const auto* current = pad->audioSampleSource())
        replaced = current->asset;

    // Dereferenced without a test because hasUndoCopy was checked at the top and nothing since has
    // taken the copy.
    auto restored = std::move(*padSampleEdits.takeUndoCopy(padTrackId));
    // Copied before the sample is moved into the pad; the comparison at the end still needs it, so
    // that the asset just restored is not marked for removal.
    const auto restoredAsset = restored.asset;
    pad->setAudioSampleSource(std::move(restored));

    padSampleEdits.advanceRegionSnapGeneration();
    markDirtyAndNotifyPad(padTrackId);

    // The replaced sample may still be named by the saved project, the timeline or an undo
    // step, so it is only marked: the next save leaves it out once nothing names it.
    if (replaced.has_value() && ! storedAudioAssetReferenceMatches(*replaced, restoredAsset)
        && ! projectUsesAudioAsset(project, *replaced))
        markAssetForRemovalAtNextSave(*replaced);
    return true;
}

} // namespace nolk::runtime
