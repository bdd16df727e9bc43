/*
 * Takes each clip in turn through prepare, analyse and commit, with only the analysis off the
 * message thread. extractAudioClipsToMidi fills the batch, startNextAudioClipToMidiExtraction
 * queues a job, and the job posts its result to finishAudioClipToMidiExtraction, which commits it
 * and starts the next. The batch, the job number and the progress card belong to the message
 * thread; the cancel flag is the one thing both threads share while a job runs.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PlaybackTarget.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/SequencerArrangementEngine.h"

// Audio clips to MIDI clips: a batch runs one clip at a time, its analysis as a job on the
// area's one-thread pool behind the progress card, its result committed on the message thread
// as one undo step per clip. Only the result of the current job number is taken.
namespace nolk::desktop
{

namespace
{
constexpr int hideAfterSuccessMs = 850;
} // namespace

// Carries its own copy of the source and a share of the cancel flag, so the analysis runs without
// reading the area, which may change or go away meanwhile.
class TimelineTrackArea::TimelineMidiExtractionJob final : public juce::ThreadPoolJob
{
public:
    using Analyse = std::function<runtime::TimelineAudioMidiExtractionAnalysisResult(
        runtime::TimelineAudioMidiExtractionSource, std::atomic<bool>*)>;

    TimelineMidiExtractionJob(juce::Component::SafePointer<TimelineTrackArea> areaToUse, std::uint64_t number,
                              runtime::TimelineAudioMidiExtractionSource sourceToUse,
                              std::shared_ptr<std::atomic<bool>> cancelToUse, Analyse analyseToUse)
        : juce::ThreadPoolJob("Timeline MIDI extraction"),
          area(areaToUse),
          jobNumber(number),
          source(std::move(sourceToUse)),
          cancel(std::move(cancelToUse)),
          analyse(std::move(analyseToUse))
    {
    }

    JobStatus runJob() override
    {
        // Runs on the pool's thread. The injected analyser is used when there is one, otherwise
        // the session's own.
        auto result = analyse ? analyse(source, cancel.get())
                              : runtime::ProjectSession::analyzeTimelineAudioClipToMidi(source, cancel.get());
        // The area may be gone by the time the call runs; the safe pointer tells.
        juce::MessageManager::callAsync([area = area, number = jobNumber, source = source,
                                         result = std::move(result)]() mutable {
            if (area != nullptr)
                area->finishAudioClipToMidiExtraction(number, source, std::move(result));
        });
        return jobHasFinished;
    }

private:
    juce::Component::SafePointer<TimelineTrackArea> area;
    std::uint64_t jobNumber;
    runtime::TimelineAudioMidiExtractionSource source;
    // Shared, so the flag outlives the area's own pointer, which is replaced whenever a batch
    // starts or ends.
    std::shared_ptr<std::atomic<bool>> cancel;
    Analyse analyse;
};

void TimelineTrackArea::PendingMidiExtractionBatch::reset()
{
    clipIds.clear();
    mode = runtime::TimelineAudioMidiExtractionMode::drums;
    nextIndex = 0;
    completedClips = 0;
    extractedNotes = 0;
    createdClips.clear();
}

// Returns true once the first job is queued, not when notes exist. It refuses while another
// extraction runs. The set hands over its ids in ascending order without duplicates, and that is
// the order of the batch.
bool TimelineTrackArea::extractAudioClipsToMidi(const std::set<std::uint64_t>& clipIds,
                                                runtime::TimelineAudioMidiExtractionMode mode)
{
    if (auditionEngine == nullptr || midiExtractionOverlay.isRunning())
        return false;
    std::vector<std::uint64_t> ids;
    for (const auto id : clipIds)
        if (id != 0 && !isAudioStretchPending(id))
            ids.push_back(id);
    if (ids.empty())
        return false;
    midiExtractionBatch.reset();
    midiExtractionBatch.clipIds = std::move(ids);
    midiExtractionBatch.mode = mode;
    // A new flag rather than a cleared one: a job still holding the old flag keeps seeing its own
    // cancel.
    backgroundCancelFlag = std::make_shared<std::atomic<bool>>(false);
    if (startNextAudioClipToMidiExtraction())
        return true;
    midiExtractionBatch.reset();
    backgroundCancelFlag = std::make_shared<std::atomic<bool>>(false);
    return false;
}

// Only raises the flag. The batch ends when the running job's result reaches
// finishAudioClipToMidiExtraction.
bool TimelineTrackArea::requestAudioMidiExtractionCancel()
{
    if (!isAudioMidiExtractionRunning())
        return false;
    backgroundCancelFlag->store(true);
    return true;
}

// Prepares and queues the clip at nextIndex. False means no job was queued: the batch is used up,
// cancelled or without an engine, or the preparation failed. Only the last case reports an error
// here; resetting the batch is left to the caller.
bool TimelineTrackArea::startNextAudioClipToMidiExtraction()
{
    auto& batch = midiExtractionBatch;
    if (auditionEngine == nullptr || batch.clipIds.empty() || batch.nextIndex >= batch.clipIds.size()
        || backgroundCancelFlag->load())
        return false;
    const auto clipId = batch.clipIds[batch.nextIndex];
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    auto source = midiExtractionServices.prepare
                      ? midiExtractionServices.prepare(*auditionEngine, clipId, batch.mode)
                      : session.prepareTimelineAudioClipMidiExtraction(sequencer, clipId, batch.mode);
    if (!source.valid)
    {
        const auto text = source.errorMessage.isNotEmpty()
                              ? source.errorMessage
                              : juce::String("Could not prepare the audio clip for extraction.");
        if (onShowMessage)
            onShowMessage(text);
        midiExtractionOverlay.finish(text, true);
        return false;
    }
    // Raised before the job is made, so results carrying an earlier number no longer match and are
    // dropped.
    ++midiExtractionJobNumber;
    // Copied before the source is moved into the job. In a batch of three the second clip reads
    // "name (2/3)", while a single clip shows the name alone.
    auto label = source.clipName;
    if (batch.clipIds.size() >= 2)
        label << " (" << static_cast<int>(batch.nextIndex + 1) << "/" << static_cast<int>(batch.clipIds.size()) << ")";
    midiExtractionOverlay.open("EXTRACT " + juce::String(runtime::timelineAudioMidiExtractionModeName(batch.mode)),
                               label.isNotEmpty() ? "Analysing " + label + "..." : juce::String("Analysing audio..."),
                               "Cancelling extraction...");
    // The final true gives ownership to the pool, which deletes the job after it has run.
    backgroundJobPool->addJob(new TimelineMidiExtractionJob(juce::Component::SafePointer<TimelineTrackArea>(this),
                                                           midiExtractionJobNumber, std::move(source),
                                                           backgroundCancelFlag, midiExtractionServices.analyse),
                             true);
    return true;
}

void TimelineTrackArea::finishAudioClipToMidiExtraction(std::uint64_t jobNumber,
                                                        const runtime::TimelineAudioMidiExtractionSource& source,
                                                        runtime::TimelineAudioMidiExtractionAnalysisResult result)
{
    if (jobNumber != midiExtractionJobNumber)
        return;
    auto& batch = midiExtractionBatch;
    // Each way out of a batch goes through here. It empties the batch that the reference above
    // refers to, so any count needed for the message must be read first.
    const auto endBatch = [this](const juce::String& text, bool failed) {
        backgroundCancelFlag = std::make_shared<std::atomic<bool>>(false);
        midiExtractionBatch.reset();
        midiExtractionOverlay.finish(text, failed);
    };
    // The flag is checked as well as the result, so a cancel that arrives after the analysis has
    // finished still prevents the commit. Clips committed earlier in the batch stay.
    if (result.cancelled || backgroundCancelFlag->load())
    {
        endBatch("Extraction cancelled.", false);
        return;
    }
    if (!result.success)
    {
        endBatch(result.message.isNotEmpty() ? result.message : juce::String("Could not extract MIDI from the audio clip."),
                 true);
        return;
    }
    if (auditionEngine == nullptr)
    {
        endBatch("Audio engine is not available.", true);
        return;
    }

    const auto modeName = juce::String(runtime::timelineAudioMidiExtractionModeName(batch.mode));
    // Opened before the commit so that the edit falls inside the undo step; a failed commit backs
    // out through the cancel below.
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Extract " + modeName + " from AUDIO CLIP " + juce::String(source.audioClipId));
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    const auto commit = midiExtractionServices.commit
                            ? midiExtractionServices.commit(*auditionEngine, source, std::move(result))
                            : session.commitTimelineAudioClipMidiExtraction(sequencer, source, std::move(result));
    if (!commit.success)
    {
        cancelProjectUndoGestureRestoringStart();
        endBatch(commit.message.isNotEmpty() ? commit.message : juce::String("Could not extract MIDI from the audio clip."),
                 true);
        return;
    }

    std::optional<SelectedTimelineItem> created;
    // The new clip is only noted for selection if the arrangement really holds it.
    if (auditionEngine->getSequencerArrangement().findMidiClip(commit.midiClipId) != nullptr)
    {
        SelectedTimelineItem item;
        item.kind = TimelineItemKind::midiClip;
        item.midiClipId = commit.midiClipId;
        created = item;
    }
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    refreshSongPlaybackSnapshotAfterTimelineEdit();
    rebuildRows();

    ++batch.completedClips;
    batch.extractedNotes += commit.noteCount;
    ++batch.nextIndex;
    if (created)
        batch.createdClips.push_back(*created);
    const bool finished = batch.nextIndex >= batch.clipIds.size();
    const auto clips = batch.completedClips;
    const auto notes = batch.extractedNotes;
    // Selected only after the last clip, so the selection stays put while the batch runs; the
    // newest clip becomes the main item.
    if (finished && !batch.createdClips.empty())
        setTimelineSelection(batch.createdClips, batch.createdClips.back());
    notifyViewChanged();
    // Closed before the next clip is started, which keeps each clip in its own undo step.
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
    requestFullRepaint();

    if (finished)
    {
        // Three clips with 12 notes give "Extracted 12 notes from 3 clips."; one clip with one
        // note gives "Extracted 1 note."
        endBatch("Extracted " + juce::String(notes) + (notes == 1 ? " note" : " notes")
                     + (clips < 2 ? juce::String(".") : " from " + juce::String(clips) + " clips."),
                 false);
        // Ties the hide timer to this job number. Only a fully successful batch starts the timer;
        // failures and cancels do not.
        midiExtractionHideJobNumber = midiExtractionJobNumber;
        midiExtractionHideTimer->start(hideAfterSuccessMs);
        return;
    }
    // If the next clip cannot start, the batch ends as failed and the message says how many clips
    // were done; those stay in the project.
    if (!startNextAudioClipToMidiExtraction())
    {
        endBatch(clips < 1 ? juce::String("Could not continue MIDI extraction.")
                           : "Extracted " + juce::String(clips)
                                 + (clips == 1 ? " clip, but could not continue." : " clips, but could not continue."),
                 true);
    }
}

} // namespace nolk::desktop
