#include "audio/engine/ResampledAddWithPeak.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio
{

namespace
{
// Frames [from, to) of the run, one at a time; peaks[j] is raised by output j's |s|.
void addResampledFramesOneByOne(const ResampledRun& run, const ResampledOutputs& outputs, int from, int to,
                                std::array<float, 2>& peaks) noexcept
{
    const int sources = run.sourceCount == 2 && outputs.count == 2 ? 2 : 1;
    for (int i = from; i < to; ++i)
    {
        const std::uint64_t phase = resampledPhase(run.origin, run.step, run.firstFrame + static_cast<std::uint64_t>(i));
        const int k = resampledIndex(phase);
        const float fraction = resampledFraction(phase);
        std::array<float, 2> values {};
        for (int source = 0; source < sources; ++source)
        {
            const auto& reading = run.sources[static_cast<std::size_t>(source)];
            values[static_cast<std::size_t>(source)] =
                resampledInterpolation(resampledTapAt(reading, run.tap, run.tapScale, run.reverse, k),
                                       resampledTapAt(reading, run.tap, run.tapScale, run.reverse, k + 1), fraction);
        }
        for (int output = 0; output < outputs.count; ++output)
        {
            const auto j = static_cast<std::size_t>(output);
            const float value = values[sources == 2 ? j : 0];
            outputs.destinations[j][i] += value * outputs.gains[j];
            if (outputs.measurePeaks)
                peaks[j] = std::max(peaks[j], std::abs(value));
        }
    }
}

// The run through a wide loop: `wide(from, count)` takes whole groups of frames from an anchor
// on (up to where its windows would leave the readable frames); the frames before the first
// anchor and those it leaves go one at a time.
template <typename Wide>
void addResampledFromAnchors(const ResampledRun& run, const ResampledOutputs& outputs, Wide&& wide,
                             std::array<float, 2>& peaks) noexcept
{
    const auto intoGroup = static_cast<int>(run.firstFrame % resampledAnchorFrames);
    const int head = std::min(run.frames, intoGroup == 0 ? 0 : static_cast<int>(resampledAnchorFrames) - intoGroup);
    addResampledFramesOneByOne(run, outputs, 0, head, peaks);
    const int groups = (run.frames - head) / static_cast<int>(resampledAnchorFrames);
    const int done = groups > 0 ? wide(head, groups * static_cast<int>(resampledAnchorFrames)) : 0;
    addResampledFramesOneByOne(run, outputs, head + done, run.frames, peaks);
}

// The run's shape as template arguments, so the wide loops carry no branch on it.
template <ResampledTap tapKind, bool reversed, int sourceCount, int outputCount, bool peaks>
struct ResampleShape
{
    static constexpr ResampledTap tap = tapKind;
    static constexpr bool reverse = reversed;
    static constexpr int sources = sourceCount;
    static constexpr int outputs = outputCount;
    static constexpr bool measuresPeaks = peaks;
};

template <ResampledTap tap, bool reverse, int sources, bool peaks, typename Visit>
auto visitResampleOutputCount(int outputs, Visit&& visit)
{
    if constexpr (sources == 2)
        return visit(ResampleShape<tap, reverse, 2, 2, peaks> {});
    else if (outputs == 2)
        return visit(ResampleShape<tap, reverse, 1, 2, peaks> {});
    else
        return visit(ResampleShape<tap, reverse, 1, 1, peaks> {});
}

template <ResampledTap tap, bool reverse, bool peaks, typename Visit>
auto visitResampleSourceCount(const ResampledRun& run, const ResampledOutputs& outputs, Visit&& visit)
{
    if (run.sourceCount == 2 && outputs.count == 2)
        return visitResampleOutputCount<tap, reverse, 2, peaks>(2, visit);
    return visitResampleOutputCount<tap, reverse, 1, peaks>(outputs.count, visit);
}

template <ResampledTap tap, bool reverse, typename Visit>
auto visitResamplePeaks(const ResampledRun& run, const ResampledOutputs& outputs, Visit&& visit)
{
    if (outputs.measurePeaks)
        return visitResampleSourceCount<tap, reverse, true>(run, outputs, visit);
    return visitResampleSourceCount<tap, reverse, false>(run, outputs, visit);
}

template <ResampledTap tap, typename Visit>
auto visitResampleDirection(const ResampledRun& run, const ResampledOutputs& outputs, Visit&& visit)
{
    if (run.reverse)
        return visitResamplePeaks<tap, true>(run, outputs, visit);
    return visitResamplePeaks<tap, false>(run, outputs, visit);
}

template <typename Visit>
auto visitResampleShape(const ResampledRun& run, const ResampledOutputs& outputs, Visit&& visit)
{
    switch (run.tap)
    {
        case ResampledTap::scaled:
            return visitResampleDirection<ResampledTap::scaled>(run, outputs, visit);
        case ResampledTap::summed:
            return visitResampleDirection<ResampledTap::summed>(run, outputs, visit);
        case ResampledTap::plain:
        default:
            return visitResampleDirection<ResampledTap::plain>(run, outputs, visit);
    }
}

#if defined(__SSE2__)
// The phases of frames {0, 1} and {2, 3} of four, so that picking the odd (whole) and even
// (fraction) halves of both puts the frames in order.
constexpr int wholeHalves = _MM_SHUFFLE(3, 1, 3, 1);
constexpr int fractionHalves = _MM_SHUFFLE(2, 0, 2, 0);

inline __m128 resampledFractionsFourWide(__m128i fractionBits) noexcept
{
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractionBits, 8)), _mm_set1_ps(0x1p-24f));
}

