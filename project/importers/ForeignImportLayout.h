#pragma once

#include <cstdint>

namespace nolk::project
{

// How an import lays out what it builds: patterns and sequences are written in 4/4, so their
// lengths count 384 ticks a bar; pads fill groups of 16; mute groups run up to 32.
inline constexpr std::int64_t foreignTicksPerBar = 384;
inline constexpr int foreignPatternNumerator = 4;
inline constexpr int foreignPatternDenominator = 4;
inline constexpr int foreignPadsPerGroup = 16;
inline constexpr int foreignHighestMuteGroup = 32;

} // namespace nolk::project
