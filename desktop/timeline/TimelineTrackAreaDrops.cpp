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
// a pattern detached pad clips, a rendered pad or audio files audio clips. Where they land is
// worked out in TimelineTrackAreaDropTargets.cpp.
namespace nolk::desktop
{

namespace
{
constexpr const char* trackNotAvailable = "Selected audio track is not available.";

// A dropped path as a file; a relative path names nothing the drop can use.
juce::File droppedFile(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}
} // namespace

void TimelineTrackArea::expandGroupForGlobalPadIndex(int globalPadIndex)
{
    if (!sequencer::isValidGlobalPadIndex(globalPadIndex))
        return;
    expandedGroups.insert(domain::GroupId { static_cast<std::uint16_t>(globalPadIndex / sequencer::padsPerGroup + 1) });
}

void TimelineTrackArea::dropSequence(const SequenceDragInfo& info, juce::Point<int> position)
{
    if (auditionEngine == nullptr || !isInSequenceDropBand(position))
        return;
    const auto startTick = sequenceStartTickForDrop(position, info);
    beginSequencerUndoGesture("Drop sequence on SONG timeline");
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto blockId = arrangement.createSequenceBlockFromSequence(
        auditionEngine->sequencerPatternEngine(), auditionEngine->sequencerSequenceEngine(), info.sequenceNumber, startTick);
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
        rebuildRows();
        notifyViewChanged();
    }
    finishSequencerUndoGesture();
}

void TimelineTrackArea::dropPattern(const PatternDragInfo& info, juce::Point<int> position)
{
    if (auditionEngine == nullptr)
        return;
    const auto clip = patternClipForDrop(position, info);
    if (!clip)
        return;
    beginSequencerUndoGesture("Drop pattern on SONG timeline");
    // One clip per non-empty phrase, whichever of the pattern's rows was under the pointer.
    const auto firstId =
        auditionEngine->createSequencerPatternClips(info.patternId, clip->startTick, patternTimelineLength(info));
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
    if (auditionEngine == nullptr || !canvasBounds().contains(position) || !nativeAudioDropPreviewForDrop(position, 1))
        return;
    const auto showMessage = [this](const juce::String& message) {
        if (onShowMessage)
            onShowMessage(message);
    };
    const auto target = audioDropTrackAndLane(position);
    if (!target)
        return showMessage(trackNotAvailable);
    // A description may name a pad this project does not have; say so rather than what the
    // render would make of it.
    if (session.findPadTrack(info.padTrackId) == nullptr)
        return showMessage("Selected pad is not available.");

    const runtime::EnginePadSampleEdits engineView(*auditionEngine);
    const auto render = session.renderPadToTemporaryFileForSongTimeline(engineView, info.padTrackId);
    if (!render.ok)
    {
        if (render.file != juce::File())
            render.file.deleteFile();
        return showMessage(render.message);
    }

    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Drop rendered pad on SONG timeline");
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    const auto imported = session.importAudioFileToSongTimeline(render.file, audioStartTickForDrop(position), sequencer,
                                                                target->second, target->first, render.displayName);
    render.file.deleteFile();
    if (!imported.ok)
    {
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        return showMessage(imported.message);
    }
    activateSongPlaybackAfterTimelineDrop();
    waveformTiles.forgetResolvedAssets();
    rebuildRows();
    notifyViewChanged();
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
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Drop audio file on SONG timeline");
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    // The session's import is the one gate: it decodes the file or refuses it, and a refusal
    // leaves nothing behind.
    const auto imported = session.importAudioFileToSongTimeline(file, audioStartTickForDrop(position), sequencer,
                                                                target->second, target->first, {});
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
    std::vector<juce::File> files;
    for (const auto& path : paths)
    {
        const auto file = droppedFile(path);
        if (!file.existsAsFile())
        {
            if (onShowMessage)
                onShowMessage("Dropped file is not available: "
                              + (file == juce::File() ? path : file.getFileName()));
            return;
        }
        files.push_back(file);
    }

    const auto startTick = audioStartTickForDrop(position);
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Drop " + juce::String(static_cast<int>(files.size())) + " audio files on SONG timeline");
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    for (const auto& file : files)
    {
        // Several files always make new tracks, whatever row is under the pointer.
        const auto imported = session.importAudioFileToSongTimeline(file, startTick, sequencer, 0, 0, {});
        if (imported.ok)
            continue;
        // The files imported before this one must go too.
        cancelProjectUndoGestureRestoringStart();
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

} // namespace nolk::desktop
