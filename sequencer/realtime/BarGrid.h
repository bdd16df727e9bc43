#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// Bar arithmetic on ticks. Wherever a bar length is given, one <= 0 counts as 384.

// bars x barTicks for bars 1..64, else 0.
std::int64_t lengthTicksForBars(int bars, std::int64_t barTicks) noexcept;

// bars x 384 for bars 1..64, else 0.
std::int64_t patternLengthTicks(int bars) noexcept;

// bars x the signature's bar for bars 1..64, else 0; no raise to the signature's minimum bars.
std::int64_t patternLengthTicks(int bars, int numerator, int denominator) noexcept;

// 0 for tick <= 0, else the smallest multiple of the bar length that is >= tick.
std::int64_t tickRoundedUpToBarEnd(std::int64_t tick) noexcept;
std::int64_t tickRoundedUpToBarEnd(std::int64_t tick, std::int64_t barTicks) noexcept;
std::int64_t tickRoundedUpToBarEnd(std::int64_t tick, int numerator, int denominator) noexcept;

// tick / bar length, truncated toward zero.
std::int64_t barIndexForTick(std::int64_t tick, int numerator, int denominator) noexcept;
std::int64_t barIndexForTick(std::int64_t tick, std::int64_t barTicks) noexcept;

// max(barIndex, 0) x bar length.
std::int64_t barStartTick(int barIndex, int numerator, int denominator) noexcept;
std::int64_t barStartTick(int barIndex, std::int64_t barTicks) noexcept;

} // namespace nolk::sequencer
