#pragma once

// LISTEN: while the button is held the controller plays the song from the pressed tick with
// only the pressed item audible; the release, or leaving the tool, stops it.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineListenGesture final : public TimelineTrackAreaGesture
{
public:
    // Asks to hear the item at the position; false when there is none or it has nothing to play.
    static bool begin(TimelineTrackArea& area, juce::Point<float> position);

    using TimelineTrackAreaGesture::TimelineTrackAreaGesture;

    void drag(const juce::MouseEvent&) override {}
    void release(const juce::MouseEvent&) override { stop(); }
    void cancel() override { stop(); }
    bool continuesUnderTool(TimelineEditTool tool) const noexcept override { return tool == TimelineEditTool::LISTEN; }

private:
    void stop();
};

} // namespace nolk::desktop
