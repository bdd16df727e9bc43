/*
 * Sets one track row's height from the pointer's distance to the press, added to the height the
 * row had then. Each drag writes the height straight to the area, and the release writes it a last
 * time.
 */
#include "desktop/timeline/gestures/TimelineRowResizeGesture.h"

namespace nolk::desktop
{

void TimelineRowResizeGesture::begin(TimelineTrackArea& area, const TimelineTrackArea::AudioTrackRowResizeHit& hit,
                                     juce::Point<int> press)
{
    becomeLive(std::make_unique<TimelineRowResizeGesture>(area, hit.trackId, area.audioTrackRowHeight(hit.trackId),
                                                          press));
    area.setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

TimelineRowResizeGesture::TimelineRowResizeGesture(TimelineTrackArea& areaToEdit, std::uint64_t track, int height,
                                                   juce::Point<int> press)
    : TimelineTrackAreaGesture(areaToEdit), trackId(track), heightAtPress(height), pressPosition(press)
{
}

void TimelineRowResizeGesture::drag(const juce::MouseEvent& event)
{
    area.setAudioTrackRowHeight(trackId, heightFor(event.getPosition()));
}

void TimelineRowResizeGesture::release(const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    end();
    // Measured from the press, not the last drag: a row of 80 pressed at y 200 and released at 230
    // becomes 110.
    area.setAudioTrackRowHeight(trackId, heightFor(position));
    area.updateTimelineMouseCursor(position);
}

} // namespace nolk::desktop
