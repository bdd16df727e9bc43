#pragma once

#include "sequencer/realtime/TimingDivision.h"

#include <cstdint>

namespace nolk::sequencer
{

// Where swing and nudge move a pad event, resolved once when a snapshot is built. Fractions of
// a step round half away from zero.

// Swing moves only the odd steps of the straight 1/8, 1/16 and 1/32 grids, and only later:
// by half a step at 75 %. 0 for swing 50, other timings or a grid <= 0.
std::int64_t swingOffsetTicks(std::int64_t startTick, std::int64_t gridTicks, std::int32_t swingPercent,
                              TimingDivision timing) noexcept;

// A nudge is a share of one step, either way: -30 % of a 24-tick step is -7 ticks.
std::int64_t nudgeOffsetTicks(std::int32_t nudgePercent, std::int64_t gridTicks) noexcept;

} // namespace nolk::sequencer
