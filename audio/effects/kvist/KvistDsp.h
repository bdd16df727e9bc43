#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Small numeric helpers shared by the Kvist effect algorithms.
namespace nolk::audio::kvist::dsp
{

inline constexpr double twoPi = 6.283185307179586476925286766559;

inline float clamp01(float value) noexcept
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The linear map from `from` to `to` over v in 0..1, in single precision.
inline float mapRange(float from, float to, float v) noexcept
{
    return from + (to - from) * v;
}

// True when two values differ by more than the rounding of a float of their size.
inline bool differsBeyondRounding(float a, float b) noexcept
{
    const float scale = std::max({ 1.0f, std::fabs(a), std::fabs(b) });
    return std::fabs(a - b) > std::numeric_limits<float>::epsilon() * scale;
}

// Linear factor of a level in decibels; −100 dB and below count as silence.
inline float decibelsToGain(float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow(10.0f, decibels * 0.05f);
}

// Factor of a one-pole smoother with the given time constant, applied once per `samples`.
inline double onePoleStep(double samples, double timeConstantSeconds, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return 1.0;
    return 1.0 - std::exp(-std::max(samples, 1.0) / (timeConstantSeconds * sampleRate));
}

} // namespace nolk::audio::kvist::dsp
