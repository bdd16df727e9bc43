#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// The snap grid of the song timeline. Values are stored in documents, so they never change.
enum class SongTimelineGrid : std::int32_t
{
    NoSnap = 0,
    Bar = 1,
    HalfBar = 2,
    Quarter = 3,
    Eighth = 4,
    Sixteenth = 5,
    ThirtySecond = 6,
};

bool isValidSongTimelineGrid(SongTimelineGrid grid) noexcept;

// Snap ticks with a 4/4 bar; an invalid value snaps like 1/16 (24 ticks).
std::int64_t songTimelineGridTicks(SongTimelineGrid grid) noexcept;

// Snap ticks where BAR and 1/2 follow the given bar length (a length <= 0 counts as 384).
std::int64_t songTimelineGridTicks(SongTimelineGrid grid, std::int64_t barTicks) noexcept;

// Display text, also the text stored for the grid; "1/16" for an invalid value.
const char* songTimelineGridName(SongTimelineGrid grid) noexcept;

} // namespace nolk::sequencer
