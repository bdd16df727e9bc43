// The SEQUENCE page's pointer: card drags from the pools and along the lanes, the trash icon,
// the pool columns' drag-scroll and wheel, the horizontal scroll bar; and the drops they end in.
#include "desktop/patterns/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/BarGrid.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
// Turns presses, drags and wheel moves into scrolling and into edits of the selected sequence.
// mouseDown() picks the gesture and records where it began, mouseDrag() advances it from that
// record, and mouseUp() ends it. A card drag edits nothing until its release over the timeline,
// where the x position becomes a bar and then a start tick for the session; the trash icon acts on
// the press itself. While the controls popup is open, presses, drags and releases start or finish
// no gesture.
constexpr float wheelPixelsPerUnit = 92.0f;
}

const DesktopSequenceWorkspace::SlotItem* DesktopSequenceWorkspace::slotItemAt(juce::Point<int> point) const
{
    // Searched from the back, so where cards overlap the one added last wins. The returned pointer
    // is good only until slotItems is next rebuilt.
    for (auto it = slotItems.rbegin(); it != slotItems.rend(); ++it)
        if (it->bounds.contains(point))
            return &*it;
    return nullptr;
}

const DesktopSequenceWorkspace::PoolItem* DesktopSequenceWorkspace::poolItemAt(juce::Point<int> point) const
{
    // Columns can be scrolled sideways out of the viewport, and their cards must not be hit there.
    if (!pools.viewport.contains(point))
        return nullptr;
    for (const auto& item : poolItems)
        if (item.bounds.contains(point)
            && sequencePoolCardArea(pools.columns[static_cast<std::size_t>(item.group)]).contains(point))
            return &item;
    return nullptr;
}

int DesktopSequenceWorkspace::poolColumnAt(juce::Point<int> point) const
{
    if (!pools.viewport.contains(point))
        return -1;
    for (int group = 0; group < 8; ++group)
        if (sequencePoolScrollArea(pools.columns[static_cast<std::size_t>(group)]).contains(point))
            return group;
    return -1;
}

void DesktopSequenceWorkspace::updateCursorForPosition(juce::Point<int> point)
{
    auto cursor = juce::MouseCursor::NormalCursor;
    // Over the trash icon the normal cursor stays, because a press there removes the clip instead
    // of dragging it.
    if (const auto* slot = slotItemAt(point))
        cursor = slot->trashBounds.contains(point) ? juce::MouseCursor::NormalCursor
                                                   : juce::MouseCursor::DraggingHandCursor;
    else if (poolItemAt(point) != nullptr)
        cursor = juce::MouseCursor::DraggingHandCursor;
    setMouseCursor(cursor);
}

void DesktopSequenceWorkspace::mouseMove(const juce::MouseEvent& event)
{
    rebuildSlotItems();
    updateCursorForPosition(event.getPosition());
}

void DesktopSequenceWorkspace::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DesktopSequenceWorkspace::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (controlsPopupOpen)
    {
        // The steppers take presses inside the popup; one outside only closes it.
        if (!controlsPopupBounds.contains(point))
            closeSequenceControlsPopup();
        return;
    }

    clearDragState();
    // What the press hits is what is drawn now, even without a move since the last change.
    rebuildSlotItems();

    // The order of these tests decides the gesture: scroll bar, timeline card, pool card, then the
    // column behind the cards. Testing the column earlier would turn a press on a pool card into a
    // scroll.
    if (pools.scrollbarArea.contains(point))
    {
        draggingPoolScrollbar = true;
        scrollbarDragStartX = point.x;
        scrollbarDragStartOffset = poolsScrollX;
        return;
    }
    if (const auto* slot = slotItemAt(point))
    {
        if (slot->trashBounds.contains(point))
        {
            // Group, pattern and start tick together name the clip, as one pattern can be placed
            // more than once.
            if (engine != nullptr
                && session.removeSequencerPatternClipFromSequence(*sessionEngine, selectedSequenceNumber, slot->group,
                                                                  slot->patternId, slot->startTick))
            {
                // slot points into the list rebuilt here, so it must not be read after this.
                rebuildSlotItems();
                refreshSequenceControls();
            }
            repaint();
            return;
        }
        // A pattern id other than 0 is what marks a card drag as running.
        draggedPatternId = slot->patternId;
        draggedGroup = slot->group;
        draggedStartTick = slot->startTick;
        draggingFromTimeline = true;
        dragPosition = point;
        repaint();
        return;
    }
    if (const auto* item = poolItemAt(point))
    {
        draggedPatternId = item->patternId;
        draggedGroup = item->group;
        draggingFromTimeline = false;
        dragPosition = point;
        repaint();
        return;
    }
    if (const int column = poolColumnAt(point); column >= 0)
    {
        scrollingPoolColumn = column;
        scrollDragStartY = point.y;
        scrollDragStartOffset = poolColumnScroll[static_cast<std::size_t>(column)];
    }
}

