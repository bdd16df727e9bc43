#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

// destination[i] += source[i] * gain over n samples, four at a time, returning the largest
// |source[i]|: one pass over the source where a mix and its meter would take two. The sums and products are
// rounded as a separate multiply-add pass rounds them, and the maximum of magnitudes is exact,
// so the results are bit for bit those of the two passes. A null destination only measures.
inline float addScaledReturningPeakFourWide(float* destination, const float* source, float gain, int n) noexcept
{
    int i = 0;
    float peak = 0.0f;
#if defined(__SSE2__)
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 gains = _mm_set1_ps(gain);
    __m128 peaks = _mm_setzero_ps();
    if (destination != nullptr)
        for (; i + 4 <= n; i += 4)
        {
            const __m128 x = _mm_loadu_ps(source + i);
            _mm_storeu_ps(destination + i, _mm_add_ps(_mm_loadu_ps(destination + i), _mm_mul_ps(x, gains)));
            peaks = _mm_max_ps(peaks, _mm_and_ps(x, magnitudeMask));
        }
    else
        for (; i + 4 <= n; i += 4)
            peaks = _mm_max_ps(peaks, _mm_and_ps(_mm_loadu_ps(source + i), magnitudeMask));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < n; ++i)
    {
        if (destination != nullptr)
            destination[i] += source[i] * gain;
        peak = std::max(peak, std::abs(source[i]));
    }
    return peak;
}

// The same, eight samples at a time where the processor offers it (the same results).
float addScaledReturningPeak(float* destination, const float* source, float gain, int n) noexcept;

} // namespace nolk::audio
