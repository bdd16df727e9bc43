#include "audio/engine/ScaledAddWithPeak.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace nolk::audio
{

#if defined(__SSE2__)
namespace
{
// The eight-wide vectors of processors that have them; the same products, sums and maxima.
__attribute__((target("avx"))) float addScaledReturningPeakEightWide(float* destination, const float* source, float gain,
                                                                      int n) noexcept
{
    int i = 0;
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 gains = _mm256_set1_ps(gain);
    __m256 peaks = _mm256_setzero_ps();
    if (destination != nullptr)
        for (; i + 8 <= n; i += 8)
        {
            const __m256 x = _mm256_loadu_ps(source + i);
            _mm256_storeu_ps(destination + i, _mm256_add_ps(_mm256_loadu_ps(destination + i), _mm256_mul_ps(x, gains)));
            peaks = _mm256_max_ps(peaks, _mm256_and_ps(x, magnitudeMask));
        }
    else
        for (; i + 8 <= n; i += 8)
            peaks = _mm256_max_ps(peaks, _mm256_and_ps(_mm256_loadu_ps(source + i), magnitudeMask));
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peaks);
    float peak = 0.0f;
    for (const float lane : lanes)
        peak = std::max(peak, lane);
    // The last few samples four at a time and one by one.
    return std::max(peak, addScaledReturningPeakFourWide(destination != nullptr ? destination + i : nullptr, source + i, gain, n - i));
}
} // namespace
#endif

#if defined(__SSE2__)
namespace
{
// Asked once as the program loads, so that the audio thread's first block only reads it.
const bool scaledAddRunsEightWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
} // namespace
#endif

float addScaledReturningPeak(float* destination, const float* source, float gain, int n) noexcept
{
#if defined(__SSE2__)
    if (scaledAddRunsEightWide)
        return addScaledReturningPeakEightWide(destination, source, gain, n);
#endif
    return addScaledReturningPeakFourWide(destination, source, gain, n);
}

} // namespace nolk::audio
