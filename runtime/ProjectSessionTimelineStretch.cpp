// Timeline audio clips stretched or bent in the background, and the finishing step that
// points a clip at its new audio.
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetStore.h"
#include "runtime/FileRemoval.h"
#include "runtime/PadSampleEditRules.h"
#include "runtime/TimelineAudioRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <limits>
#include <optional>
#include <utility>

namespace nolk::runtime
{

namespace
{
using Request = TimelineAudioStretchRequest;
using Completion = TimelineAudioStretchCompletion;

// A clip whose source window lies inside a usable asset whose file is there.
struct StretchableSource
{
    // Filled together by the check below; the file is the resolved location of the asset.
    sequencer::AudioAssetMetadata asset;
    juce::File file;
};

// Shared by the stretch and bend requests. It does not test for a source length of zero or less,
// so both callers do that before they call it.
std::optional<StretchableSource> stretchableSourceOf(const sequencer::SequencerArrangementEngine& arrangement,
                                                     const sequencer::AudioClip& clip,
                                                     const project::ProjectAssetStore& store)
{
    StretchableSource source;
    // Writing the rate test as not greater than zero also turns away NaN. The window test
    // subtracts the start instead of adding it to the length, so large values cannot overflow; a
    // negative start is excluded just before.
    if (! arrangement.getAudioAssetMetadata(clip.audioAssetId, source.asset) || source.asset.sourceLengthSamples < 1
        || ! (source.asset.sourceSampleRate > 0.0) || clip.sourceStartSample < 0
        || clip.sourceLengthSamples > source.asset.sourceLengthSamples - clip.sourceStartSample)
        return std::nullopt;

    source.file = store.resolveAsset(source.asset.asset);
    if (! source.file.existsAsFile())
        return std::nullopt;
    return source;
}

// Everything but gain, pan, fades and mute must be as it was when the job was requested.
bool isUnchangedForStretch(const sequencer::AudioClip& now, const sequencer::AudioClip& then)
{
    // Stricter than a comparison of the audio alone: lane and hold-tempo count too, so a clip
    // dragged to another lane during the job keeps its old audio and the result is discarded.
    return now.audioClipId == then.audioClipId && now.audioLaneId == then.audioLaneId
           && now.audioAssetId == then.audioAssetId && now.timelineStartTick == then.timelineStartTick
           && now.timelineLengthTicks == then.timelineLengthTicks && now.sourceStartSample == then.sourceStartSample
           && now.sourceLengthSamples == then.sourceLengthSamples && now.reverse == then.reverse
           && now.holdTempo == then.holdTempo;
}

// Single exit to the requester. A request may come without a completion, and calling an empty
// std::function would throw, hence the test.
void complete(const TimelineAudioStretchHandBack& handBack, std::int32_t status, juce::String message = {},
              std::string sequencerStateBefore = {})
{
    if (handBack.completion)
        handBack.completion(Completion { status, std::move(message), std::move(sequencerStateBefore) });
}

} // namespace

void ProjectSession::setTimelineAudioStretchJobBody(std::shared_ptr<TimelineAudioStretchJobBody> body)
{
    // Each job is given the body that is set at the moment it starts, so it has to be set before
    // the first request.
    timelineAudioStretchJobs.setBody(std::move(body));
}

// --- Requests -------------------------------------------------------------------------------

std::int32_t ProjectSession::requestTimelineAudioClipStretch(SessionSequencerEngine& engine, std::uint64_t audioClipId,
                                                             std::int64_t startTick, std::int64_t lengthTicks,
                                                             std::function<void(TimelineAudioStretchCompletion)> completion,
                                                             bool force, const void* holder)
{
    // Requests answer at once with a status. The completion is handed on only when a job starts,
    // so with any other answer the caller must not wait for it.
    if (lengthTicks <= 0 || startTick < 0 || audioClipId == 0)
        return Request::refused;
    // One job per clip at a time. Two running together would both be based on the same old clip,
    // and the second result would no longer match it.
    if (isTimelineAudioClipJobInProgress(audioClipId))
        return Request::alreadyRunning;

    const auto& arrangement = engine.sequencerArrangement();
    const auto* clip = arrangement.findAudioClip(audioClipId);
    if (clip == nullptr || clip->sourceLengthSamples <= 0)
        return Request::refused;
    // Asking for the place and length the clip already has needs no new audio. With force the job
    // is started all the same.
    if (! force && startTick == clip->timelineStartTick && lengthTicks == clip->timelineLengthTicks)
        return Request::unchanged;

    const auto source = stretchableSourceOf(arrangement, *clip,
                                            packageLocations.assetStore());
    if (! source.has_value())
        return Request::refused;

    // Turns the wanted length in ticks into samples at the asset's own rate and the current tempo.
    // Zero means no usable target.
    const auto targetSamples = timelineAudioTargetSamples(lengthTicks, source->asset.sourceSampleRate,
                                                          engine.getSequencerTempoBpm());
    if (targetSamples == 0)
        return Request::refused;

    TimelineAudioStretchJobInput input;
    input.kind = TimelineAudioStretchKind::stretch;
    input.sourceFile = source->file;
    input.sourceStartSample = clip->sourceStartSample;
    // The end lies one past the last sample used: start 1000 and length 500 give 1500.
    input.sourceEndSample = clip->sourceStartSample + clip->sourceLengthSamples;
    input.targetSamples = targetSamples;
    input.displayName = source->asset.asset.displayName;
    // The clip itself stays as it is for now. The new start and length travel with the job and are
    // applied when it finishes.
    startTimelineAudioStretchJob(engine, std::move(input), *clip, startTick, lengthTicks, std::move(completion), holder);
    return Request::started;
}

// Moves the point at sourceTick to targetTick: the head before it is stretched or squeezed, the
// tail keeps its length. Example: a clip at 1000 with 400 ticks and 8000 samples, bent from 1100
// to 1200, has a head of 2000 samples that now takes 200 ticks. The tail keeps 300 ticks, so the
// new length is 500.
std::int32_t ProjectSession::requestTimelineAudioClipBend(SessionSequencerEngine& engine, std::uint64_t audioClipId,
                                                          std::int64_t sourceTick, std::int64_t targetTick,
                                                          std::function<void(TimelineAudioStretchCompletion)> completion,
                                                          const void* holder)
{
    if (sourceTick < 0 || targetTick < 0 || audioClipId == 0)
        return Request::refused;
    if (isTimelineAudioClipJobInProgress(audioClipId))
        return Request::alreadyRunning;

    const auto& arrangement = engine.sequencerArrangement();
    const auto* clip = arrangement.findAudioClip(audioClipId);
    if (clip == nullptr || clip->sourceLengthSamples <= 0 || clip->timelineLengthTicks <= 0)
        return Request::refused;

    // The bend point must lie strictly inside the clip and split its source into two parts.
    const auto clipStart = clip->timelineStartTick;
    const auto clipLength = clip->timelineLengthTicks;
    const auto sourceLength = clip->sourceLengthSamples;
    // Comparing the distance from the start with the length avoids adding start and length, which
    // could overflow.
    if (sourceTick <= clipStart || sourceTick - clipStart >= clipLength)
        return Request::refused;
    // The share of samples before the bend point, rounded to the nearest: 8000 * 100 / 400 = 2000.
    // The product is formed in long double because it could leave the range of a 64-bit integer.
    const auto headSamples = std::llround(static_cast<long double>(sourceLength)
                                          * static_cast<long double>(sourceTick - clipStart)
                                          / static_cast<long double>(clipLength));
    // Rounding can leave one part empty even if the tick lies inside the clip: 3 samples with the
    // point at 1 of 100 ticks give 0.03, rounded to 0, and the bend is refused.
    if (headSamples <= 0 || headSamples >= sourceLength)
        return Request::refused;

    // A target at or before the clip start leaves no head. In the example above, a target of 900
    // gives 0 head ticks, and the clip keeps its start with only the 300 ticks of the tail.
    const std::int64_t headTicks = targetTick > clipStart ? targetTick - clipStart : 0;
    if (headTicks == sourceTick - clipStart)
        return Request::unchanged;
    // Above zero here, because sourceTick was found to lie before the clip's end. The overflow
    // test that follows relies on that.
    const auto tailTicks = clipStart + clipLength - sourceTick;
    if (headTicks > std::numeric_limits<std::int64_t>::max() - tailTicks)
        return Request::refused;

    const auto source = stretchableSourceOf(arrangement, *clip,
                                            packageLocations.assetStore());
    const auto tempo = engine.getSequencerTempoBpm();
    // The tempo is tested by itself because a bend without a head does not go through the tick
    // conversion, where a bad tempo would otherwise show up as zero samples.
    if (! source.has_value() || ! isUsableStretchTempo(tempo))
        return Request::refused;

    // Zero has two meanings: a head that was removed on purpose, or a conversion that failed. The
    // next test tells them apart by looking at headTicks.
    const auto headTargetSamples =
        headTicks > 0 ? timelineAudioTargetSamples(headTicks, source->asset.sourceSampleRate, tempo) : 0;
    if (headTicks > 0 && headTargetSamples == 0)
        return Request::refused;

    TimelineAudioStretchJobInput input;
    input.kind = TimelineAudioStretchKind::bend;
    input.sourceFile = source->file;
    input.sourceStartSample = clip->sourceStartSample;
    input.sourceEndSample = clip->sourceStartSample + sourceLength;
    // Counted from the start of the source file, like the start and end samples, not from the
    // start of the clip's window.
    input.bendSample = clip->sourceStartSample + headSamples;
    input.targetSamples = headTargetSamples;
    input.displayName = source->asset.asset.displayName;
    // The clip's start does not move in a bend; only its length changes, to the new head plus the
    // old tail.
    startTimelineAudioStretchJob(engine, std::move(input), *clip, clipStart, headTicks + tailTicks,
                                 std::move(completion), holder);
    return Request::started;
}

// Common end of both requests. It marks the clip as busy, records what the result will be checked
// against, and queues the job. The job later posts the hand-back to the message thread, where
// finishTimelineAudioClipStretch applies or discards it.
void ProjectSession::startTimelineAudioStretchJob(SessionSequencerEngine& engine, TimelineAudioStretchJobInput input,
                                                  const sequencer::AudioClip& clip, std::int64_t newStartTick,
                                                  std::int64_t newLengthTicks,
                                                  std::function<void(TimelineAudioStretchCompletion)> completion,
                                                  const void* holder)
{
    // Done before the job is queued, so a second request for the clip is answered with
    // alreadyRunning. The mark is taken off in the finishing step.
    timelineAudioStretchJobs.clipStarted(clip.audioClipId);
    input.stagingRoot = packageLocations.stagingRoot();

    TimelineAudioStretchHandBack handBack;
    handBack.kind = input.kind;
    // A copy of the clip as it was at the request, not a reference: finishing compares it with the
    // clip found at that time.
    handBack.clip = clip;
    handBack.newStartTick = newStartTick;
    handBack.newLengthTicks = newLengthTicks;
    handBack.completion = std::move(completion);
    handBack.holder = holder;
    handBack.engine = &engine;
    // Generation, staging root and package together identify the project state the job belongs to.
    // All three must still match when the result arrives.
    handBack.requestGeneration = revision.modelGeneration();
    handBack.stagingRoot = packageLocations.stagingRoot();
    handBack.packageRoot = packageLocations.package();

    // The result goes to the message thread and is applied there only while this session lives.
    auto post = [session = this, weakAlive = livenessFlag()](TimelineAudioStretchHandBack result)
    {
        // The callback has to be copyable, and a shared pointer lets its copies refer to one
        // result, which is moved out when it is applied.
        auto shared = std::make_shared<TimelineAudioStretchHandBack>(std::move(result));
        juce::MessageManager::callAsync([session, weakAlive, shared]
                                        {
                                            // The raw session pointer may be used only after this
                                            // test. The weak flag yields null once its owner is
                                            // gone, and a flag that reads false stops the callback
                                            // as well.
                                            const auto flag = weakAlive.lock();
                                            if (flag != nullptr && flag->load())
                                                session->finishTimelineAudioClipStretch(std::move(*shared));
                                        });
    };

    // The input and the hand-back are moved into the job, so it needs nothing further from the
    // arrangement while it runs.
    addJob(makeTimelineAudioStretchJob(std::move(input), timelineAudioStretchJobs.body(), std::move(handBack),
                                       std::move(post)));
}

// --- Finishing ------------------------------------------------------------------------------

bool ProjectSession::isTimelineAudioStretchResultFresh(const TimelineAudioStretchHandBack& handBack) const
{
    // Another project loaded, or this one saved somewhere else, counts as a change too.
    return handBack.engine != nullptr && revision.modelGeneration() == handBack.requestGeneration
           && packageLocations.stagingRoot() == handBack.stagingRoot
           && packageLocations.package() == handBack.packageRoot;
}

void ProjectSession::deleteTimelineAudioStretchOutput(const TimelineAudioStretchHandBack& handBack) const
{
    // The job's own new file, wherever it is now: still staged, or carried into the package by
    // a save that ran meanwhile. Its id is new, so nothing else can name it.
    const auto& asset = handBack.newSource.asset;
    // Without an id no file can be named, so there is nothing to look for.
    if (asset.assetId.empty())
        return;

    // A store without a package resolves to the staged location, which is tried first.
    deleteFileIfPresent(project::ProjectAssetStore(handBack.stagingRoot, juce::File()).resolveAsset(asset));
    // Both the package at the time of the request and the present one are tried, because a save
    // may have changed the location in between. If they are the same, the second pass finds
    // nothing left to delete.
    for (const auto& package : { handBack.packageRoot, packageLocations.package() })
    {
        const project::ProjectAssetStore store(handBack.stagingRoot, package);
        // The present package counts only if it is the one from the request or the staging root is
        // still the same. If another project with its own staging root has been loaded, its
        // package is left alone.
        if (store.hasSavedPackage()
            && (package == handBack.packageRoot || packageLocations.stagingRoot() == handBack.stagingRoot))
            deleteFileIfPresent(store.resolveAsset(asset));
    }
}

// Puts the new file where the project will look for it and returns whether it is there. It must
// succeed before the clip is changed; on false the caller deletes the output and reports a
// failure.
bool ProjectSession::moveTimelineAudioStretchOutputIntoPackage(const TimelineAudioStretchHandBack& handBack) const
{
    const auto staged = project::ProjectAssetStore(packageLocations.stagingRoot(), juce::File())
                            .resolveAsset(handBack.newSource.asset);
    // A project without a location yet keeps its audio in staging, so the file stays there and
    // only has to exist.
    if (! hasCurrentProjectLocation())
        return staged.existsAsFile();

    // The package is where the saved project finds its audio. A save since the job stored the
    // file has already carried it there.
    const auto packaged = packageLocations.assetStore()
                              .resolveAsset(handBack.newSource.asset);
    if (packaged.getFullPathName().isEmpty())
        return false;
    // The packaged copy is the one that counts, so a staged copy left beside it is removed and the
    // step is already done.
    if (packaged.existsAsFile())
    {
        deleteFileIfPresent(staged);
        return true;
    }
    // The tests run from left to right, and the move is tried only if the staged file and the
    // target folder both exist. A failed move gives false too.
    return staged.existsAsFile() && packaged.getParentDirectory().isDirectory() && staged.moveFileTo(packaged);
}

// Applies a finished job, or ends it with a status. The order matters: checks first, then the
// file, then the asset, then the clip. Each later failure can therefore undo what came before it,
// and the clip is changed last.
void ProjectSession::finishTimelineAudioClipStretch(TimelineAudioStretchHandBack handBack)
{
    // A good result is parked while its holder is holding, and the clip stays marked as busy
    // because the mark is only cleared below. Failed and outdated results are not parked; they are
    // reported straight away.
    if (handBack.succeeded && timelineAudioStretchJobs.isHolding(handBack.holder)
        && isTimelineAudioStretchResultFresh(handBack))
    {
        timelineAudioStretchJobs.keepForHolder(std::move(handBack));
        return;
    }
    timelineAudioStretchJobs.clipFinished(handBack.clip.audioClipId);

    if (! handBack.succeeded)
    {
        complete(handBack, Completion::failed, handBack.error);
        return;
    }

    // Used for each failure after the job itself succeeded: by then a new file exists that no clip
    // uses, so it is deleted before the requester is told.
    const auto fail = [&](std::int32_t status, juce::String message = {})
    {
        deleteTimelineAudioStretchOutput(handBack);
        complete(handBack, status, std::move(message));
    };

    // Outdated is not an error. The project moved on during the job, so the status is discarded
    // and there is no message.
    if (! isTimelineAudioStretchResultFresh(handBack))
        return fail(Completion::discarded);

    // The freshness test has already ruled out a null engine, so it must stay ahead of this line.
    auto& engine = *handBack.engine;
    auto& arrangement = engine.sequencerArrangement();
    const auto* clip = arrangement.findAudioClip(handBack.clip.audioClipId);
    // The generation alone does not decide it: the clip is looked up again and compared with the
    // copy from the request, since it may have been removed or moved.
    if (clip == nullptr || ! isUnchangedForStretch(*clip, handBack.clip))
        return fail(Completion::discarded);

    // The clip must never be pointed at a file that is not where the project looks for it.
    if (! moveTimelineAudioStretchOutputIntoPackage(handBack))
        return fail(Completion::failed, timelineAudioStretchStoreFailure(handBack.kind));

    const auto assetId = nextTimelineAudioAssetId(arrangement);
    if (assetId == 0)
        return fail(Completion::failed, "Could not allocate a stretched audio asset.");

    // Saved before the asset is registered and the clip is changed, so the completion receives the
    // sequencer state without either of them.
    auto stateBefore = engine.saveSequencerStateJson();
    auto metadata = timelineAudioAssetMetadata(assetId, handBack.newSource);
    // A name made only of spaces counts as empty as well, because it is trimmed before the test.
    if (juce::String(metadata.asset.displayName).trim().isEmpty())
        metadata.asset.displayName = "STRETCHED AUDIO";
    if (! arrangement.registerAudioAssetMetadata(metadata))
        return fail(Completion::failed, "Could not register the stretched audio.");

    // The clip now plays the new file from sample 0 over its full length. The old source window
    // belonged to the old asset and would be wrong here.
    if (! arrangement.replaceAudioClipSource(handBack.clip.audioClipId, assetId, handBack.newStartTick,
                                             handBack.newLengthTicks, 0, handBack.newSource.metadata.lengthInSamples))
    {
        // The asset was registered just above and no clip uses it. It is taken out before the file
        // is deleted, so the arrangement does not keep an entry for a missing file.
        arrangement.unregisterAudioAsset(assetId);
        return fail(Completion::failed, "Could not update the stretched audio clip.");
    }

    markSequencerStateDirty(engine, withoutPatternResync);
    // The playback snapshot is renewed only when the song is the active target.
    if (project.activePlaybackTarget().isSong())
        engine.refreshSequencerPlaybackSongSnapshot();
    // Told last, when the clip, the dirty mark and the snapshot are all up to date, so the
    // completion may read or change the session.
    complete(handBack, Completion::applied, {}, std::move(stateBefore));
}

// From here on, good results for jobs started with this holder are kept instead of applied, until
// release or drop is called for the same holder.
void ProjectSession::holdTimelineAudioStretchResults(const void* holder)
{
    timelineAudioStretchJobs.hold(holder);
}

// Sends each kept result through the normal finishing step. That relies on release() ending the
// hold, because finishing would otherwise park the result again.
void ProjectSession::releaseTimelineAudioStretchResults(const void* holder)
{
    for (auto& handBack : timelineAudioStretchJobs.release(holder))
    {
        // It was fresh when it was held; the model changes since were the holder's own.
        handBack.requestGeneration = revision.modelGeneration();
        // Only the generation was renewed. The staging root, the package and the clip itself are
        // still checked, so a result can be discarded even now. The renewal is done per result, as
        // applying one may change the model for the next.
        finishTimelineAudioClipStretch(std::move(handBack));
    }
}

// The counterpart of release: the kept results are thrown away and their files deleted. The clips
// keep their present audio, and no completion is called from here.
void ProjectSession::dropTimelineAudioStretchResults(const void* holder)
{
    for (const auto& handBack : timelineAudioStretchJobs.drop(holder))
        deleteTimelineAudioStretchOutput(handBack);
}

} // namespace nolk::runtime
