/*
 * Computes tick offsets for swing and nudge from percentages of the grid step; the caller adds
 * them.
 */
#include "sequencer/realtime/PadEventTiming.h"

#include <cmath>

namespace nolk::sequencer
{

std::int64_t swingOffsetTicks(std::int64_t startTick, std::int64_t grid, std::int32_t swingPercent,
                              TimingDivision timing) noexcept
{
    if (swingPercent == 50 || grid <= 0 || ! supportsSwing(timing) || (startTick / grid) % 2 == 0)
        return 0;

    // The percentage is of a pair of steps: 75 % on a 24-tick grid gives 25 x 48 / 100 = 12 ticks.
    return std::llround(static_cast<double>(swingPercent - 50) * static_cast<double>(2 * grid) / 100.0);
}

std::int64_t nudgeOffsetTicks(std::int32_t nudgePercent, std::int64_t grid) noexcept
{
    return std::llround(static_cast<double>(nudgePercent) * static_cast<double>(grid) / 100.0);
}

} // namespace nolk::sequencer
