/*
 * Each drop turns a pointer position and a dragged thing into song content in the same order:
 * refuse what cannot land, work out tick, lane and track, open an undo gesture, change the
 * arrangement, then refresh the rows and close the gesture. Sequences and patterns go straight to
 * the audition engine and mark the session dirty here. Audio forks on onStartAudioImport: when it
 * is set, startAudioDropImport hands over the work and placeDroppedAudio finishes it later;
 * otherwise the session imports on the calling thread. An audio drop that fails after its gesture
 * has opened cancels that gesture instead of finishing it.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EnginePadSampleEdits.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "ui/drag/PadTimelineRenderDragInfo.h"

#include <vector>

// The five drops onto the track area, each one named undo step: a sequence becomes a block,
// a pattern detached pad clips, a rendered pad or audio files audio clips. The audio is
// rendered, decoded and copied on the import worker when there is one (onStartAudioImport),
// and only its clips are placed on the message thread. Where drops land is worked out in
// TimelineTrackAreaDropTargets.cpp.
namespace nolk::desktop
{

namespace
{
// Shared by the rendered pad and the single audio file, the two drops that refuse when no track
// and lane can be found under the pointer.
constexpr const char* trackNotAvailable = "Selected audio track is not available.";

// A dropped path as a file; a relative path names nothing the drop can use.
juce::File droppedFile(const juce::String& path)
{
    // The empty File returned for a relative path also fails existsAsFile, so the caller needs one
    // check for both cases, and can still tell them apart when it words the message.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}
} // namespace

void TimelineTrackArea::expandGroupForGlobalPadIndex(int globalPadIndex)
{
    // Clips carry their pad as a plain index, so one out of range is ignored instead of opening a
    // group that does not exist.
    if (!sequencer::isValidGlobalPadIndex(globalPadIndex))
        return;
    // Group ids start at 1, hence the + 1: indices 0 to padsPerGroup - 1 give group 1, and
    // padsPerGroup itself gives group 2. Inserting a group that is already open changes nothing.
    expandedGroups.insert(domain::GroupId { static_cast<std::uint16_t>(globalPadIndex / sequencer::padsPerGroup + 1) });
}

void TimelineTrackArea::dropSequence(const SequenceDragInfo& info, juce::Point<int> position)
{
    // Refusing before the gesture opens means a missed drop leaves no undo step.
    if (auditionEngine == nullptr || !isInSequenceDropBand(position))
        return;
    const auto startTick = sequenceStartTickForDrop(position, info);
    beginSequencerUndoGesture("Drop sequence on SONG timeline");
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto blockId = arrangement.createSequenceBlockFromSequence(
        auditionEngine->sequencerPatternEngine(), auditionEngine->sequencerSequenceEngine(), info.sequenceNumber, startTick);
    // Id 0 means no block was made. Playback, dirty state and rows are then left alone, but the
    // gesture opened above still has to be closed below.
    if (blockId != 0)
    {
        activateSongPlaybackAfterTimelineDrop();
        runtime::EngineSessionSequencer sequencer(*auditionEngine);
        session.markSequencerStateDirty(sequencer, false);
        // The block's pads show their own rows, so the user sees what the sequence brought.
        if (const auto* block = arrangement.findSequenceBlock(blockId))
            for (const auto clipId : block->padClipIds)
                if (const auto* clip = arrangement.findPadClip(clipId))
                    expandGroupForGlobalPadIndex(clip->globalPadIndex);
        // Comes after the groups are opened, so that the rebuilt rows can take them into account.
        rebuildRows();
        notifyViewChanged();
    }
    // Stands outside the test so that the gesture is closed whether or not a block was made.
    finishSequencerUndoGesture();
}

void TimelineTrackArea::dropPattern(const PatternDragInfo& info, juce::Point<int> position)
{
    if (auditionEngine == nullptr)
        return;
    // Used for its start tick and as the test for a valid target; the clips themselves are made by
    // the engine from the pattern id.
    const auto clip = patternClipForDrop(position, info);
    if (!clip)
        return;
    beginSequencerUndoGesture("Drop pattern on SONG timeline");
    // One clip per non-empty phrase, whichever of the pattern's rows was under the pointer.
    const auto firstId =
        auditionEngine->createSequencerPatternClips(info.patternId, clip->startTick, patternTimelineLength(info));
    // The engine returns the id of the first clip it made, or 0 when there was none, for example
    // when the pattern has no phrase to place.
    if (firstId != 0)
    {
        activateSongPlaybackAfterTimelineDrop();
        runtime::EngineSessionSequencer sequencer(*auditionEngine);
        session.markSequencerStateDirty(sequencer, false);
        rebuildRows();
        notifyViewChanged();
    }
    finishSequencerUndoGesture();
}

void TimelineTrackArea::dropPadTimelineRender(const ui::PadTimelineRenderDragInfo& info, juce::Point<int> position)
{
    // The same preview test guards all three audio drops: where it gives no result for the point,
    // the drop ends silently.
    if (auditionEngine == nullptr || !canvasBounds().contains(position) || !nativeAudioDropPreviewForDrop(position, 1))
        return;
    // Returns nothing, so the refusals below can report and leave in a single return statement.
    // Without a listener the drop just ends.
    const auto showMessage = [this](const juce::String& message) {
        if (onShowMessage)
            onShowMessage(message);
    };
    // The pair holds the track id first and the lane id second, while the import calls take the
    // lane before the track. That is why second is passed ahead of first further down.
    const auto target = audioDropTrackAndLane(position);
    if (!target)
        return showMessage(trackNotAvailable);
    // A description may name a pad this project does not have; say so rather than what the
    // render would make of it.
    if (session.findPadTrack(info.padTrackId) == nullptr)
        return showMessage("Selected pad is not available.");

    const runtime::EnginePadSampleEdits engineView(*auditionEngine);
    // This yields a callable, not audio. It is either moved into the import or called further down
    // on this thread, so it runs in one of the two places.
    auto render = session.preparePadRenderForSongTimeline(engineView, info.padTrackId);
    constexpr const char* undoName = "Drop rendered pad on SONG timeline";
    if (onStartAudioImport)
    {
        // The pad was found a few lines up, so its name can be read here without another null
        // check.
        runtime::BackgroundAudioImport import;
        import.label = juce::String::fromUTF8(session.findPadTrack(info.padTrackId)->name().c_str());
        import.render = std::move(render);
        return startAudioDropImport(std::move(import), undoName, audioStartTickForDrop(position), target->second,
                                    target->first);
    }

    // Rendering comes before the undo gesture, so a failed render has nothing to cancel.
    const auto rendered = render();
    if (!rendered.ok)
    {
        // A failed render may still name a file it had begun; an empty File means there is none to
        // delete.
        if (rendered.file != juce::File())
            rendered.file.deleteFile();
        return showMessage(rendered.message);
    }

    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(undoName);
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    const auto imported = session.importAudioFileToSongTimeline(rendered.file, audioStartTickForDrop(position),
                                                                sequencer, target->second, target->first,
                                                                rendered.displayName);
    // The file only carries the audio from the render to the import. It goes whether or not the
    // import worked, so nothing after this line may read it.
    rendered.file.deleteFile();
    if (!imported.ok)
    {
        // The gesture is already open here, so leaving without the cancel would keep it open for
        // the next edit.
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        return showMessage(imported.message);
    }
    activateSongPlaybackAfterTimelineDrop();
    waveformTiles.forgetResolvedAssets();
    rebuildRows();
    notifyViewChanged();
    // Closed last, so that the switch to song playback falls inside the same undo step as the
    // clip.
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
}

void TimelineTrackArea::dropNativeAudioFile(const juce::File& file, juce::Point<int> position)
{
    if (auditionEngine == nullptr || !canvasBounds().contains(position) || !nativeAudioDropPreviewForDrop(position, 1))
        return;
    const auto target = audioDropTrackAndLane(position);
    if (!target)
    {
        if (onShowMessage)
            onShowMessage(trackNotAvailable);
        return;
    }
    constexpr const char* undoName = "Drop audio file on SONG timeline";
    const auto startTick = audioStartTickForDrop(position);
    // No gesture is opened on this path. placeDroppedAudio opens it once the audio is ready, so
    // edits made while the import runs do not end up in this undo step.
    if (onStartAudioImport)
    {
        runtime::BackgroundAudioImport import;
        import.label = file.getFileName();
        import.files = { file };
        return startAudioDropImport(std::move(import), undoName, startTick, target->second, target->first);
    }
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(undoName);
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    // The session's import is the one gate: it decodes the file or refuses it, and a refusal
    // leaves nothing behind.
    const auto imported = session.importAudioFileToSongTimeline(file, startTick, sequencer, target->second,
                                                                target->first, {});
    if (!imported.ok)
    {
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        if (onShowMessage)
            onShowMessage(imported.message);
        return;
    }
    activateSongPlaybackAfterTimelineDrop();
    rebuildRows();
    notifyViewChanged();
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
}

void TimelineTrackArea::dropNativeAudioFiles(const juce::StringArray& paths, juce::Point<int> position)
{
    if (auditionEngine == nullptr || paths.isEmpty() || !canvasBounds().contains(position)
        || !nativeAudioDropPreviewForDrop(position, 1))
        return;
    // The paths are checked before anything is imported, so one missing file refuses the whole
    // drop while the project is still untouched.
    std::vector<juce::File> files;
    for (const auto& path : paths)
    {
        const auto file = droppedFile(path);
        // Also false for a folder, which is therefore refused like a missing file.
        if (!file.existsAsFile())
        {
            // A rejected relative path has become an empty File with no name to show, so the
            // message falls back to the path as it was dropped.
            if (onShowMessage)
                onShowMessage("Dropped file is not available: "
                              + (file == juce::File() ? path : file.getFileName()));
            return;
        }
        files.push_back(file);
    }

    const auto startTick = audioStartTickForDrop(position);
    const auto undoName = "Drop " + juce::String(static_cast<int>(files.size())) + " audio files on SONG timeline";
    if (onStartAudioImport)
    {
        // The label needs the number of files, so it is set before the vector is moved into the
        // import. For three files it reads "3 audio files".
        runtime::BackgroundAudioImport import;
        import.label = juce::String(static_cast<int>(files.size())) + " audio files";
        import.files = std::move(files);
        // Several files always make new tracks, whatever row is under the pointer.
        return startAudioDropImport(std::move(import), undoName, startTick, 0, 0);
    }
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(undoName);
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    // Every file gets the same start tick: the clips lie above one another on their own tracks,
    // not one after the other.
    for (const auto& file : files)
    {
        // Several files always make new tracks, whatever row is under the pointer.
        const auto imported = session.importAudioFileToSongTimeline(file, startTick, sequencer, 0, 0, {});
        if (imported.ok)
            continue;
        // The files imported before this one must go too.
        cancelProjectUndoGestureRestoringStart();
        // The cancel may have taken away tracks that earlier files had added, so the rows are
        // rebuilt although the drop failed.
        rebuildRows();
        notifyViewChanged();
        if (onShowMessage)
            onShowMessage(imported.message.isNotEmpty() ? imported.message + " (" + file.getFileName() + ")"
                                                        : "Selected file could not be imported: " + file.getFileName());
        return;
    }
    activateSongPlaybackAfterTimelineDrop();
    rebuildRows();
    notifyViewChanged();
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
}

// Completes an import by giving it the commit step, then hands it over. Callers test
// onStartAudioImport first, since it is called here without a check. Tick, lane and track are
// captured as plain values, so scrolling while the import runs does not move the landing place.
void TimelineTrackArea::startAudioDropImport(runtime::BackgroundAudioImport import, const juce::String& undoName,
                                             std::int64_t startTick, std::uint64_t laneId, std::uint64_t trackId)
{
    import.commit = [area = juce::Component::SafePointer<TimelineTrackArea>(this), undoName, startTick, laneId,
                     trackId](std::vector<audio::PreparedAudioAsset> prepared, const juce::String& renderedName) {
        // The timeline may be closed before the import ends; the safe pointer is then null. Nobody
        // else would place the prepared files, so they are discarded, and the empty string reports
        // no error.
        if (area == nullptr)
        {
            for (const auto& file : prepared)
                file.discard();
            return juce::String();
        }
        return area->placeDroppedAudio(undoName, std::move(prepared), startTick, laneId, trackId, renderedName);
    };
    onStartAudioImport(std::move(import));
}

// Second half of an audio drop, run once the files are prepared. It answers with a text instead of
// calling onShowMessage: empty for success, otherwise the reason for the failure.
juce::String TimelineTrackArea::placeDroppedAudio(const juce::String& undoName,
                                                  std::vector<audio::PreparedAudioAsset> prepared,
                                                  std::int64_t startTick, std::uint64_t laneId, std::uint64_t trackId,
                                                  const juce::String& name)
{
    // Discards from the given index to the end; an index equal to the size discards nothing.
    const auto discardFrom = [&prepared](std::size_t first) {
        for (auto index = first; index < prepared.size(); ++index)
            prepared[index].discard();
    };
    if (auditionEngine == nullptr)
    {
        discardFrom(0);
        return "Audio engine is not available.";
    }
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(undoName);
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    for (std::size_t index = 0; index < prepared.size(); ++index)
    {
        const auto imported =
            session.placePreparedAudioOnSongTimeline(prepared[index], startTick, sequencer, laneId, trackId, name);
        if (imported.ok)
            continue;
        // The failing file was already handed to the session, so only those after it are discarded
        // here. With four files and a failure at index 1, these are 2 and 3.
        discardFrom(index + 1);
        // Files placed before this one must go too: a plain cancel would leave them in the
        // project without an undo step while the user is told the drop failed.
        if (index > 0 && onCancelProjectUndoGestureAndRestore)
            onCancelProjectUndoGestureAndRestore();
        else if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        rebuildRows();
        notifyViewChanged();
        const auto fileName = juce::String(prepared[index].sourceName);
        const auto text = imported.message.isNotEmpty() ? imported.message
                                                        : juce::String("Selected file could not be imported.");
        // The file name helps only when there were several to choose from; a single file gets the
        // bare message.
        return prepared.size() < 2 ? text : text + " (" + fileName + ")";
    }
    activateSongPlaybackAfterTimelineDrop();
    waveformTiles.forgetResolvedAssets();
    rebuildRows();
    notifyViewChanged();
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
    return {};
}

} // namespace nolk::desktop