// Frames [from, from + count) of the run, from an anchor on, four at a time: the phases,
// indices and fractions four-wide, the samples read one by one through the same tap as the
// frame-at-a-time loop. Returns the frames done (a multiple of four).
template <typename Shape>
int addResampledFourWide(const ResampledRun& run, const ResampledOutputs& outputs, int from, int count,
                         std::array<float, 2>& peaks) noexcept
{
    const auto step = static_cast<long long>(run.step.roundedUp());
    const __m128i lowSteps = _mm_set_epi64x(step, 0);
    const __m128i highSteps = _mm_set_epi64x(3 * step, 2 * step);
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 sourcePeaks[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    const __m128 gains[2] = { _mm_set1_ps(outputs.gains[0]), _mm_set1_ps(outputs.gains[1]) };

    int done = 0;
    for (; done + 4 <= count; done += 4)
    {
        const int i = from + done;
        // The group's first phase worked out in scalar registers, the others a step apart.
        const __m128i first = _mm_set1_epi64x(
            static_cast<long long>(resampledPhase(run.origin, run.step, run.firstFrame + static_cast<std::uint64_t>(i))));
        const __m128 low = _mm_castsi128_ps(_mm_add_epi64(first, lowSteps));
        const __m128 high = _mm_castsi128_ps(_mm_add_epi64(first, highSteps));
        const __m128i index = _mm_castps_si128(_mm_shuffle_ps(low, high, wholeHalves));
        const __m128 fraction = resampledFractionsFourWide(_mm_castps_si128(_mm_shuffle_ps(low, high, fractionHalves)));
        alignas(16) int k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), index);

        __m128 values[Shape::sources];
        for (int source = 0; source < Shape::sources; ++source)
        {
            const auto& reading = run.sources[static_cast<std::size_t>(source)];
            const auto tapAt = [&](int at) { return resampledTapAt(reading, Shape::tap, run.tapScale, Shape::reverse, at); };
            const __m128 current = _mm_setr_ps(tapAt(k[0]), tapAt(k[1]), tapAt(k[2]), tapAt(k[3]));
            const __m128 next = _mm_setr_ps(tapAt(k[0] + 1), tapAt(k[1] + 1), tapAt(k[2] + 1), tapAt(k[3] + 1));
            values[source] = _mm_add_ps(current, _mm_mul_ps(_mm_sub_ps(next, current), fraction));
            if constexpr (Shape::measuresPeaks)
                sourcePeaks[source] = _mm_max_ps(sourcePeaks[source], _mm_and_ps(values[source], magnitudeMask));
        }
        // Both outputs read before either is written, as in the eight-wide loop.
        __m128 sums[Shape::outputs];
        for (int output = 0; output < Shape::outputs; ++output)
            sums[output] = _mm_add_ps(_mm_loadu_ps(outputs.destinations[static_cast<std::size_t>(output)] + i),
                                      _mm_mul_ps(values[Shape::sources == 2 ? output : 0], gains[output]));
        for (int output = 0; output < Shape::outputs; ++output)
            _mm_storeu_ps(outputs.destinations[static_cast<std::size_t>(output)] + i, sums[output]);
    }
    for (int output = 0; output < Shape::outputs; ++output)
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, sourcePeaks[Shape::sources == 2 ? output : 0]);
        auto& peak = peaks[static_cast<std::size_t>(output)];
        peak = std::max({ peak, lanes[0], lanes[1], lanes[2], lanes[3] });
    }
    return done;
}

