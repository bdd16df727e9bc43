#pragma once

#include <cmath>

namespace nolk::audio::live
{

// Reads a circular line of length samples at a fractional position, linearly between the two
// neighbouring samples. Callers wrap the position into [0, length] first, each in the way that
// suits how far its reads can reach.
inline float readLiveLineAt(const float* line, int length, double position) noexcept
{
    const int i0 = static_cast<int>(position) % length;
    const int i1 = (i0 + 1) % length;
    const auto t = static_cast<float>(position - std::floor(position));
    return line[i0] + (line[i1] - line[i0]) * t;
}

} // namespace nolk::audio::live
