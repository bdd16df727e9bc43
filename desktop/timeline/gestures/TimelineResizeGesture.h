#pragma once

// Dragging the left or right edge of the one selected clip: the edge trims or extends it within
// its source, the release commits the new range as one undo step. Shift on an audio clip makes
// the drag a time-stretch over the whole song, which a background job commits.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

#include <vector>

namespace nolk::desktop
{

class TimelineResizeGesture final : public TimelineTrackAreaGesture
{
public:
    using ResizeEdge = TimelineTrackArea::ResizeEdge;

    // What the painters draw: the item at its new range and, for an audio clip, the source
    // window it may show (a trim keeps the audio in place over the whole file).
    struct Preview
    {
        SelectedTimelineItem item;
        std::int64_t previewStartTick = 0;
        std::int64_t previewEndTick = 0;
        std::int64_t minTick = 0;
        std::int64_t maxTick = 0;
        std::int64_t firstSourceSample = 0;
        std::int64_t lastSourceSample = 0;
        bool stretch = false;
    };

    // Grabs the edge of the selected item; false when the item cannot be resized (gone,
    // pending a stretch, or no longer than the shortest length).
    static bool begin(TimelineTrackArea& area, ResizeEdge edge, juce::ModifierKeys modifiers);

    TimelineResizeGesture(TimelineTrackArea& area, ResizeEdge edge, Preview preview,
                          std::vector<TimelineTrackArea::ResizeClipTarget> clipTargets);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition(), event.mods); }
    void release(const juce::MouseEvent& event) override;
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override;
    std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept override
    {
        return juce::MouseCursor::LeftRightResizeCursor;
    }

    // The edge at the pointer, within the source and at least the shortest length (one tick
    // with Ctrl, else a grid step).
    void follow(juce::Point<int> position, juce::ModifierKeys modifiers);
    // The new range into the arrangement; true when it changed.
    bool applyToArrangement();
    // The background stretch to the new range; false when none started.
    bool startStretch();
    const Preview& preview() const noexcept { return state; }

private:

    ResizeEdge edge;
    Preview state;
    std::int64_t initialStartTick = 0;
    std::int64_t initialEndTick = 0;
    std::vector<TimelineTrackArea::ResizeClipTarget> clipTargets;
};

} // namespace nolk::desktop
