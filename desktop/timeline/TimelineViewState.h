#pragma once

// How the SONG page's toolbar, ruler and track area look at the song: one plain record owned by
// the timeline workspace and handed to each of them by reference. It has no operations: each
// field's writer keeps it within its bounds. Nothing stores it between runs.
#include <cstdint>

namespace nolk::desktop
{

// Stable numbers: the toolbar's buttons and saved shortcuts name tools by them.
enum class TimelineEditTool : std::int32_t
{
    SELECT = 0,
    CUT = 1,
    ERASE = 2,
    LISTEN = 3,
    BEND = 4,
    DRAW = 5,
};

struct TimelineViewState
{
    // The zoom's limits, in pixels drawn for one bar.
    static constexpr std::int32_t minimumPixelsPerBar = 24;
    static constexpr std::int32_t maximumPixelsPerBar = 32768;
    // Pixels drawn for one bar, minimumPixelsPerBar..maximumPixelsPerBar.
    std::int32_t pixelsPerBar = 88;
    // The scrollable song length in bars; the track area grows it as the view nears the end.
    std::int32_t barCount = 96;
    // x of tick 0 is the clip area's left edge minus scrollX.
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    TimelineEditTool tool = TimelineEditTool::SELECT;
    // Automation lanes instead of clips.
    bool automationMode = false;

    bool operator==(const TimelineViewState&) const = default;
};

} // namespace nolk::desktop
