#pragma once

// A press a track-list control took (a mix or arm button, the automation lane selector): the
// rest of it, up to the release, does nothing more, so the release selects no row.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineSidebarPressGesture final : public TimelineTrackAreaGesture
{
public:
    static void begin(TimelineTrackArea& area) { becomeLive(std::make_unique<TimelineSidebarPressGesture>(area)); }

    using TimelineTrackAreaGesture::TimelineTrackAreaGesture;

    void drag(const juce::MouseEvent&) override {}
    void release(const juce::MouseEvent&) override { end(); }
    void cancel() override { end(); }
};

} // namespace nolk::desktop
