#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"

#include <algorithm>

// What the editing gestures share: the move a drag starts when its press started nothing (the
// move itself in gestures/TimelineMoveGesture), the tick under an item's pointer, publishing an
// edit, and the undo gestures around edits.
namespace nolk::desktop
{

bool TimelineTrackArea::tryBeginMoveDragFromMouseDown(const juce::MouseEvent& event)
{
    if (auditionEngine == nullptr)
        return false;
    const auto press = event.getMouseDownPosition();
    auto item = sequenceBlockAt(press);
    if (!item)
        item = arrangementItemAt(press);
    if (!item)
        return false;
    if (isTimelineItemSelected(*item))
        selectedTimelineItem = *item;
    else
        setTimelineSelection({ *item });
    return beginMoveDrag(*item, press);
}

void TimelineTrackArea::updateSelectionAfterCommittedMove(std::int64_t deltaTicks)
{
    const auto shifted = [deltaTicks](SelectedTimelineItem item) {
        if (item.isPartOfSequenceBlock() || item.isMidiClip())
            item.startTick += deltaTicks;
        return item;
    };
    std::vector<SelectedTimelineItem> items;
    for (const auto& item : selectedTimelineItems)
        items.push_back(shifted(item));
    setTimelineSelection(items, shifted(selectedTimelineItem));
}

std::int64_t TimelineTrackArea::tickForTimelineItemPosition(float x, const SelectedTimelineItem&, bool free) const
{
    const auto ticksPerBar = songTicksPerBar();
    const double offset = std::max(0.0, static_cast<double>(x) + viewState.scrollX - canvasBounds().getX());
    auto tick = static_cast<std::int64_t>(
        std::llround(offset * static_cast<double>(ticksPerBar) / std::max(1, viewState.pixelsPerBar)));
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), ticksPerBar);
    if (!free && grid > 0)
    {
        const auto half = grid / 2;
        tick = tick + half - ((tick + half) % grid);
    }
    return tick;
}

void TimelineTrackArea::publishTimelineEdit(bool rebuild)
{
    if (auditionEngine == nullptr)
        return;
    refreshSongPlaybackSnapshotAfterTimelineEdit();
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    session.markSequencerStateDirty(sequencer, false);
    if (rebuild)
        rebuildRows();
    notifyViewChanged();
}

void TimelineTrackArea::beginSequencerUndoGesture(const juce::String& name)
{
    // A stretch or bend result that ends meanwhile would land inside this gesture's step.
    session.holdTimelineAudioStretchResults(this);
    if (onBeginSequencerUndoGesture)
        onBeginSequencerUndoGesture(name);
}

void TimelineTrackArea::finishSequencerUndoGesture()
{
    if (onFinishSequencerUndoGesture)
        onFinishSequencerUndoGesture();
    // Now each waiting result becomes a step of its own after the gesture's.
    session.releaseTimelineAudioStretchResults(this);
}

void TimelineTrackArea::cancelProjectUndoGestureRestoringStart()
{
    // The restoring cancel takes back what the gesture already changed; without one the plain
    // cancel still closes the gesture.
    if (onCancelProjectUndoGestureAndRestore)
        onCancelProjectUndoGestureAndRestore();
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
}

void TimelineTrackArea::recordInteraction()
{
    lastInteractionMs = timing.clock();
    idleRepaintPending = true;
}

} // namespace nolk::desktop
