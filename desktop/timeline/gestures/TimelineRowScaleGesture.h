#pragma once

// Shift dragged on the vertical scroll bar: every row grows (down) or shrinks (up), 1 % of
// height for each 1.5 px, within the row scale's bounds. View state only: no undo step.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineRowScaleGesture final : public TimelineTrackAreaGesture
{
public:
    static void begin(TimelineTrackArea& area, juce::Point<int> press);

    TimelineRowScaleGesture(TimelineTrackArea& area, int pressY, float scaleAtPress) noexcept;

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition().y); }
    void follow(int y);
    void release(const juce::MouseEvent&) override { end(); }
    void cancel() override { end(); }
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::movement; }

private:
    int pressY = 0;
    float scaleAtPress = 1.0f;
};

} // namespace nolk::desktop
