#pragma once

// A scroll bar's thumb dragged: the view scrolls by the thumb's travel, scaled from the bar's
// free length to the scrollable range.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineScrollBarGesture final : public TimelineTrackAreaGesture
{
public:
    enum class Thumb : std::int32_t
    {
        horizontal,
        vertical,
    };

    static void begin(TimelineTrackArea& area, Thumb thumb, juce::Point<int> press);

    TimelineScrollBarGesture(TimelineTrackArea& area, Thumb thumb, juce::Point<int> press);

    void drag(const juce::MouseEvent& event) override;
    void release(const juce::MouseEvent&) override { end(); }
    void cancel() override { end(); }
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::movement; }

private:
    Thumb thumb;
    juce::Point<int> pressPosition;
    juce::Point<int> scrollAtPress;
};

} // namespace nolk::desktop