// How the eight-wide loop reads a source's two taps for eight frames.
enum class ResampleReads
{
    // A forward step within a seventh of a sample of one (44.1 kHz material on a 48 kHz device,
    // a semitone either way): frame d of eight reads index base + d or one short of it
    // (nearBelow, steps of at most one) or one past it (nearAbove), so each tap is a blend of
    // two windows of eight, without a permutation.
    nearBelow,
    nearAbove,
    // A step of at most one sample: eight frames lie within eight samples, and their next
    // neighbours within the eight after the first, so both taps are picked out of a window of
    // eight and the same window a sample on.
    oneWindow,
    // A step of at most two samples: four frames and their neighbours lie within eight
    // samples, so each half of the eight picks both taps out of a window of its own.
    twoWindows,
    // Larger steps gather their samples.
    gathered
};

// By the step the wide loops add from frame to frame, and the direction.
ResampleReads readsFor(ResampledStep step, bool reverse) noexcept
{
    constexpr std::uint64_t oneSample = std::uint64_t { 1 } << 32;
    // Seven steps from any start then move six to eight samples on, so no frame of a group
    // lies further than one sample from base + d.
    const std::uint64_t sevenSteps = 7 * step.roundedUp();
    if (! reverse && sevenSteps >= 6 * oneSample && sevenSteps <= 8 * oneSample)
        return step.roundedUp() <= oneSample ? ResampleReads::nearBelow : ResampleReads::nearAbove;
    if (step.roundedUp() <= oneSample)
        return ResampleReads::oneWindow;
    if (step.roundedUp() <= 2 * oneSample)
        return ResampleReads::twoWindows;
    return ResampleReads::gathered;
}

// Eight samples of a source from region index `base` on, through the tap; reversed runs read
// them from memory backwards, so the window's lane 7 - d holds index base + d.
template <typename Shape>
__attribute__((target("avx2"))) inline __m256 resampledWindow(const ResampledSource& source, float scale, int base) noexcept
{
    const int start = Shape::reverse ? -base - 7 : base;
    const __m256 samples = _mm256_loadu_ps(source.channel + start);
    if constexpr (Shape::tap == ResampledTap::scaled)
        return _mm256_mul_ps(samples, _mm256_set1_ps(scale));
    else if constexpr (Shape::tap == ResampledTap::summed)
        return _mm256_mul_ps(_mm256_add_ps(samples, _mm256_loadu_ps(source.addedChannel + start)), _mm256_set1_ps(0.5f));
    else
        return samples;
}

// A source's samples at region indices `index` (eight of them), through the tap.
template <typename Shape>
__attribute__((target("avx2"))) inline __m256 resampledGather(const ResampledSource& source, float scale,
                                                              __m256i index) noexcept
{
    const __m256i at = Shape::reverse ? _mm256_sub_epi32(_mm256_setzero_si256(), index) : index;
    const __m256 samples = _mm256_i32gather_ps(source.channel, at, 4);
    if constexpr (Shape::tap == ResampledTap::scaled)
        return _mm256_mul_ps(samples, _mm256_set1_ps(scale));
    else if constexpr (Shape::tap == ResampledTap::summed)
        return _mm256_mul_ps(_mm256_add_ps(samples, _mm256_i32gather_ps(source.addedChannel, at, 4)),
                             _mm256_set1_ps(0.5f));
    else
        return samples;
}