void DesktopSequenceWorkspace::mouseDrag(const juce::MouseEvent& event)
{
    if (controlsPopupOpen)
        return;
    const auto point = event.getPosition();
    if (draggingPoolScrollbar)
    {
        const int maximum = pools.maximumScrollX;
        // At least 1, since the track width is a divisor below.
        const int track = std::max(1, pools.scrollbarArea.getWidth());
        // Scales pointer travel by total width over track width. With a track of 200 and a maximum
        // of 300, moving 20 pixels gives 500 x 20 / 200 = 50. Measuring from the press keeps
        // rounding errors from adding up.
        const auto moved = static_cast<double>(maximum + track) * (point.x - scrollbarDragStartX) / track;
        poolsScrollX = std::clamp(scrollbarDragStartOffset + static_cast<int>(std::lround(moved)), 0, maximum);
        layoutPools(poolsArea);
    }
    else if (scrollingPoolColumn >= 0)
    {
        // Dragging up scrolls down the list: pressed at y 300 with offset 40, a pointer at 250
        // gives 90. rebuildPoolItems() clamps the result.
        poolColumnScroll[static_cast<std::size_t>(scrollingPoolColumn)] = scrollDragStartOffset + (scrollDragStartY - point.y);
        rebuildPoolItems();
    }
    else if (draggedPatternId != 0)
    {
        dragPosition = point;
    }
    repaint();
}

void DesktopSequenceWorkspace::mouseUp(const juce::MouseEvent& event)
{
    if (controlsPopupOpen)
        return;
    if (draggedPatternId == 0)
    {
        scrollingPoolColumn = -1;
        draggingPoolScrollbar = false;
        return;
    }
    const auto point = event.getPosition();
    // Copied out first, because clearDragState() resets the drag before the edit runs.
    const auto patternId = draggedPatternId;
    const int group = draggedGroup;
    const auto startTick = draggedStartTick;
    const bool fromTimeline = draggingFromTimeline;
    clearDragState();
    if (timelineArea.contains(point))
    {
        // A pool card may be dropped anywhere on the timeline, while a placed clip moves only if
        // released in its own group's lane. A release outside the timeline changes nothing.
        if (!fromTimeline)
            dropPatternAt(patternId, point);
        else if (sequencePointInLane(timelineArea, std::min(group, 7), point))
            movePatternClip(group, patternId, startTick, point);
    }
    repaint();
}

void DesktopSequenceWorkspace::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto point = event.getPosition();
    for (int group = 0; group < 8; ++group)
    {
        const auto column = pools.columns[static_cast<std::size_t>(group)];
        if (!pools.viewport.contains(point) || !sequencePoolCardArea(column).contains(point))
            continue;
        // A positive deltaY lowers the offset: 0.5 takes off 46 pixels. The rebuild below clamps
        // it.
        poolColumnScroll[static_cast<std::size_t>(group)] -= static_cast<int>(std::lround(wheelPixelsPerUnit * wheel.deltaY));
        rebuildPoolItems();
        repaint();
        return;
    }
}

// --- Drops --------------------------------------------------------------------------------------

void DesktopSequenceWorkspace::dropPatternAt(std::uint64_t patternId, juce::Point<int> point)
{
    // With no sequence yet, the drop can create the first one.
    if (engine == nullptr || !ensureSequence(false))
        return;
    const auto* pattern = engine->sequencerPatternEngine().findPattern(patternId);
    if (pattern == nullptr)
        return;
    const auto perBar = selectedTicksPerBar();
    const auto length = sequencer::patternLengthTicks(*pattern);
    // Rounds up to whole bars, so at 384 ticks per bar a length of 400 takes 2 bars and 384 takes
    // 1. Bars must be longer than 0 ticks, as perBar is the divisor.
    const int patternBars = std::max(1, static_cast<int>((length + perBar - 1) / perBar));
    const int bar = sequenceDropBar(timelineArea, point.x, sequenceBars(), patternBars);
    if (session.assignSequencerPatternToSequence(*sessionEngine, selectedSequenceNumber, patternId,
                                                 sequencer::barStartTick(bar, perBar)))
        refreshSequenceControls();
}

void DesktopSequenceWorkspace::movePatternClip(int group, std::uint64_t patternId, std::int64_t oldStartTick,
                                               juce::Point<int> point)
{
    if (engine == nullptr)
        return;
    const auto perBar = selectedTicksPerBar();
    // This length is already counted in the sequence's bars, so 2 bars at 384 give 768 and divide
    // back to 2 below.
    const auto length = patternPlacementLengthTicks(patternId);
    const int patternBars = std::max(1, static_cast<int>((length + perBar - 1) / perBar));
    const int bar = sequenceDropBar(timelineArea, point.x, sequenceBars(), patternBars);
    // The old start tick tells the session which placement of the pattern to move; the new one is
    // the start of the bar chosen from the drop's x.
    if (session.moveSequencerPatternClipInSequence(*sessionEngine, selectedSequenceNumber, group, patternId,
                                                   oldStartTick, sequencer::barStartTick(bar, perBar)))
    {
        rebuildSlotItems();
        refreshSequenceControls();
    }
}

} // namespace nolk::desktop
