#pragma once

// A track row's bottom edge dragged in the track list: the row's height follows the pointer
// within its bounds. View state only: no undo step, not saved.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineRowResizeGesture final : public TimelineTrackAreaGesture
{
public:
    static void begin(TimelineTrackArea& area, const TimelineTrackArea::AudioTrackRowResizeHit& hit,
                      juce::Point<int> press);

    TimelineRowResizeGesture(TimelineTrackArea& area, std::uint64_t trackId, int heightAtPress, juce::Point<int> press);

    void drag(const juce::MouseEvent& event) override;
    void release(const juce::MouseEvent& event) override;
    void cancel() override { end(); }
    std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept override
    {
        return juce::MouseCursor::UpDownResizeCursor;
    }

private:
    int heightFor(juce::Point<int> position) const noexcept { return heightAtPress + position.y - pressPosition.y; }

    std::uint64_t trackId = 0;
    int heightAtPress = 0;
    juce::Point<int> pressPosition;
};

} // namespace nolk::desktop
