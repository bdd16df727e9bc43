/*
 * Runs the recursion of the comb bank and the all-passes over one stretch, in scalar, four-wide
 * and eight-wide forms. The entry points pick a form; the vector loops take whole groups of
 * samples and return how many they did, and a scalar loop finishes from that index. The combs'
 * damped values travel between the two through `last`, so a vector loop has to store them before
 * the scalar loop starts. The all-passes carry nothing from one sample to the next outside their
 * cells.
 */
#include "audio/effects/kvist/KvistReverbKernels.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace nolk::audio::kvist
{

namespace
{
// The old cell is the output, so it has to be read before the new value goes in. With cell 1, last
// 0.5, in 0.25, damp 0.2, undamped 0.8 and gain 0.5, last becomes 0.8 + 0.1 = 0.9, the cell
// becomes 0.25 + 0.45 = 0.7 and 1 is returned.
inline float stepOneComb(float& cell, float& last, float in, float damp, float undamped, float gain) noexcept
{
    const float output = cell;
    last = output * undamped + last * damp;
    cell = in + last * gain;
    return output;
}

// The samples from `from` on, one at a time.
void runCombSamples(const CombStretch& channel, const float* in, int from, int count,
                    const CombCoefficients& coefficients) noexcept
{
    // Does nothing when `from` has already reached `count`, which is the case after a vector loop
    // whose count was a multiple of four.
    for (int i = from; i < count; ++i)
    {
        const float d = coefficients.dampings != nullptr ? coefficients.dampings[i] : coefficients.damp;
        // The test is on `dampings` here too, so a caller that sets `dampings` must also set
        // `feedbacks`.
        const float g = coefficients.dampings != nullptr ? coefficients.feedbacks[i] : coefficients.gain;
        const float u = 1.0f - d;
        float sum = 0.0f;
        for (int k = 0; k < CombStretch::combs; ++k)
            sum += stepOneComb(channel.cells[k][i], channel.last[k], in[i], d, u, g);
        channel.out[i] = sum;
    }
}

#if defined(__SSE2__)
// Each comb's feedback is a chain of dependent steps. Four samples of four combs are loaded as
// rows and turned into columns (one sample of each comb), so that one vector step advances
// four chains; the written columns are turned back into rows and stored. Returns the samples done.
template <bool ramping>
int runCombQuads(const CombStretch& channel, const float* in, int count, const CombCoefficients& c) noexcept
{
    float* const* cells = channel.cells;
    // Combs 0 to 3 live in the low vectors and combs 4 to 7 in the high ones, in the same order as
    // in `channel.last`.
    __m128 lastLow = _mm_loadu_ps(channel.last);
    __m128 lastHigh = _mm_loadu_ps(channel.last + 4);
    const __m128 steadyDamp = _mm_set1_ps(c.damp);
    const __m128 steadyUndamped = _mm_set1_ps(1.0f - c.damp);
    const __m128 steadyGain = _mm_set1_ps(c.gain);
    int i = 0;
    // A count of 10 runs at i = 0 and 4 and returns 8, leaving two samples; a count below 4
    // returns 0 and stores `last` back as it was.
    for (; i + 4 <= count; i += 4)
    {
        // Loading four samples ahead gives what a scalar loop would read, because within a stretch
        // a comb's cell is read once, before its own write. The loads are unaligned since a
        // stretch may begin at any index of a line.
        __m128 low0 = _mm_loadu_ps(cells[0] + i), low1 = _mm_loadu_ps(cells[1] + i);
        __m128 low2 = _mm_loadu_ps(cells[2] + i), low3 = _mm_loadu_ps(cells[3] + i);
        __m128 high0 = _mm_loadu_ps(cells[4] + i), high1 = _mm_loadu_ps(cells[5] + i);
        __m128 high2 = _mm_loadu_ps(cells[6] + i), high3 = _mm_loadu_ps(cells[7] + i);
        // Float addition is not associative, so the sum is chained in comb order rather than in
        // pairs. The zero start matters too: eight outputs of −0 then sum to +0, as in the scalar
        // loop.
        __m128 sum = _mm_add_ps(_mm_setzero_ps(), low0);
        sum = _mm_add_ps(sum, low1);
        sum = _mm_add_ps(sum, low2);
        sum = _mm_add_ps(sum, low3);
        sum = _mm_add_ps(sum, high0);
        sum = _mm_add_ps(sum, high1);
        sum = _mm_add_ps(sum, high2);
        // Four outputs are stored before the steps below read the same four inputs, so `out` must
        // not overlap `in`.
        _mm_storeu_ps(channel.out + i, _mm_add_ps(sum, high3));

        // Until here low0 holds four samples of comb 0; afterwards it holds sample i of combs 0 to
        // 3, low1 holds sample i + 1 of them, and so on.
        _MM_TRANSPOSE4_PS(low0, low1, low2, low3);
        _MM_TRANSPOSE4_PS(high0, high1, high2, high3);
        const auto step = [&](int j, __m128& low, __m128& high) {
            __m128 d = steadyDamp, u = steadyUndamped, g = steadyGain;
            // Decided at compile time, so the steady version never touches the null `dampings`
            // pointer.
            if constexpr (ramping)
            {
                d = _mm_set1_ps(c.dampings[i + j]);
                u = _mm_set1_ps(1.0f - c.dampings[i + j]);
                g = _mm_set1_ps(c.feedbacks[i + j]);
            }
            const __m128 input = _mm_set1_ps(in[i + j]);
            // Takes the old cell values from `low` and `high`, which the two lines after these
            // overwrite with the new ones.
            lastLow = _mm_add_ps(_mm_mul_ps(low, u), _mm_mul_ps(lastLow, d));
            lastHigh = _mm_add_ps(_mm_mul_ps(high, u), _mm_mul_ps(lastHigh, d));
            low = _mm_add_ps(input, _mm_mul_ps(lastLow, g));
            high = _mm_add_ps(input, _mm_mul_ps(lastHigh, g));
        };
        // The four steps must run in sample order, since each one continues from the `lastLow` and
        // `lastHigh` the one before it left.
        step(0, low0, high0);
        step(1, low1, high1);
        step(2, low2, high2);
        step(3, low3, high3);
        // A transpose undoes itself, so the same macro brings the new cells back to one row per
        // comb.
        _MM_TRANSPOSE4_PS(low0, low1, low2, low3);
        _MM_TRANSPOSE4_PS(high0, high1, high2, high3);

        _mm_storeu_ps(cells[0] + i, low0);
        _mm_storeu_ps(cells[1] + i, low1);
        _mm_storeu_ps(cells[2] + i, low2);
        _mm_storeu_ps(cells[3] + i, low3);
        _mm_storeu_ps(cells[4] + i, high0);
        _mm_storeu_ps(cells[5] + i, high1);
        _mm_storeu_ps(cells[6] + i, high2);
        _mm_storeu_ps(cells[7] + i, high3);
    }
    // The scalar loop picks up the remaining samples from these values.
    _mm_storeu_ps(channel.last, lastLow);
    _mm_storeu_ps(channel.last + 4, lastHigh);
    return i;
}

// The four-by-four turn of rows into columns, in each 128-bit half of eight-wide vectors.
__attribute__((target("avx"))) inline void transposeHalves(__m256& r0, __m256& r1, __m256& r2, __m256& r3) noexcept
{
    // With rows a, b, c and d, t0 is a0 b0 a1 b1 and t1 is c0 d0 c1 d1, so the first shuffle gives
    // a0 b0 c0 d0. The unpacks and shuffles stay within their 128-bit halves, which keeps the two
    // channels from mixing.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

__attribute__((target("avx"))) inline __m256 loadHalves(const float* low, const float* high) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

__attribute__((target("avx"))) inline void storeHalves(float* low, float* high, __m256 values) noexcept
{
    _mm_storeu_ps(low, _mm256_castps256_ps128(values));
    _mm_storeu_ps(high, _mm256_extractf128_ps(values, 1));
}

// One step of every comb of both channels for one sample, on columns.
struct CombPairStep
{
    __m256 damp, undamped, gain;
};

// The vector form of `stepOneComb` for sixteen combs. Multiplies and adds stay separate
// instructions, as a fused one would round once instead of twice and change the last bits.
__attribute__((target("avx"))) inline void stepCombColumns(const CombPairStep& step, float in, __m256& lastLow,
                                                           __m256& lastHigh, __m256& low, __m256& high) noexcept
{
    const __m256 input = _mm256_set1_ps(in);
    lastLow = _mm256_add_ps(_mm256_mul_ps(low, step.undamped), _mm256_mul_ps(lastLow, step.damp));
    lastHigh = _mm256_add_ps(_mm256_mul_ps(high, step.undamped), _mm256_mul_ps(lastHigh, step.damp));
    low = _mm256_add_ps(input, _mm256_mul_ps(lastLow, step.gain));
    high = _mm256_add_ps(input, _mm256_mul_ps(lastHigh, step.gain));
}

// The undamped share is subtracted in scalar before it is spread over the lanes, the same rounding
// as in the scalar loop.
template <bool ramping>
__attribute__((target("avx"))) inline CombPairStep combPairStepAt(const CombCoefficients& c, const CombPairStep& steady,
                                                                  int i) noexcept
{
    if constexpr (ramping)
        return { _mm256_set1_ps(c.dampings[i]), _mm256_set1_ps(1.0f - c.dampings[i]), _mm256_set1_ps(c.feedbacks[i]) };
    else
        return steady;
}

// runCombQuads of two channels at once, the left channel in the low half of every vector and
// the right in the high half: the same operations, half the instructions.
template <bool ramping>
__attribute__((target("avx"))) int runCombQuadPairs(const CombStretch& left, const CombStretch& right, const float* in,
                                                    int count, const CombCoefficients& c) noexcept
{
    float* const* l = left.cells;
    float* const* r = right.cells;
    // Lanes 0 to 3 are the left channel's combs 0 to 3 and lanes 4 to 7 the right channel's;
    // `lastHigh` holds combs 4 to 7 in the same way.
    __m256 lastLow = loadHalves(left.last, right.last);
    __m256 lastHigh = loadHalves(left.last + 4, right.last + 4);
    const CombPairStep steady { _mm256_set1_ps(c.damp), _mm256_set1_ps(1.0f - c.damp), _mm256_set1_ps(c.gain) };
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m256 low0 = loadHalves(l[0] + i, r[0] + i), low1 = loadHalves(l[1] + i, r[1] + i);
        __m256 low2 = loadHalves(l[2] + i, r[2] + i), low3 = loadHalves(l[3] + i, r[3] + i);
        __m256 high0 = loadHalves(l[4] + i, r[4] + i), high1 = loadHalves(l[5] + i, r[5] + i);
        __m256 high2 = loadHalves(l[6] + i, r[6] + i), high3 = loadHalves(l[7] + i, r[7] + i);
        __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), low0);
        sum = _mm256_add_ps(sum, low1);
        sum = _mm256_add_ps(sum, low2);
        sum = _mm256_add_ps(sum, low3);
        sum = _mm256_add_ps(sum, high0);
        sum = _mm256_add_ps(sum, high1);
        sum = _mm256_add_ps(sum, high2);
        // Both channels' outputs are written before the inputs of these four samples are read, so
        // neither `out` may overlap `in`.
        storeHalves(left.out + i, right.out + i, _mm256_add_ps(sum, high3));

        transposeHalves(low0, low1, low2, low3);
        transposeHalves(high0, high1, high2, high3);
        // In sample order, because the damped values pass from one call to the next.
        stepCombColumns(combPairStepAt<ramping>(c, steady, i), in[i], lastLow, lastHigh, low0, high0);
        stepCombColumns(combPairStepAt<ramping>(c, steady, i + 1), in[i + 1], lastLow, lastHigh, low1, high1);
        stepCombColumns(combPairStepAt<ramping>(c, steady, i + 2), in[i + 2], lastLow, lastHigh, low2, high2);
        stepCombColumns(combPairStepAt<ramping>(c, steady, i + 3), in[i + 3], lastLow, lastHigh, low3, high3);
        transposeHalves(low0, low1, low2, low3);
        transposeHalves(high0, high1, high2, high3);

        storeHalves(l[0] + i, r[0] + i, low0);
        storeHalves(l[1] + i, r[1] + i, low1);
        storeHalves(l[2] + i, r[2] + i, low2);
        storeHalves(l[3] + i, r[3] + i, low3);
        storeHalves(l[4] + i, r[4] + i, high0);
        storeHalves(l[5] + i, r[5] + i, high1);
        storeHalves(l[6] + i, r[6] + i, high2);
        storeHalves(l[7] + i, r[7] + i, high3);
    }
    // Both channels' damped values go back before the caller finishes their tails one channel at a
    // time.
    storeHalves(left.last, right.last, lastLow);
    storeHalves(left.last + 4, right.last + 4, lastHigh);
    return i;
}

