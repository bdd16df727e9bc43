#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

// log2(10) / 20: a level in decibels times this is its base-2 logarithm of the gain.
inline constexpr float log2GainPerDecibel = 0.166096404744368117f;
inline constexpr float decibelsPerLog2Gain = 6.02059991327962390f;

// The fitted polynomials of fastLog2 (in the folded mantissa less 1) and fastExp2 (in the
// fraction), highest power first: every form of the two, one value or a vector at a time,
// takes its steps p = p x u + coefficient from these.
inline constexpr float log2Polynomial[] = { -0.142759734f, 0.232652579f, -0.249271822f, 0.287288882f,
                                            -0.360225182f, 0.480916708f, -0.721352931f, 1.44269499f };
// The last is exactly 1, so that 2^0 is exactly 1, tanh(0) exactly 0 and silence stays silence.
inline constexpr float exp2Polynomial[] = { 0.00133908634f, 0.00967603192f, 0.0555035711f,
                                            0.240221075f, 0.693147188f, 1.0f };

// Base-2 logarithm of a positive normal float, inline and without a library call, within
// 2e-7 of the exact value: the exponent from the bits, the mantissa (folded into 0.707..1.414)
// through a fitted polynomial. Zero, subnormal and negative inputs give about -127.
inline float fastLog2(float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Folds mantissas above sqrt(2) into the next octave, so that u stays within -0.293..0.414.
    const std::uint32_t shifted = bits + (0x3f800000u - 0x3f3504f3u);
    const auto exponent = static_cast<float>(static_cast<std::int32_t>(shifted >> 23) - 127);
    const std::uint32_t mantissaBits = (shifted & 0x007fffffu) + 0x3f3504f3u;
    float mantissa = 0.0f;
    std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
    const float u = mantissa - 1.0f;
    float p = log2Polynomial[0];
    for (std::size_t k = 1; k < std::size(log2Polynomial); ++k)
        p = p * u + log2Polynomial[k];
    return exponent + p * u;
}

// 2 to the power of value, inline and without a library call, within 1e-7 relative: the whole
// part into the exponent bits, the rest through a fitted polynomial. Below -126 it is 0, above
// 127 it is capped there.
inline float fastExp2(float value) noexcept
{
    if (! (value > -126.0f))
        return 0.0f;
    const float clamped = std::min(value, 127.0f);
    const float whole = std::floor(clamped + 0.5f);
    const float f = clamped - whole; // -0.5..0.5
    float p = exp2Polynomial[0];
    for (std::size_t k = 1; k < std::size(exp2Polynomial); ++k)
        p = p * f + exp2Polynomial[k];
    const auto scaleBits = static_cast<std::uint32_t>(static_cast<std::int32_t>(whole) + 127) << 23;
    float scale = 0.0f;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return p * scale;
}

#if defined(__SSE2__)
// A polynomial's value at lanes x 4 values x by Horner's steps, p = p x + c from the first
// coefficient on, the lanes step by step side by side.
template <int lanes, std::size_t terms>
inline void polynomialLanes(const float (&polynomial)[terms], const __m128 (&x)[lanes], __m128 (&p)[lanes]) noexcept
{
#pragma GCC unroll 8
    for (int k = 0; k < lanes; ++k)
        p[k] = _mm_set1_ps(polynomial[0]);
    for (std::size_t step = 1; step < terms; ++step)
#pragma GCC unroll 8
        for (int k = 0; k < lanes; ++k)
            p[k] = _mm_add_ps(_mm_mul_ps(p[k], x[k]), _mm_set1_ps(polynomial[step]));
}

// fastLog2 and fastExp2 of lanes x 4 values at once, with exactly their operations. Each is a
// chain of dependent steps; the lanes' chains go step by step side by side, so that the
// processor overlaps them.
template <int lanes>
inline void fastLog2Lanes(__m128 (&values)[lanes]) noexcept
{
    __m128 exponent[lanes], u[lanes], p[lanes];
#pragma GCC unroll 8
    for (int k = 0; k < lanes; ++k)
    {
        const __m128i shifted = _mm_add_epi32(_mm_castps_si128(values[k]), _mm_set1_epi32(0x3f800000 - 0x3f3504f3));
        exponent[k] = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(shifted, 23), _mm_set1_epi32(127)));
        const __m128i mantissaBits = _mm_add_epi32(_mm_and_si128(shifted, _mm_set1_epi32(0x007fffff)),
                                                   _mm_set1_epi32(0x3f3504f3));
        u[k] = _mm_sub_ps(_mm_castsi128_ps(mantissaBits), _mm_set1_ps(1.0f));
    }
    polynomialLanes(log2Polynomial, u, p);
#pragma GCC unroll 8
    for (int k = 0; k < lanes; ++k)
        values[k] = _mm_add_ps(exponent[k], _mm_mul_ps(p[k], u[k]));
}

// The floor comes from the truncation, corrected where it rounded up.
template <int lanes>
inline void fastExp2Lanes(__m128 (&values)[lanes]) noexcept
{
    __m128 inRange[lanes], f[lanes], p[lanes];
    __m128i whole[lanes];
#pragma GCC unroll 8
    for (int k = 0; k < lanes; ++k)
    {
        inRange[k] = _mm_cmpgt_ps(values[k], _mm_set1_ps(-126.0f));
        const __m128 clamped = _mm_min_ps(values[k], _mm_set1_ps(127.0f));
        const __m128 halfUp = _mm_add_ps(clamped, _mm_set1_ps(0.5f));
        const __m128i truncated = _mm_cvttps_epi32(halfUp);
        const __m128 roundedUp = _mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), halfUp);
        whole[k] = _mm_add_epi32(truncated, _mm_castps_si128(roundedUp)); // -1 where it rounded up
        f[k] = _mm_sub_ps(clamped, _mm_cvtepi32_ps(whole[k]));
    }
    polynomialLanes(exp2Polynomial, f, p);
