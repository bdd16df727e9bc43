#pragma once

#include "sequencer/realtime/TimingDivision.h"

#include <cstdint>

namespace nolk::sequencer
{

// The derived sizes of a pattern, computed on demand and never stored.
struct PatternMetrics
{
    std::int64_t ticksPerBar { 0 };
    std::int64_t lengthTicks { 0 };
    std::int64_t gridTicks { 0 };
    std::int32_t stepCount { 0 };
    std::int32_t pageCount { 0 };   // steps shown as pages of 16, at least 1
    std::int32_t minimumBars { 0 }; // 2 for 5/4 and 7/8, else 1

    bool operator==(const PatternMetrics&) const = default;
};

// The requested bars are raised to the signature's minimum and capped at 64, so the length
// is always positive.
PatternMetrics patternMetrics(int bars, int numerator, int denominator, TimingDivision timing) noexcept;

// The bars a pattern really has: raised to the signature's minimum, capped at 64.
int effectivePatternBars(int bars, int numerator, int denominator) noexcept;

} // namespace nolk::sequencer