// Frames [from, from + count) of the run, from an anchor on, eight at a time, reading the taps
// as `reads` says; the windowed reads stop where a window would leave the readable frames.
// Returns the frames done (a multiple of eight).
template <typename Shape, ResampleReads reads>
__attribute__((target("avx2"))) int addResampledEightWide(const ResampledRun& run, const ResampledOutputs& outputs,
                                                          int from, int count, std::array<float, 2>& peaks) noexcept
{
    const std::uint64_t step = run.step.roundedUp();
    // Frame d of a group reads at the group's phase plus d steps, worked out in 32-bit lanes:
    // the fraction bits add the steps' low halves (wrapping), and the whole samples past the
    // group's first index are the steps' high halves plus the carry of that sum. The lanes
    // hold the low halves biased by 2^31, so that a signed comparison finds the carry.
    alignas(32) std::int32_t stepLows[8];
    alignas(32) std::int32_t stepHighs[8];
    for (int d = 0; d < 8; ++d)
    {
        const std::uint64_t steps = step * static_cast<std::uint64_t>(d);
        stepLows[d] = static_cast<std::int32_t>(static_cast<std::uint32_t>(steps));
        stepHighs[d] = static_cast<std::int32_t>(static_cast<std::uint32_t>(steps >> 32));
    }
    const __m256i lowSteps = _mm256_load_si256(reinterpret_cast<const __m256i*>(stepLows));
    const __m256i highSteps = _mm256_load_si256(reinterpret_cast<const __m256i*>(stepHighs));
    const __m256i signBit = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::min());
    const __m256 fractionUnit = _mm256_set1_ps(0x1p-24f);
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i seven = _mm256_set1_epi32(7);
    __m256 sourcePeaks[2] = { _mm256_setzero_ps(), _mm256_setzero_ps() };
    const __m256 gains[2] = { _mm256_set1_ps(outputs.gains[0]), _mm256_set1_ps(outputs.gains[1]) };
    // The windows read from the first frame's index (the fifth's for twoWindows) up to this far
    // on; nearBelow reads one sample before it too.
    constexpr int windowReach = reads == ResampleReads::nearAbove ? 10
                                : reads == ResampleReads::twoWindows ? 8
                                                                     : 9;
    static_assert((reads != ResampleReads::nearBelow && reads != ResampleReads::nearAbove) || ! Shape::reverse,
                  "the near reads go forward");
    // Which frames of a group read index base + d, not one sample off it.
    const __m256i frameOffsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Held here, so that the loop need not load them again after each store.
    const std::array<ResampledSource, 2> sources = run.sources;
    const std::array<float*, 2> destinations = outputs.destinations;

    // The anchors' phases in scalar registers, from one anchor to the next as resampledPhase
    // works them out: the origin plus whole steps, and the fraction's product split into its
    // carried samples and its remainder (rounded up when not 0).
    static_assert(resampledAnchorFrames == 8, "a group of eight frames starts at each anchor");
    const std::uint64_t firstAnchor = run.firstFrame + static_cast<std::uint64_t>(from);
    const std::uint64_t lowProduct = (firstAnchor & 0xffffffffu) * run.step.fraction;
    std::uint64_t carried =
        run.origin + firstAnchor * run.step.whole + (firstAnchor >> 32) * run.step.fraction + (lowProduct >> 32);
    std::uint64_t remainder = lowProduct & 0xffffffffu;
    const std::uint64_t anchorWholes = resampledAnchorFrames * run.step.whole;
    const std::uint64_t anchorFraction = resampledAnchorFrames * run.step.fraction;

    int done = 0;
    for (; done + 8 <= count; done += 8)
    {
        const int i = from + done;
        // The group's first phase, at an anchor; the others a step apart. The windows' first
        // indices come from it too: moving them out of the vectors would hold up the loads.
        const std::uint64_t phase = carried + (remainder != 0 ? 1 : 0);
        const std::uint64_t sum = remainder + anchorFraction;
        carried += anchorWholes + (sum >> 32);
        remainder = sum & 0xffffffffu;
        const int firstBase = resampledIndex(phase);
        const int secondBase = resampledIndex(phase + 4 * step);
        const int windowBase = reads == ResampleReads::twoWindows ? secondBase : firstBase;
        if (reads != ResampleReads::gathered && windowBase + windowReach > run.readableFrames)
            break;
        const __m256i biasedLow = _mm256_set1_epi32(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(phase) ^ std::uint32_t { 0x80000000u }));
        const __m256i biasedFractionBits = _mm256_add_epi32(biasedLow, lowSteps);
        // Past the first index by the high halves, and by one more where the low halves carried
        // (the sum came out below the group's own low half): a true comparison is -1.
        const __m256i pastFirst = _mm256_sub_epi32(highSteps, _mm256_cmpgt_epi32(biasedLow, biasedFractionBits));
        const __m256 fraction = _mm256_mul_ps(
            _mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_xor_si256(biasedFractionBits, signBit), 8)), fractionUnit);
        // Lane d of a window holds index base + d (lane 7 - d reversed): the first frame's
        // index for the one window, the first's and the fifth's for the halves of two.
        const __m256i offset =
            reads == ResampleReads::twoWindows ? _mm256_sub_epi32(pastFirst, _mm256_shuffle_epi32(pastFirst, 0)) : pastFirst;
        const __m256i currentLane = Shape::reverse ? _mm256_sub_epi32(seven, offset) : offset;
        const __m256i nextLane = reads != ResampleReads::twoWindows ? currentLane
                                 : Shape::reverse                   ? _mm256_sub_epi32(currentLane, one)
                                                                    : _mm256_add_epi32(offset, one);
        const __m256 onBase = _mm256_castsi256_ps(_mm256_cmpeq_epi32(pastFirst, frameOffsets));
        // The first samples have none before them: a group reading from index 0 permutes.
        const bool blends = reads == ResampleReads::nearAbove || (reads == ResampleReads::nearBelow && firstBase > 0);

        __m256 values[Shape::sources];
        for (int source = 0; source < Shape::sources; ++source)
        {
            const auto& reading = sources[static_cast<std::size_t>(source)];
            __m256 current;
            __m256 next;
            if (blends)
            {
                const __m256 at = resampledWindow<Shape>(reading, run.tapScale, firstBase);
                const __m256 after = resampledWindow<Shape>(reading, run.tapScale, firstBase + 1);
                if constexpr (reads == ResampleReads::nearBelow)
                {
                    const __m256 before = resampledWindow<Shape>(reading, run.tapScale, firstBase - 1);
                    current = _mm256_blendv_ps(before, at, onBase);
                    next = _mm256_blendv_ps(at, after, onBase);
                }
                else
                {
                    const __m256 afterNext = resampledWindow<Shape>(reading, run.tapScale, firstBase + 2);
                    current = _mm256_blendv_ps(after, at, onBase);
                    next = _mm256_blendv_ps(afterNext, after, onBase);
                }
            }
            else if constexpr (reads == ResampleReads::oneWindow || reads == ResampleReads::nearBelow)
            {
                current = _mm256_permutevar8x32_ps(resampledWindow<Shape>(reading, run.tapScale, firstBase), currentLane);
                next = _mm256_permutevar8x32_ps(resampledWindow<Shape>(reading, run.tapScale, firstBase + 1), nextLane);
            }
            else if constexpr (reads == ResampleReads::twoWindows)
            {
                const __m256 firstWindow = resampledWindow<Shape>(reading, run.tapScale, firstBase);
                const __m256 secondWindow = resampledWindow<Shape>(reading, run.tapScale, secondBase);
                current = _mm256_blend_ps(_mm256_permutevar8x32_ps(firstWindow, currentLane),
                                          _mm256_permutevar8x32_ps(secondWindow, currentLane), 0xf0);
                next = _mm256_blend_ps(_mm256_permutevar8x32_ps(firstWindow, nextLane),
                                       _mm256_permutevar8x32_ps(secondWindow, nextLane), 0xf0);
            }
            else
            {
                const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(firstBase), pastFirst);
                current = resampledGather<Shape>(reading, run.tapScale, index);
                next = resampledGather<Shape>(reading, run.tapScale, _mm256_add_epi32(index, one));
            }
            values[source] = _mm256_add_ps(current, _mm256_mul_ps(_mm256_sub_ps(next, current), fraction));
            if constexpr (Shape::measuresPeaks)
                sourcePeaks[source] = _mm256_max_ps(sourcePeaks[source], _mm256_and_ps(values[source], magnitudeMask));
        }
        // Both outputs are read before either is written: a bus's channels often lie a multiple
        // of 4 KiB apart, and a read just after a write to an address that alike waits for it.
        __m256 sums[Shape::outputs];
        for (int output = 0; output < Shape::outputs; ++output)
            sums[output] = _mm256_add_ps(_mm256_loadu_ps(destinations[static_cast<std::size_t>(output)] + i),
                                         _mm256_mul_ps(values[Shape::sources == 2 ? output : 0], gains[output]));
        for (int output = 0; output < Shape::outputs; ++output)
            _mm256_storeu_ps(destinations[static_cast<std::size_t>(output)] + i, sums[output]);
    }
    for (int output = 0; output < Shape::outputs; ++output)
    {
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, sourcePeaks[Shape::sources == 2 ? output : 0]);
        auto& peak = peaks[static_cast<std::size_t>(output)];
        for (const float lane : lanes)
            peak = std::max(peak, lane);
    }
    return done;
}

