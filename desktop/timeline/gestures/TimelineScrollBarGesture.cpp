/*
 * Scrolls the view while a scroll bar thumb is dragged. The scroll offset and pointer position are
 * stored at the press, and each drag computes the new offset from them along the grabbed thumb's
 * axis, then reports the view change.
 */
#include "desktop/timeline/gestures/TimelineScrollBarGesture.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

void TimelineScrollBarGesture::begin(TimelineTrackArea& area, Thumb thumb, juce::Point<int> press)
{
    becomeLive(std::make_unique<TimelineScrollBarGesture>(area, thumb, press));
}

TimelineScrollBarGesture::TimelineScrollBarGesture(TimelineTrackArea& areaToEdit, Thumb grabbed, juce::Point<int> press)
    : TimelineTrackAreaGesture(areaToEdit),
      thumb(grabbed),
      pressPosition(press),
      scrollAtPress { view().scrollX, view().scrollY }
{
}

void TimelineScrollBarGesture::drag(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto bars = area.scrollbarLayout();
    auto& viewState = view();
    if (thumb == Thumb::vertical)
    {
        // Content that fits the canvas gives a range of 0, so the drag leaves the scroll where it
        // was.
        const int range = std::max(0, timelineContentHeight(area.getRows(), area.getRowHeightScale())
                                          - area.canvasBounds().getHeight());
        // At least 1, because a thumb as long as its track would otherwise make the division below
        // divide by zero.
        const int usable = std::max(1, bars.verticalTrack.getHeight() - bars.verticalThumb.getHeight());
        // With a range of 1000 and 200 px of free track, 50 px of travel scrolls by 250.
        viewState.scrollY = scrollAtPress.y
                            + static_cast<int>(std::lround(static_cast<double>(range) * (point.y - pressPosition.y)
                                                           / usable));
    }
    else
    {
        const int range = std::max(0, viewState.pixelsPerBar * viewState.barCount - area.timelineContentBounds().getWidth());
        const int usable = std::max(1, bars.horizontalTrack.getWidth() - bars.horizontalThumb.getWidth());
        viewState.scrollX = scrollAtPress.x
                            + static_cast<int>(std::lround(static_cast<double>(range) * (point.x - pressPosition.x)
                                                           / usable));
    }
    area.notifyViewChanged();
}

} // namespace nolk::desktop
