#pragma once

// Dragging an audio clip's fade-in or fade-out corner: the fade follows the pointer's ticks,
// both fades always fitting the clip together. Only the release writes, into the arrangement
// and into the engine's playing copy, as one undo step.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineAudioFadeGesture final : public TimelineTrackAreaGesture
{
public:
    using AudioFadeHandle = TimelineTrackArea::AudioFadeHandle;

    // What the painters draw in place of the clip's stored fades.
    struct Preview
    {
        std::uint64_t clipId = 0;
        std::int64_t fadeInTicks = 0;
        std::int64_t fadeOutTicks = 0;
    };

    // Grabs the handle of the audio clip at the pointer's x; false for a clip gone or empty.
    static bool begin(TimelineTrackArea& area, const SelectedTimelineItem& item, AudioFadeHandle handle, int x);

    TimelineAudioFadeGesture(TimelineTrackArea& area, AudioFadeHandle handle, int pressX, std::int64_t clipLengthTicks,
                             Preview preview);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition().x); }
    void release(const juce::MouseEvent& event) override
    {
        follow(event.getPosition().x);
        finish(event.getPosition());
    }
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::audioClipEdit; }
    std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept override;

    void follow(int x);
    // Ends the gesture, writing a changed fade.
    void finish(juce::Point<int> position);
    const Preview& preview() const noexcept { return state; }

private:

    AudioFadeHandle handle;
    int pressX = 0;
    std::int64_t clipLengthTicks = 0;
    std::int64_t initialFadeInTicks = 0;
    std::int64_t initialFadeOutTicks = 0;
    Preview state;
    // Against the press: a drag back to its start writes nothing.
    bool changed = false;
};

} // namespace nolk::desktop
