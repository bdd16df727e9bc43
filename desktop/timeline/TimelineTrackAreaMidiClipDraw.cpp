#include "desktop/timeline/TimelineTrackArea.h"

#include <algorithm>

// The DRAW tool's ticks: the grid line a drawn MIDI clip starts on and the one nearest the
// pointer (the drag itself is gestures/TimelineMidiClipDrawGesture).
namespace nolk::desktop
{

std::int64_t TimelineTrackArea::midiClipDrawStartTickForPosition(juce::Point<int> position) const
{
    auto tick = rawCanvasTickForPosition(position);
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar());
    if (grid > 0)
        tick -= ((tick % grid) + grid) % grid;
    return std::clamp<std::int64_t>(tick, 0, totalSongTicks());
}

std::int64_t TimelineTrackArea::midiClipDrawEndTickForPosition(juce::Point<int> position) const
{
    auto tick = rawCanvasTickForPosition(position);
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar());
    if (grid > 0)
    {
        const auto shifted = tick + grid / 2;
        tick = shifted - ((shifted % grid) + grid) % grid;
    }
    return std::clamp<std::int64_t>(tick, 0, totalSongTicks());
}

} // namespace nolk::desktop
