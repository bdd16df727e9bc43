#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// Every position and length in the sequencer is a signed 64-bit count of ticks.
inline constexpr std::int64_t ticksPerQuarterNote = 96;

// A 4/4 bar, also the bar length assumed wherever a signature or bar length is unusable.
inline constexpr std::int64_t defaultBarTicks = 4 * ticksPerQuarterNote;

// Patterns and sequences are 1..64 bars long.
inline constexpr int minimumBars = 1;
inline constexpr int maximumBars = 64;

} // namespace nolk::sequencer
