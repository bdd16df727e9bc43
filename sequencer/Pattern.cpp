/*
 * Hands a pattern's fields to the overloads that take plain numbers, so the arithmetic is not
 * repeated here.
 */
#include "sequencer/Pattern.h"

#include "sequencer/realtime/TimeSignature.h"

namespace nolk::sequencer
{

int minimumPatternBars(const Pattern& pattern) noexcept
{
    return minimumPatternBars(pattern.signatureNumerator, pattern.signatureDenominator);
}

std::int64_t ticksPerBar(const Pattern& pattern) noexcept
{
    return ticksPerBar(pattern.signatureNumerator, pattern.signatureDenominator);
}

PatternMetrics patternMetrics(const Pattern& pattern) noexcept
{
    return patternMetrics(pattern.bars, pattern.signatureNumerator, pattern.signatureDenominator, pattern.timing);
}

// Read out of patternMetrics, so the two cannot disagree about a pattern's length.
std::int64_t patternLengthTicks(const Pattern& pattern) noexcept
{
    return patternMetrics(pattern).lengthTicks;
}

} // namespace nolk::sequencer
