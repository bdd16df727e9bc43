/*
 * Finds, counts and replaces infinities and NaNs by looking at the exponent bits of each float.
 * With SSE2 the finite check and the copy take several samples at a time, and a scalar loop
 * handles the remainder, or the whole range without SSE2. Exact counting is left to a second pass
 * that runs only after something was found.
 */
#include "audio/effects/NonFiniteSamples.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nolk::audio
{

namespace
{
// An infinity or a NaN has every exponent bit set.
constexpr std::uint32_t exponentBits = 0x7f800000u;

// Sign and mantissa are ignored, so both infinities and every NaN match. The largest finite float,
// 0x7f7fffff, masks to 0x7f000000 and does not. Being an integer comparison, it also holds under
// compiler settings that assume floats are finite.
bool isNonFiniteSample(float sample) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    return (bits & exponentBits) == exponentBits;
}

int countNonFiniteSamples(const float* samples, int numSamples) noexcept
{
    int count = 0;
    for (int index = 0; index < numSamples; ++index)
        count += isNonFiniteSample(samples[index]) ? 1 : 0;
    return count;
}

#if defined(__SSE2__)
// All lanes set where the sample is an infinity or a NaN.
inline __m128i nonFiniteLanes(__m128 samples) noexcept
{
    const __m128i exponents = _mm_set1_epi32(static_cast<int>(exponentBits));
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(samples), exponents), exponents);
}
#endif
} // namespace

// With 15 samples, the first loop takes 8, the second 4 and the scalar loop the last 3. Results
// are gathered with OR and tested once at the end. An empty range counts as finite.
bool allSamplesFinite(const float* samples, int numSamples) noexcept
{
    int index = 0;
    std::uint32_t outside = 0;
#if defined(__SSE2__)
    // Two vectors a step: the loop is bound by its loads.
    __m128i lanes = _mm_setzero_si128();
    for (; index + 8 <= numSamples; index += 8)
        lanes = _mm_or_si128(lanes, _mm_or_si128(nonFiniteLanes(_mm_loadu_ps(samples + index)),
                                                 nonFiniteLanes(_mm_loadu_ps(samples + index + 4))));
    for (; index + 4 <= numSamples; index += 4)
        lanes = _mm_or_si128(lanes, nonFiniteLanes(_mm_loadu_ps(samples + index)));
    // Yields one bit for each of the 16 bytes, so any marked lane makes the value non-zero.
    outside = static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
#endif
    for (; index < numSamples; ++index)
        outside |= isNonFiniteSample(samples[index]) ? 1u : 0u;
    return outside == 0;
}

// Stops at the first channel with a non-finite sample; no channels at all gives true.
bool allSamplesFinite(const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        if (! allSamplesFinite(channels[channel], numSamples))
            return false;
    return true;
}

int replaceNonFiniteSamples(float* samples, int numSamples) noexcept
{
    // A block that is already finite is only read, never written.
    if (allSamplesFinite(samples, numSamples))
        return 0;
    int replaced = 0;
    for (int index = 0; index < numSamples; ++index)
        if (isNonFiniteSample(samples[index]))
        {
            samples[index] = 0.0f;
            ++replaced;
        }
    return replaced;
}

// The count reads the source again after the copy. If the ranges overlapped, samples already
// replaced would be missing from it.
int copyReplacingNonFiniteSamples(float* destination, const float* source, int numSamples) noexcept
{
    int index = 0;
    bool anyOutside = false;
#if defined(__SSE2__)
    __m128i lanes = _mm_setzero_si128();
    for (; index + 4 <= numSamples; index += 4)
    {
        const __m128 samples = _mm_loadu_ps(source + index);
        const __m128i outside = nonFiniteLanes(samples);
        lanes = _mm_or_si128(lanes, outside);
        // The mask has all bits set in a non-finite lane, so and-not clears that lane to +0 and
        // passes the others bit for bit.
        _mm_storeu_ps(destination + index, _mm_andnot_ps(_mm_castsi128_ps(outside), samples));
    }
    anyOutside = _mm_movemask_epi8(lanes) != 0;
#endif
    for (; index < numSamples; ++index)
    {
        const float sample = source[index];
        const bool outside = isNonFiniteSample(sample);
        anyOutside = anyOutside || outside;
        destination[index] = outside ? 0.0f : sample;
    }
    // Counted from the source only when there is something to count.
    return anyOutside ? countNonFiniteSamples(source, numSamples) : 0;
}

} // namespace nolk::audio
