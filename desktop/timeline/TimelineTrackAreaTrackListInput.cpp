#include "desktop/timeline/TimelineTrackArea.h"

// What the track list and the automation lanes take from the pointer before the clip gestures
// see it: the popup menus, the lane selector, the row-height drag and the sidebar buttons on a
// press; the row-height, row-scale and point drags; and the double clicks (point reset,
// instrument editor, title rename).
namespace nolk::desktop
{

bool TimelineTrackArea::pressTrackList(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (event.mods.isPopupMenu())
    {
        if (viewState.automationMode)
            return false;
        return showInstrumentTrackArmInputMenuAt(point) || showTrackListContextMenu(point)
               || showEmptyTrackListAddMenu(point);
    }
    if (!event.mods.isLeftButtonDown())
        return false;
    if (viewState.automationMode)
    {
        if (!handleAutomationSelectorClick(point))
            return false;
        sidebarButtonHandled = true;
        return true;
    }
    if (const auto hit = audioTrackRowResizeHitAt(point))
    {
        beginAudioTrackRowResizeDrag(*hit, point);
        sidebarButtonHandled = true;
        return true;
    }
    if (handleTrackMixButtonClick(point))
    {
        sidebarButtonHandled = true;
        return true;
    }
    return false;
}

bool TimelineTrackArea::dragTrackListGesture(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (rowResizeDrag.active)
    {
        setAudioTrackRowHeight(rowResizeDrag.trackId, rowResizeDrag.startHeight + point.y - rowResizeDrag.startPosition.y);
        return true;
    }
    if (automationPointDrag.active)
    {
        updateAutomationPointDrag(point, event.mods);
        return true;
    }
    if (scrollDragMode == 3)
    {
        updateRowHeightScaleFromDrag(point.y);
        return true;
    }
    return false;
}

bool TimelineTrackArea::releaseTrackListGesture(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (rowResizeDrag.active)
    {
        const auto drag = rowResizeDrag;
        rowResizeDrag = {};
        setAudioTrackRowHeight(drag.trackId, drag.startHeight + point.y - drag.startPosition.y);
        sidebarButtonHandled = false;
        updateTimelineMouseCursor(point);
        return true;
    }
    if (automationPointDrag.active)
    {
        updateAutomationPointDrag(point, event.mods);
        finishAutomationPointDrag(point);
        return true;
    }
    return false;
}

void TimelineTrackArea::mouseDoubleClick(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (viewState.automationMode)
    {
        // A grab still open here records nothing and gives way to the reset (the release of
        // the second press normally closed it already).
        if (automationPointDrag.active && !automationPointDrag.changed)
        {
            automationPointDrag = {};
            if (onCancelProjectUndoGesture)
                onCancelProjectUndoGesture();
        }
        if (const auto hit = automationPointHitAt(point))
            resetAutomationPointToDefault(*hit, point);
        return;
    }
    if (handleInstrumentTrackSidebarDoubleClick(point))
        return;
    if (openMidiClipEditorAt(point))
        return;
    if (const auto hit = trackListRowAt(point))
    {
        const auto& row = rows[hit->first];
        if (row.type != TimelineRowType::audioTrack)
            return;
        if (const auto title = audioTrackTitleBounds(row.audioTrackId); title && title->contains(point))
            beginAudioTrackRename(row.audioTrackId, *title);
    }
}

} // namespace nolk::desktop
