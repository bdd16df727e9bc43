#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/timeline/gestures/TimelineAutomationPointGesture.h"
#include "desktop/timeline/gestures/TimelineSidebarPressGesture.h"

// What the track list and the automation lanes take from the pointer before the clip gestures
// see it: the popup menus, the lane selector, the row-height drag and the sidebar buttons on a
// press; and the double clicks (point reset, instrument editor, title rename).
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
        TimelineSidebarPressGesture::begin(*this);
        return true;
    }
    if (const auto hit = audioTrackRowResizeHitAt(point))
    {
        beginAudioTrackRowResizeDrag(*hit, point);
        return true;
    }
    if (handleTrackMixButtonClick(point))
    {
        TimelineSidebarPressGesture::begin(*this);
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
        if (const auto* grab = liveGesture<TimelineAutomationPointGesture>(); grab != nullptr && !grab->hasChanged())
            cancelGesture();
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
