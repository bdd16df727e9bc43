#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// The step grid of a pattern. Values are stored in documents, so they never change.
enum class TimingDivision : std::int32_t
{
    Quarter = 0,
    QuarterTriplet = 1,
    Eighth = 2,
    EighthTriplet = 3,
    Sixteenth = 4,
    SixteenthTriplet = 5,
    ThirtySecond = 6,
    ThirtySecondTriplet = 7,
    NoGrid = 8,
};

bool isValidTimingDivision(TimingDivision division) noexcept;

// Ticks of one step; an invalid value steps like 1/16 (24 ticks), as does NoGrid.
std::int64_t gridTicks(TimingDivision division) noexcept;

// Display text ("1/16", "1/8t", "NO"); "" for an invalid value.
const char* timingDivisionName(TimingDivision division) noexcept;

// Swing only makes sense on the straight 1/8, 1/16 and 1/32 grids.
bool supportsSwing(TimingDivision division) noexcept;

} // namespace nolk::sequencer
