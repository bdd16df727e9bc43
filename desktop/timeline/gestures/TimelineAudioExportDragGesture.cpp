/*
 * Decides between drag-out and selection toggle for a Shift press, with one flag that, once set,
 * makes later drags do nothing and the release toggle nothing.
 */
#include "desktop/timeline/gestures/TimelineAudioExportDragGesture.h"

namespace nolk::desktop
{

namespace
{
// Pixels from the press: at 7 the gesture still waits, at 8 the drag-out starts.
constexpr int exportDragOutDistance = 8;
} // namespace

void TimelineAudioExportDragGesture::begin(TimelineTrackArea& area, const SelectedTimelineItem& item)
{
    becomeLive(std::make_unique<TimelineAudioExportDragGesture>(area, item));
}

TimelineAudioExportDragGesture::TimelineAudioExportDragGesture(TimelineTrackArea& areaToEdit,
                                                               const SelectedTimelineItem& pressed)
    : TimelineTrackAreaGesture(areaToEdit), item(pressed)
{
}

void TimelineAudioExportDragGesture::drag(const juce::MouseEvent& event)
{
    if (settled)
        return;
    // Tested before the distance, so releasing Shift gives up even on an event that is already far
    // enough.
    if (!event.mods.isShiftDown())
    {
        settled = true;
        return;
    }
    if (event.getDistanceFromDragStart() < exportDragOutDistance)
        return;
    // Settled before the drag starts: starting it may deliver events here at once.
    settled = true;
    area.startTimelineAudioClipDrag(item, event);
}

void TimelineAudioExportDragGesture::release(const juce::MouseEvent&)
{
    if (!settled)
        area.toggleTimelineItemSelection(item);
    end();
    repaintAll();
}

} // namespace nolk::desktop
