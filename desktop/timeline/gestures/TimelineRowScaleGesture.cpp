/*
 * Turns vertical pointer travel since the press into a new scale for the row heights, applied on
 * each drag.
 */
#include "desktop/timeline/gestures/TimelineRowScaleGesture.h"

namespace nolk::desktop
{

void TimelineRowScaleGesture::begin(TimelineTrackArea& area, juce::Point<int> press)
{
    becomeLive(std::make_unique<TimelineRowScaleGesture>(area, press.y, area.getRowHeightScale()));
}

TimelineRowScaleGesture::TimelineRowScaleGesture(TimelineTrackArea& areaToEdit, int y, float scale) noexcept
    : TimelineTrackAreaGesture(areaToEdit), pressY(y), scaleAtPress(scale)
{
}

void TimelineRowScaleGesture::follow(int y)
{
    // Pressed at scale 1.0, 30 px down asks for 1.2 and 30 px up for 0.8.
    stepRowHeightScale(scaleAtPress + static_cast<float>(y - pressY) / 150.0f);
}

} // namespace nolk::desktop