// Whether the processor and the system run eight-wide vectors: asked once as the program loads,
// so that the audio thread's first block only reads it.
const bool combsRunEightWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

// Loads both vectors before storing either, as the cells and the wet signal are each updated in
// place from the old values of both. With buffered 1 and in 0.2, the cell becomes 0.7 and the wet
// sample 0.8.
__attribute__((target("avx"))) int runAllPassEights(float* cells, float* wet, int count) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 buffered = _mm256_loadu_ps(cells + i);
        const __m256 in = _mm256_loadu_ps(wet + i);
        _mm256_storeu_ps(cells + i, _mm256_add_ps(in, _mm256_mul_ps(buffered, half)));
        _mm256_storeu_ps(wet + i, _mm256_sub_ps(buffered, in));
    }
    return i;
}
#endif
} // namespace

void runAllPassStretch(float* cells, float* wet, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    if (combsRunEightWide)
        i = runAllPassEights(cells, wet, count);
#endif
    // Takes what the eights left: a count of 23 goes as 16 samples in eights, 4 in a four and 3
    // singly. Without eight-wide vectors i is still 0 and the whole stretch is done here.
    runAllPassStretchFourWide(cells + i, wet + i, count - i);
}

void runAllPassStretchFourWide(float* cells, float* wet, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 buffered = _mm_loadu_ps(cells + i);
        const __m128 in = _mm_loadu_ps(wet + i);
        _mm_storeu_ps(cells + i, _mm_add_ps(in, _mm_mul_ps(buffered, half)));
        _mm_storeu_ps(wet + i, _mm_sub_ps(buffered, in));
    }
