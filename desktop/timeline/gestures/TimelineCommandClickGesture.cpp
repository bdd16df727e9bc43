/*
 * Waits after a press to see whether it becomes a drag or a plain release, and ends itself before
 * acting on either.
 */
#include "desktop/timeline/gestures/TimelineCommandClickGesture.h"

namespace nolk::desktop
{

void TimelineCommandClickGesture::begin(TimelineTrackArea& area, const SelectedTimelineItem& item)
{
    becomeLive(std::make_unique<TimelineCommandClickGesture>(area, item));
}

TimelineCommandClickGesture::TimelineCommandClickGesture(TimelineTrackArea& areaToEdit,
                                                         const SelectedTimelineItem& pressed)
    : TimelineTrackAreaGesture(areaToEdit), item(pressed)
{
}

void TimelineCommandClickGesture::drag(const juce::MouseEvent& event)
{
    end();
    // Still selected (nothing took it out meanwhile): the move from the press takes over.
    if (area.isTimelineItemSelected(item))
    {
        setPrimaryItem(item);
        // The move starts from the original press and is then updated to the current position, so
        // the travel that triggered this drag isn't lost.
        if (area.beginMoveDrag(item, event.getMouseDownPosition()))
            area.updateMoveDrag(event.getPosition(), event.mods);
    }
    repaintAll();
}

void TimelineCommandClickGesture::release(const juce::MouseEvent&)
{
    end();
    area.toggleTimelineItemSelection(item);
    repaintAll();
}

} // namespace nolk::desktop
