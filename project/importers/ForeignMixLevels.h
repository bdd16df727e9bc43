#pragma once

#include <algorithm>
#include <cmath>

namespace nolk::project
{

inline constexpr double foreignLowestLevelDecibels = -96.0;
inline constexpr double foreignHighestLevelDecibels = 12.0;

// A linear gain as a mixer level: silence below a millionth, otherwise 20 log10 of it held to
// -96..+12 dB.
inline double levelDecibelsOfLinearGain(double gain)
{
    constexpr double silentGain = 0.000001;
    return gain <= silentGain ? foreignLowestLevelDecibels
                              : std::clamp(20.0 * std::log10(gain), foreignLowestLevelDecibels,
                                           foreignHighestLevelDecibels);
}

} // namespace nolk::project