// Asked once as the program loads, so that the audio thread's first block only reads it.
const bool resampleRunsEightWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif
} // namespace

std::array<float, 2> addResampledReturningPeaksOneByOne(const ResampledRun& run, const ResampledOutputs& outputs) noexcept
{
    std::array<float, 2> peaks {};
    addResampledFramesOneByOne(run, outputs, 0, run.frames, peaks);
    return peaks;
}

std::array<float, 2> addResampledReturningPeaksFourWide(const ResampledRun& run, const ResampledOutputs& outputs) noexcept
{
    std::array<float, 2> peaks {};
#if defined(__SSE2__)
    const auto wide = [&](int from, int count) {
        return visitResampleShape(run, outputs, [&](auto shape) {
            return addResampledFourWide<decltype(shape)>(run, outputs, from, count, peaks);
        });
    };
    addResampledFromAnchors(run, outputs, wide, peaks);
#else
    addResampledFramesOneByOne(run, outputs, 0, run.frames, peaks);
#endif
    return peaks;
}

std::array<float, 2> addResampledReturningPeaks(const ResampledRun& run, const ResampledOutputs& outputs) noexcept
{
#if defined(__SSE2__)
    if (! resampleRunsEightWide)
        return addResampledReturningPeaksFourWide(run, outputs);
    std::array<float, 2> peaks {};
    const auto reads = readsFor(run.step, run.reverse);
    const auto wide = [&](int from, int count) {
        return visitResampleShape(run, outputs, [&](auto shape) {
            using Shape = decltype(shape);
            switch (reads)
            {
                case ResampleReads::nearBelow:
                    if constexpr (! Shape::reverse)
                        return addResampledEightWide<Shape, ResampleReads::nearBelow>(run, outputs, from, count, peaks);
                    [[fallthrough]];
                case ResampleReads::nearAbove:
                    if constexpr (! Shape::reverse)
                        return addResampledEightWide<Shape, ResampleReads::nearAbove>(run, outputs, from, count, peaks);
                    [[fallthrough]];
                case ResampleReads::oneWindow:
                    return addResampledEightWide<Shape, ResampleReads::oneWindow>(run, outputs, from, count, peaks);
                case ResampleReads::twoWindows:
                    return addResampledEightWide<Shape, ResampleReads::twoWindows>(run, outputs, from, count, peaks);
                case ResampleReads::gathered:
                default:
                    return addResampledEightWide<Shape, ResampleReads::gathered>(run, outputs, from, count, peaks);
            }
        });
    };
    addResampledFromAnchors(run, outputs, wide, peaks);
    return peaks;
#else
    return addResampledReturningPeaksFourWide(run, outputs);
#endif
}

} // namespace nolk::audio