#pragma GCC unroll 8
    for (int k = 0; k < lanes; ++k)
    {
        const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(whole[k], _mm_set1_epi32(127)), 23));
        values[k] = _mm_and_ps(inRange[k], _mm_mul_ps(p[k], scale));
    }
}
#endif

#if defined(__SSE2__)
// fastLog2 and fastExp2 of eight values at once, for processors with eight-wide vectors (their
// callers ask first), with exactly the operations of one value at a time.
__attribute__((target("avx2"))) inline __m256 fastLog2Eight(__m256 value) noexcept
{
    const __m256i shifted = _mm256_add_epi32(_mm256_castps_si256(value), _mm256_set1_epi32(0x3f800000 - 0x3f3504f3));
    const __m256 exponent = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(shifted, 23), _mm256_set1_epi32(127)));
    const __m256i mantissaBits = _mm256_add_epi32(_mm256_and_si256(shifted, _mm256_set1_epi32(0x007fffff)),
                                                  _mm256_set1_epi32(0x3f3504f3));
    const __m256 u = _mm256_sub_ps(_mm256_castsi256_ps(mantissaBits), _mm256_set1_ps(1.0f));
    __m256 p = _mm256_set1_ps(log2Polynomial[0]);
    for (std::size_t step = 1; step < std::size(log2Polynomial); ++step)
        p = _mm256_add_ps(_mm256_mul_ps(p, u), _mm256_set1_ps(log2Polynomial[step]));
    return _mm256_add_ps(exponent, _mm256_mul_ps(p, u));
}

__attribute__((target("avx2"))) inline __m256 fastExp2Eight(__m256 value) noexcept
{
    const __m256 inRange = _mm256_cmp_ps(value, _mm256_set1_ps(-126.0f), _CMP_GT_OQ);
    const __m256 clamped = _mm256_min_ps(value, _mm256_set1_ps(127.0f));
    const __m256 halfUp = _mm256_add_ps(clamped, _mm256_set1_ps(0.5f));
    const __m256i truncated = _mm256_cvttps_epi32(halfUp);
    const __m256 roundedUp = _mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), halfUp, _CMP_GT_OQ);
    const __m256i whole = _mm256_add_epi32(truncated, _mm256_castps_si256(roundedUp)); // -1 where it rounded up
    const __m256 f = _mm256_sub_ps(clamped, _mm256_cvtepi32_ps(whole));
    __m256 p = _mm256_set1_ps(exp2Polynomial[0]);
    for (std::size_t step = 1; step < std::size(exp2Polynomial); ++step)
        p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(exp2Polynomial[step]));
    const __m256 scale = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(whole, _mm256_set1_epi32(127)), 23));
    return _mm256_and_ps(inRange, _mm256_mul_ps(p, scale));
}
#endif

// tanh within 2e-7, inline: (e^2x - 1) / (e^2x + 1) through fastExp2, saturated beyond 9.
inline float fastTanh(float value) noexcept
{
    const float x = std::clamp(value, -9.0f, 9.0f);
    const float e = fastExp2(x * 2.88539008177792681f); // 2 / ln 2
    return (e - 1.0f) / (e + 1.0f);
}

// The framework's 48-bit linear congruential generator, inline: the same draws from the same seed.
struct NoiseGenerator
{
    std::uint64_t seed { 1 };

    float nextFloat() noexcept
    {
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto drawn = static_cast<std::uint32_t>(seed >> 16);
        const float result = static_cast<float>(drawn) * (1.0f / 4294967296.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }
};

// Whether the first numSamples of every channel are exactly zero (either sign).
inline bool isSilent(const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Sound is found within the first few samples, silence only at the end: the samples are
    // looked at in runs, the first one that sounds ends the search.
    constexpr int run = 16;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* samples = channels[channel];
        int i = 0;
#if defined(__SSE2__)
        const __m128i magnitudeMask = _mm_set1_epi32(0x7fffffff); // -0 is silence too
        for (; i + run <= numSamples; i += run)
        {
            const __m128i bits = _mm_or_si128(
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 4))),
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 8)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 12))));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(bits, magnitudeMask), _mm_setzero_si128())) != 0xffff)
                return false;
        }
#endif
        std::uint32_t any = 0;
        for (; i < numSamples; ++i)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, samples + i, sizeof bits);
            any |= bits << 1; // drops the sign bit: -0 is silence too
        }
        if (any != 0)
            return false;
    }
    return true;
}

// Whether any of count values reaches the level (a positive normal float) in magnitude; NaN
// counts as reaching it. Compares the magnitudes' bits, which a compiler turns into vector code.
inline bool anyReaches(const float* values, std::size_t count, float level) noexcept
{
    std::uint32_t levelBits = 0;
    std::memcpy(&levelBits, &level, sizeof levelBits);
    std::uint32_t reached = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, values + i, sizeof bits);
        reached |= (bits & 0x7fffffffu) >= levelBits ? 1u : 0u;
    }
    return reached != 0;
}

} // namespace nolk::audio::kvist::dsp
