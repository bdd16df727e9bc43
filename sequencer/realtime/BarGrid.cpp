/*
 * Converts between bar counts, bar indexes and ticks. The overloads that take a time signature
 * turn it into a bar length with ticksPerBar and hand on to the one taking barTicks, where the
 * arithmetic is done. Lengths too large to represent come back as 0, while bar ends and starts are
 * held at the last whole bar that fits.
 */
#include "sequencer/realtime/BarGrid.h"

#include "sequencer/realtime/TickConstants.h"
#include "sequencer/realtime/TimeSignature.h"

#include <limits>

namespace nolk::sequencer
{
namespace
{
// Callers divide by this value, so a zero or negative bar length is replaced before it reaches
// them.
std::int64_t usableBarTicks(std::int64_t barTicks) noexcept
{
    return barTicks > 0 ? barTicks : defaultBarTicks;
}

bool isValidBarCount(int bars) noexcept
{
    return bars >= minimumBars && bars <= maximumBars;
}
} // namespace

std::int64_t lengthTicksForBars(int bars, std::int64_t barTicks) noexcept
{
    // 0 marks a refused bar count, as it does for an oversized bar below.
    if (! isValidBarCount(bars))
        return 0;

    const auto bar = usableBarTicks(barTicks);
    // A caller's absurd bar length must not overflow; no real bar comes near this.
    if (bar > std::numeric_limits<std::int64_t>::max() / maximumBars)
        return 0;

    return bars * bar;
}

std::int64_t patternLengthTicks(int bars) noexcept
{
    return lengthTicksForBars(bars, defaultBarTicks);
}

std::int64_t patternLengthTicks(int bars, int numerator, int denominator) noexcept
{
    return lengthTicksForBars(bars, ticksPerBar(numerator, denominator));
}

std::int64_t tickRoundedUpToBarEnd(std::int64_t tick) noexcept
{
    return tickRoundedUpToBarEnd(tick, defaultBarTicks);
}

std::int64_t tickRoundedUpToBarEnd(std::int64_t tick, std::int64_t barTicks) noexcept
{
    // With bars of 100 ticks, tick 250 gives 2 + 1 bars and so 300, while 200 is already a bar end
    // and stays.
    if (tick <= 0)
        return 0;

    const auto bar = usableBarTicks(barTicks);
    // Counted in whole bars so that a tick near the top of the range cannot overflow.
    const auto wholeBars = tick / bar + (tick % bar != 0 ? 1 : 0);
    // The one case where the result lies before the tick: the next bar end would not fit in 64
    // bits.
    if (wholeBars > std::numeric_limits<std::int64_t>::max() / bar)
        return (std::numeric_limits<std::int64_t>::max() / bar) * bar;

    return wholeBars * bar;
}

std::int64_t tickRoundedUpToBarEnd(std::int64_t tick, int numerator, int denominator) noexcept
{
    return tickRoundedUpToBarEnd(tick, ticksPerBar(numerator, denominator));
}

std::int64_t barIndexForTick(std::int64_t tick, int numerator, int denominator) noexcept
{
    return barIndexForTick(tick, ticksPerBar(numerator, denominator));
}

std::int64_t barIndexForTick(std::int64_t tick, std::int64_t barTicks) noexcept
{
    // Indexes count from 0 and the division truncates: with bars of 100, tick 99 is in bar 0 and
    // tick 100 in bar 1.
    return tick / usableBarTicks(barTicks);
}

std::int64_t barStartTick(int barIndex, int numerator, int denominator) noexcept
{
    return barStartTick(barIndex, ticksPerBar(numerator, denominator));
}

std::int64_t barStartTick(int barIndex, std::int64_t barTicks) noexcept
{
    const std::int64_t bar = usableBarTicks(barTicks);
    // Negative indexes become the first bar, and the widening to 64 bits comes before the
    // multiplication.
    const std::int64_t index = barIndex > 0 ? barIndex : 0;
    if (index > std::numeric_limits<std::int64_t>::max() / bar)
        return (std::numeric_limits<std::int64_t>::max() / bar) * bar;

    return index * bar;
}

} // namespace nolk::sequencer
