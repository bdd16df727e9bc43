/*
 * Answers each query about a snap grid from one constant table indexed by the enum's value, behind
 * a range check; only the bar and half-bar grids can take their length from the caller instead.
 */
#include "sequencer/realtime/SongTimelineGrid.h"

namespace nolk::sequencer
{
namespace
{
struct GridFacts
{
    std::int64_t ticks;
    const char* name;
};

// Rows follow the enum's values, since the value is the index: Eighth is 4 and finds 48.
constexpr GridFacts gridFacts[] = {
    { 0, "NO" }, { 384, "BAR" }, { 192, "1/2" }, { 96, "1/4" }, { 48, "1/8" }, { 24, "1/16" }, { 12, "1/32" },
};

const GridFacts& gridFactsOf(SongTimelineGrid grid) noexcept
{
    return gridFacts[isValidSongTimelineGrid(grid) ? static_cast<int>(grid) : static_cast<int>(SongTimelineGrid::Sixteenth)];
}
} // namespace

bool isValidSongTimelineGrid(SongTimelineGrid grid) noexcept
{
    const auto value = static_cast<std::int32_t>(grid);
    return value >= 0 && value <= static_cast<std::int32_t>(SongTimelineGrid::ThirtySecond);
}

std::int64_t songTimelineGridTicks(SongTimelineGrid grid) noexcept
{
    return gridFactsOf(grid).ticks;
}

std::int64_t songTimelineGridTicks(SongTimelineGrid grid, std::int64_t barTicks) noexcept
{
    if (grid == SongTimelineGrid::Bar)
        return barTicks > 0 ? barTicks : 384;

    // Whole-number halving: a 7/8 bar of 336 ticks snaps at 168, and an odd length rounds down.
    if (grid == SongTimelineGrid::HalfBar)
        return barTicks > 0 ? barTicks / 2 : 192;

    return songTimelineGridTicks(grid);
}

const char* songTimelineGridName(SongTimelineGrid grid) noexcept
{
    return gridFactsOf(grid).name;
}

} // namespace nolk::sequencer
