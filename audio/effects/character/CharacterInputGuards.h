#pragma once

#include <cmath>

namespace nolk::audio::character
{

// The output rate a character processor works at: at least 1 Hz, and 1 Hz for a NaN too.
inline double atLeastOneHertz(double rate) noexcept
{
    return rate >= 1.0 ? rate : 1.0;
}

// A sample that is not a number would stay in a processor's filters and smoothers for the rest
// of the voice, so it enters as silence.
inline float finiteOrSilent(float sample) noexcept
{
    return std::isfinite(sample) ? sample : 0.0f;
}

} // namespace nolk::audio::character