#endif
    // The last three samples at most after the vector loop, or the whole stretch where SSE2 is not
    // compiled in.
    for (; i < count; ++i)
    {
        const float buffered = cells[i];
        const float in = wet[i];
        cells[i] = in + buffered * 0.5f;
        wet[i] = buffered - in;
    }
}

// A null `dampings` chooses the steady version, whose coefficients are spread over the lanes once
// instead of per sample.
void runCombStretch(const CombStretch& channel, const float* in, int count, const CombCoefficients& coefficients) noexcept
{
    int done = 0;
#if defined(__SSE2__)
    done = coefficients.dampings != nullptr ? runCombQuads<true>(channel, in, count, coefficients)
                                            : runCombQuads<false>(channel, in, count, coefficients);
#endif
    runCombSamples(channel, in, done, count, coefficients);
}

void runCombStretchPair(const CombStretch& left, const CombStretch& right, const float* in, int count,
                        const CombCoefficients& coefficients) noexcept
{
#if defined(__SSE2__)
    if (combsRunEightWide)
    {
        const int done = coefficients.dampings != nullptr
                             ? runCombQuadPairs<true>(left, right, in, count, coefficients)
                             : runCombQuadPairs<false>(left, right, in, count, coefficients);
        // `done` is the same for both channels, so each tail starts at the same input sample, from
        // the damped values the pair loop stored.
        runCombSamples(left, in, done, count, coefficients);
        runCombSamples(right, in, done, count, coefficients);
        return;
    }
#endif
    runCombStretchPairFourWide(left, right, in, count, coefficients);
}

void runCombStretchPairFourWide(const CombStretch& left, const CombStretch& right, const float* in, int count,
                                const CombCoefficients& coefficients) noexcept
{
    // The channels share just the input and the coefficients, so running one after the other gives
    // the same values as side by side, provided the left output does not overwrite `in`.
    runCombStretch(left, in, count, coefficients);
    runCombStretch(right, in, count, coefficients);
}

} // namespace nolk::audio::kvist
