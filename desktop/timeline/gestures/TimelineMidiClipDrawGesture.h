#pragma once

// DRAW: a drag on an instrument track row draws an empty MIDI clip over whole grid steps, one
// end on the grid line at the press; the release creates it as one undo step and selects it.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineMidiClipDrawGesture final : public TimelineTrackAreaGesture
{
public:
    // What the painters draw: the coming clip's range on its row.
    struct Preview
    {
        std::uint64_t trackId = 0;
        juce::Rectangle<int> row;
        std::int64_t startTick = 0;
        std::int64_t endTick = 0;
    };

    // Starts on the instrument track row at the position; false elsewhere.
    static bool begin(TimelineTrackArea& area, juce::Point<int> position);

    TimelineMidiClipDrawGesture(TimelineTrackArea& area, std::int64_t anchorTick, Preview preview);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition()); }
    void release(const juce::MouseEvent& event) override;
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::movement; }
    std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept override
    {
        return juce::MouseCursor::CrosshairCursor;
    }
    bool continuesUnderTool(TimelineEditTool tool) const noexcept override { return tool == TimelineEditTool::DRAW; }

    // The range from the anchor to the grid line nearest the pointer, at least one step.
    void follow(juce::Point<int> position);
    // Ends the gesture, creating the clip when its range is not empty.
    void commit();
    const Preview& preview() const noexcept { return state; }

private:
    std::int64_t anchorTick = 0;
    Preview state;
};

} // namespace nolk::desktop
