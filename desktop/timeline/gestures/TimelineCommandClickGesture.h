#pragma once

// Ctrl pressed on a selected item: a drag moves the selection (the press hands over to a move),
// a release without one takes the item out of the selection.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineCommandClickGesture final : public TimelineTrackAreaGesture
{
public:
    static void begin(TimelineTrackArea& area, const SelectedTimelineItem& item);

    TimelineCommandClickGesture(TimelineTrackArea& area, const SelectedTimelineItem& item);

    void drag(const juce::MouseEvent& event) override;
    void release(const juce::MouseEvent& event) override;
    void cancel() override { end(); }

private:
    SelectedTimelineItem item;
};

} // namespace nolk::desktop
