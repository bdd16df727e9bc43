/*
 * Works out a target gain for each sample from its magnitude: the makeup gain up to the threshold,
 * and above it a straight line in the logarithmic domain, times the makeup. targetsOf gives whole
 * groups of sixteen to the eight-wide path where the processor has it and the rest to
 * targetsOfFourWide, which finishes with targetOf one sample at a time. Both vector paths spell
 * out the same steps, so a change to the curve belongs in each of them and in targetOf, or a
 * sample's gain would depend on its place in the block.
 */
#include "audio/effects/kvist/KvistDynamicsCurve.h"

namespace nolk::audio::kvist
{

namespace
{
#if defined(__SSE2__)
// Whether the processor and the system run eight-wide vectors with their integer operations:
// asked once as the program loads, so that the audio thread's first block only reads it.
const bool dynamicsTargetsRunEightWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// Sixteen at a time, two vectors side by side; returns the samples done.
__attribute__((target("avx2"))) int dynamicsTargetsEightAtATime(const DynamicsCurve& curve, const float* samples,
                                                                 float* targets, int count) noexcept
{
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 thresholds = _mm256_set1_ps(curve.threshold), makeups = _mm256_set1_ps(curve.makeup);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256 magnitude[2] = { _mm256_and_ps(_mm256_loadu_ps(samples + i), magnitudeMask),
                                      _mm256_and_ps(_mm256_loadu_ps(samples + i + 8), magnitudeMask) };
        const __m256 over[2] = { _mm256_cmp_ps(magnitude[0], thresholds, _CMP_GT_OQ),
                                 _mm256_cmp_ps(magnitude[1], thresholds, _CMP_GT_OQ) };
        // The comparison is false for NaN, so a NaN sample counts as not over and gets the makeup
        // gain.
        if ((_mm256_movemask_ps(over[0]) | _mm256_movemask_ps(over[1])) == 0)
        {
            std::fill(targets + i, targets + i + 16, curve.makeup);
            continue;
        }
        for (int k = 0; k < 2; ++k)
        {
            // Zero and subnormal magnitudes come out of the logarithm near -127 and are raised to
            // silenceLog2; an infinite one counts as 128.
            const __m256 levelLog2 = _mm256_max_ps(dsp::fastLog2Eight(magnitude[k]), _mm256_set1_ps(curve.silenceLog2));
            // With a slope of -0.75, a level 2 above thresholdLog2 gives -1.5, a gain of 0.354
            // before the makeup.
            const __m256 gainLog2 = _mm256_mul_ps(_mm256_sub_ps(levelLog2, _mm256_set1_ps(curve.thresholdLog2)),
                                                  _mm256_set1_ps(curve.slope));
            // At or below quietestLog2 the mask turns the target into exactly 0 instead of a tiny
            // gain.
            const __m256 audible = _mm256_cmp_ps(gainLog2, _mm256_set1_ps(curve.quietestLog2), _CMP_GT_OQ);
            const __m256 target = _mm256_and_ps(audible, _mm256_mul_ps(dsp::fastExp2Eight(gainLog2), makeups));
            // The curve was worked out for all eight lanes; those not over the threshold drop it
            // here and take the makeup.
            _mm256_storeu_ps(targets + i + 8 * k,
                             _mm256_or_ps(_mm256_and_ps(over[k], target), _mm256_andnot_ps(over[k], makeups)));
        }
    }
    return i;
}
#endif
} // namespace

void DynamicsCurve::targetsOf(const float* samples, float* targets, int count) const noexcept
{
    int i = 0;
#if defined(__SSE2__)
    // Running the eight-wide code on a processor without it would stop the program with an illegal
    // instruction.
    if (dynamicsTargetsRunEightWide)
        i = dynamicsTargetsEightAtATime(*this, samples, targets, count);
#endif
    // Of 40 samples the eight-wide path does 32; the 8 left are too few for a group of sixteen and
    // go to targetOf.
    targetsOfFourWide(samples + i, targets + i, count - i);
}

void DynamicsCurve::targetsOfFourWide(const float* samples, float* targets, int count) const noexcept
{
    int i = 0;
#if defined(__SSE2__)
    constexpr int lanes = 4;
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 * lanes <= count; i += 4 * lanes)
    {
        __m128 magnitude[lanes], curved[lanes];
        int anyOver = 0;
        for (int k = 0; k < lanes; ++k)
        {
            // The logarithm and the power overwrite curved in place, so magnitude keeps the levels
            // for the threshold test at the end.
            curved[k] = magnitude[k] = _mm_and_ps(_mm_loadu_ps(samples + i + 4 * k), magnitudeMask);
            anyOver |= _mm_movemask_ps(_mm_cmpgt_ps(magnitude[k], _mm_set1_ps(threshold)));
        }
        if (anyOver == 0)
        {
            std::fill(targets + i, targets + i + 4 * lanes, makeup);
            continue;
        }
        dsp::fastLog2Lanes(curved);
        for (int k = 0; k < lanes; ++k)
        {
            const __m128 levelLog2 = _mm_max_ps(curved[k], _mm_set1_ps(silenceLog2));
            curved[k] = _mm_mul_ps(_mm_sub_ps(levelLog2, _mm_set1_ps(thresholdLog2)), _mm_set1_ps(slope));
        }
        // Has to be taken while curved still holds logarithms; fastExp2Lanes replaces them with
        // linear gains.
        __m128 audible[lanes];
        for (int k = 0; k < lanes; ++k)
            audible[k] = _mm_cmpgt_ps(curved[k], _mm_set1_ps(quietestLog2));
        dsp::fastExp2Lanes(curved);
        for (int k = 0; k < lanes; ++k)
        {
            const __m128 makeups = _mm_set1_ps(makeup);
            const __m128 over = _mm_cmpgt_ps(magnitude[k], _mm_set1_ps(threshold));
            const __m128 target = _mm_and_ps(audible[k], _mm_mul_ps(curved[k], makeups));
            _mm_storeu_ps(targets + i + 4 * k, _mm_or_ps(_mm_and_ps(over, target), _mm_andnot_ps(over, makeups)));
        }
    }
#endif
    // Takes the last samples short of a group of sixteen, or the whole block in a build without
    // SSE2.
    for (; i < count; ++i)
        targets[i] = targetOf(samples[i]);
}

} // namespace nolk::audio::kvist
