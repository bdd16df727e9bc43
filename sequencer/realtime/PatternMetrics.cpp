/*
 * Derives a pattern's sizes in a chain: corrected bars give the length, the length gives steps,
 * and steps give pages.
 */
#include "sequencer/realtime/PatternMetrics.h"

#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/TickConstants.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>

namespace nolk::sequencer
{

int effectivePatternBars(int bars, int numerator, int denominator) noexcept
{
    const int minimum = minimumPatternBars(numerator, denominator);
    return bars < minimum ? minimum : std::min(bars, maximumBars);
}

PatternMetrics patternMetrics(int bars, int numerator, int denominator, TimingDivision timing) noexcept
{
    PatternMetrics metrics;
    metrics.minimumBars = minimumPatternBars(numerator, denominator);
    metrics.ticksPerBar = ticksPerBar(numerator, denominator);
    // Uses the corrected bars, because lengthTicksForBars returns 0 outside 1..64.
    metrics.lengthTicks = lengthTicksForBars(effectivePatternBars(bars, numerator, denominator), metrics.ticksPerBar);
    metrics.gridTicks = gridTicks(timing);
    metrics.stepCount = static_cast<std::int32_t>(metrics.lengthTicks / metrics.gridTicks);
    // Rounds up, so 17 steps need 32 / 16 = 2 pages; the lower bound keeps one page even for 0
    // steps.
    metrics.pageCount = std::max<std::int32_t>((metrics.stepCount + 15) / 16, 1);
    return metrics;
}

} // namespace nolk::sequencer
