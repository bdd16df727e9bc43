#pragma once

// BEND: a grabbed point of an audio clip dragged to another tick, the part before it squeezed
// or stretched and the tail after it shifted. The release hands the bend to the session's
// background job; the applied result becomes its own undo step then.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineAudioBendGesture final : public TimelineTrackAreaGesture
{
public:
    // What the painters draw: the clip from its start to the target tick, then its tail.
    struct Preview
    {
        SelectedTimelineItem item;
        std::int64_t clipStartTick = 0;
        std::int64_t anchorTick = 0;
        std::int64_t targetTick = 0;
        std::int64_t tailTicks = 0;
        std::int64_t anchorSourceSample = 0;
        // The target differs from the anchor.
        bool changed = false;
    };

    // Anchors at the grid line nearest the press inside the audio clip there (with Ctrl or
    // without a grid: at the pointer); false elsewhere, and with a message while the clip is
    // still being stretched.
    static bool begin(TimelineTrackArea& area, juce::Point<float> position, juce::ModifierKeys modifiers);

    TimelineAudioBendGesture(TimelineTrackArea& area, Preview preview);

    void drag(const juce::MouseEvent& event) override { follow(event.position, event.mods); }
    void release(const juce::MouseEvent& event) override;
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::audioClipEdit; }
    std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept override
    {
        return juce::MouseCursor::LeftRightResizeCursor;
    }

    // The target at the pointer, between the clip's start and where the tail would pass the
    // song's end; Ctrl moves off the grid.
    void follow(juce::Point<float> position, juce::ModifierKeys modifiers);
    // Starts the background bend of a changed target; false when none started.
    bool commit();
    const Preview& preview() const noexcept { return state; }

private:
    Preview state;
};

} // namespace nolk::desktop
