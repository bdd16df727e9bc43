#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// Only 3/4, 4/4, 5/4, 6/8 and 7/8 are supported.
bool isValidSignature(int numerator, int denominator) noexcept;

// numerator x 384 / denominator for a supported signature; 384 for any other pair, so a
// corrupt signature behaves as 4/4.
std::int64_t ticksPerBar(int numerator, int denominator) noexcept;

// 2 for 5/4 and 7/8 (one bar of those is too short for a useful pattern), else 1.
int minimumPatternBars(int numerator, int denominator) noexcept;

} // namespace nolk::sequencer
