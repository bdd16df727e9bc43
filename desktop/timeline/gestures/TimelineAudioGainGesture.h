#pragma once

// Dragging an audio clip's gain strip up or down: 0.1 dB a pixel, rounded to 0.1 dB within the
// arrangement's bounds. Only the release writes, into the arrangement and into the engine's
// playing copy, as one undo step.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineAudioGainGesture final : public TimelineTrackAreaGesture
{
public:
    // What the painters draw in place of the clip's stored gain.
    struct Preview
    {
        std::uint64_t clipId = 0;
        float gainDb = 0.0f;
    };

    // Grabs the strip of the audio clip at the pointer; false for a clip gone.
    static bool begin(TimelineTrackArea& area, const SelectedTimelineItem& item, juce::Point<int> position);

    TimelineAudioGainGesture(TimelineTrackArea& area, int pressY, Preview preview);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition()); }
    void release(const juce::MouseEvent& event) override
    {
        follow(event.getPosition());
        finish(event.getPosition());
    }
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::audioClipEdit; }
    std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept override
    {
        return juce::MouseCursor::UpDownResizeCursor;
    }

    void follow(juce::Point<int> position);
    // Ends the gesture, writing a changed gain.
    void finish(juce::Point<int> position);
    const Preview& preview() const noexcept { return state; }

private:

    int pressY = 0;
    float initialGainDb = 0.0f;
    Preview state;
    // Against the press: a drag back to its start writes nothing.
    bool changed = false;
};

} // namespace nolk::desktop
