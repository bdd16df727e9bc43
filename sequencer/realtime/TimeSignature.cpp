/*
 * Decides which signatures count as supported and derives bar lengths from that, falling back to
 * the default bar for the rest.
 */
#include "sequencer/realtime/TimeSignature.h"

#include "sequencer/realtime/TickConstants.h"

namespace nolk::sequencer
{

bool isValidSignature(int numerator, int denominator) noexcept
{
    if (denominator == 4)
        return numerator == 3 || numerator == 4 || numerator == 5;

    if (denominator == 8)
        return numerator == 6 || numerator == 7;

    return false;
}

std::int64_t ticksPerBar(int numerator, int denominator) noexcept
{
    // This also keeps a zero denominator away from the division below.
    if (! isValidSignature(numerator, denominator))
        return defaultBarTicks;

    // For 7/8 this is 7 x 384 / 8 = 336, with no remainder for any supported pair.
    return std::int64_t { numerator } * defaultBarTicks / denominator;
}

int minimumPatternBars(int numerator, int denominator) noexcept
{
    const bool shortBar = (numerator == 5 && denominator == 4) || (numerator == 7 && denominator == 8);
    return shortBar ? 2 : 1;
}

} // namespace nolk::sequencer
