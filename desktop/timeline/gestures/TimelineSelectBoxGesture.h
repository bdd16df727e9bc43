#pragma once

// A drag from empty canvas draws a box; the release selects the items it touches, added to the
// selection at the press when Shift was held there (else the press cleared it).
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

#include <vector>

namespace nolk::desktop
{

class TimelineSelectBoxGesture final : public TimelineTrackAreaGesture
{
public:
    // What the painters draw: the box between the press and the pointer.
    struct Preview
    {
        juce::Point<int> start;
        juce::Point<int> end;
        juce::Rectangle<int> box() const { return { start, end }; }
    };

    static void begin(TimelineTrackArea& area, juce::Point<int> position, bool additive);

    TimelineSelectBoxGesture(TimelineTrackArea& area, juce::Point<int> position, bool additive,
                             std::vector<SelectedTimelineItem> baseSelection);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition()); }
    void release(const juce::MouseEvent& event) override;
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::movement; }

    void follow(juce::Point<int> position);
    // Ends the gesture, selecting what the box touches.
    void finish();
    const Preview& preview() const noexcept { return state; }

private:
    Preview state;
    bool additive = false;
    std::vector<SelectedTimelineItem> baseSelection;
};

} // namespace nolk::desktop
