/*
 * Adds reverberation to one or two channels in place. The input is scaled and, in stereo, summed,
 * then run through each channel's combs in parallel and its all-passes in series, and the result
 * is mixed with the dry signal. All delay lines lie in one buffer that setSampleRate lays out;
 * until then the process calls leave the samples as they are. setParameters sets targets that the
 * ramps approach as samples are run, and after a block noteInput decides whether the tail has
 * ended.
 */
#include "audio/effects/kvist/KvistReverb.h"

#include "audio/effects/NonFiniteSamples.h"
#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistReverbKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nolk::audio::kvist
{

namespace
{
constexpr std::array<int, KvistReverb::combCount> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, KvistReverb::allPassCount> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;          // extra samples of the second channel's lines at 44.1 kHz
constexpr int tuningRate = 44100;
constexpr double rampSeconds = 0.01;
constexpr float inputGain = 0.015f;
constexpr float wetScale = 3.0f;
constexpr float dryScale = 2.0f;
constexpr float roomScale = 0.28f;
constexpr float roomOffset = 0.7f;
constexpr float dampingScale = 0.4f;
constexpr int pieceLength = 256;          // samples per piece: the scratch arrays live on the stack

// The product is 64-bit so that a high rate can't overflow it, and the quotient is truncated: 1116
// at 48000 Hz gives 1214. The minimum of 1 matters, since a line of size 0 would make every
// stretch 0 long and the loops over the lines would never end.
int lineLength(int rate, int tuning) noexcept
{
    return std::max(1, static_cast<int>((static_cast<std::int64_t>(rate) * tuning) / tuningRate));
}
} // namespace

void KvistReverb::Ramp::setTarget(float value, std::int32_t steps) noexcept
{
    // Setting the same target again leaves a running ramp alone, so repeated setParameters calls
    // with equal values don't start the glide over.
    if (value == target)
        return;
    if (steps <= 0)
    {
        jumpTo(value);
        return;
    }
    target = value;
    countdown = steps;
    // Measured from the current value, not the old target, so a change in mid-ramp makes no jump:
    // at 0.5 on the way to 1, a new target of 0 over 441 steps gives -0.5 / 441 a step.
    step = (target - current) / static_cast<float>(countdown);
}

float KvistReverb::Ramp::next() noexcept
{
    if (countdown <= 0)
        return target;
    --countdown;
    // The last step takes the target itself, so rounding in the added steps leaves no residue.
    current = countdown > 0 ? current + step : target;
    return current;
}

// Lays out the lines for a rate: one pass adds up their lengths, a second hands out consecutive
// parts of the buffer. Both must use the same lengths, or a line would reach past the end. The
// lines hold pointers into the buffer, so they are placed after assign, which may move it.
void KvistReverb::setSampleRate(double sampleRate)
{
    const int rate = static_cast<int>(sampleRate);
    std::size_t total = 0;
    for (int side = 0; side < 2; ++side)
    {
        for (const int tuning : combTunings)
            total += static_cast<std::size_t>(lineLength(rate, tuning + side * stereoSpread));
        for (const int tuning : allPassTunings)
            total += static_cast<std::size_t>(lineLength(rate, tuning + side * stereoSpread));
    }
    memory.assign(total, 0.0f);

    float* next = memory.data();
    const auto place = [&next](Line& line, int size) {
        line = { next, size, 0 };
        next += size;
    };
    for (int side = 0; side < 2; ++side)
    {
        auto& channel = channels[static_cast<std::size_t>(side)];
        for (std::size_t j = 0; j < combTunings.size(); ++j)
            place(channel.combs[j], lineLength(rate, combTunings[j] + side * stereoSpread));
        for (std::size_t j = 0; j < allPassTunings.size(); ++j)
            place(channel.allPasses[j], lineLength(rate, allPassTunings[j] + side * stereoSpread));
    }

    rampSteps = static_cast<std::int32_t>(std::floor(rampSeconds * sampleRate));
    // A ramp still running was counted in the old rate's steps, so it ends at its target at once.
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->jumpTo(ramp->target);
    reset();
}

// Nothing is clamped here. Width splits the wet gain between a channel's own side and the other:
// with wet at 1, width 1 gives 1 and 0, width 0.5 gives 0.75 and 0.25, and width 0 gives 0.5 each.
// A room size from 0 to 1 puts the feedback between 0.7 and 0.98, below 1.
void KvistReverb::setParameters(const Parameters& parameters) noexcept
{
    const float wet = parameters.wetLevel * wetScale;
    dryGain.setTarget(parameters.dryLevel * dryScale, rampSteps);
    wetGain1.setTarget(0.5f * wet * (1.0f + parameters.width), rampSteps);
    wetGain2.setTarget(0.5f * wet * (1.0f - parameters.width), rampSteps);
    damping.setTarget(parameters.damping * dampingScale, rampSteps);
    feedback.setTarget(parameters.roomSize * roomScale + roomOffset, rampSteps);
}

// The lines keep their indices, as the position makes no difference in an all-zero line, and the
// ramps are left as they are.
void KvistReverb::reset() noexcept
{
    std::fill(memory.begin(), memory.end(), 0.0f);
    for (auto& channel : channels)
        channel.combLast.fill(0.0f);
    rungOut = true;
}

bool KvistReverb::isRamping() const noexcept
{
    return damping.countdown > 0 || feedback.countdown > 0 || dryGain.countdown > 0 || wetGain1.countdown > 0
           || wetGain2.countdown > 0;
}

// Runs a piece through the combs of one or two channels. A null dampingValues means steady
// coefficients, taken from the ramps' targets; feedbackValues is read only when dampingValues is
// given, so callers may pass it unfilled otherwise.
void KvistReverb::runCombs(Channel* const* pair, int channelCount, const float* input, float* const* wet,
                           int numSamples, const float* dampingValues, const float* feedbackValues) noexcept
{
    static_assert(CombStretch::combs == combCount, "the kernels run every comb of a channel");
    // The combs go in stretches that end where the first of their lines wraps.
    for (int done = 0; done < numSamples;)
    {
        int stretch = numSamples - done;
        float* cells[2][combCount];
        CombStretch stretches[2] {};
        for (int side = 0; side < channelCount; ++side)
        {
            Channel& channel = *pair[side];
            for (std::size_t k = 0; k < channel.combs.size(); ++k)
            {
                const auto& line = channel.combs[k];
                // The shortest distance to a line's end, over the combs of all channels in the
                // call, bounds the stretch, so no line wraps inside a kernel. A line of 1116 at
                // index 1000 allows at most 116 of 256 samples before the next stretch.
                stretch = std::min(stretch, line.size - line.index);
                cells[side][k] = line.data + line.index;
            }
            stretches[side] = { cells[side], channel.combLast.data(), wet[side] + done };
        }
        CombCoefficients coefficients { nullptr, nullptr, damping.target, feedback.target };
        if (dampingValues != nullptr)
            coefficients = { dampingValues + done, feedbackValues + done, 0.0f, 0.0f };
        if (channelCount == 2)
            runCombStretchPair(stretches[0], stretches[1], input + done, stretch, coefficients);
        else
            runCombStretch(stretches[0], input + done, stretch, coefficients);
        done += stretch;
        for (int side = 0; side < channelCount; ++side)
            for (auto& line : pair[side]->combs)
            {
                line.index += stretch;
                // A stretch never goes past a line's end, so the index meets the size exactly and
                // testing for equality is enough.
                if (line.index == line.size)
                    line.index = 0;
            }
    }
}

void KvistReverb::runAllPasses(Channel& channel, float* wet, int numSamples) noexcept
{
    // Each all-pass works in place over the whole piece before the next one reads its output, so
    // each line can wrap on its own.
    for (auto& line : channel.allPasses)
    {
        for (int done = 0; done < numSamples;)
        {
            const int stretch = std::min(numSamples - done, line.size - line.index);
            runAllPassStretch(line.data + line.index, wet + done, stretch);
            done += stretch;
            line.index += stretch;
            if (line.index == line.size)
                line.index = 0;
        }
    }
}

namespace
{
// The reverb's input: the channels' sum times the input gain. Returns whether all of it is
// finite: every line is fed from it and the dry signal is in it, so a NaN or an infinity in
// either channel shows here.
bool sumIntoInput(const float* left, const float* right, float* input, int count) noexcept
{
    int i = 0;
    bool finite = true;
#if defined(__SSE2__)
    const __m128 gain = _mm_set1_ps(inputGain);
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    __m128 outside = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)
    {
        const __m128 sum = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(left + i), _mm_loadu_ps(right + i)), gain);
        _mm_storeu_ps(input + i, sum);
        // Not-less-or-equal is true for NaN as well as for an infinity, whose sign the mask has
        // removed. Finite channels whose sum overflows are caught too.
        outside = _mm_or_ps(outside, _mm_cmpnle_ps(_mm_and_ps(sum, magnitudeMask), largest));
    }
    finite = _mm_movemask_ps(outside) == 0;
#endif
    for (; i < count; ++i)
    {
        input[i] = (left[i] + right[i]) * inputGain;
        finite = finite && std::isfinite(input[i]);
    }
    return finite;
}

// The wet channels (each with the other crossed in by wet2) over the dry ones, in place, at
// steady gains; left and right are two different channels.
void mixSteadyWet(float* left, float* right, const float* wetLeft, const float* wetRight, float dry, float wet1,
                  float wet2, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 dryGain = _mm_set1_ps(dry), wet1Gain = _mm_set1_ps(wet1), wet2Gain = _mm_set1_ps(wet2);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 outL = _mm_loadu_ps(wetLeft + i), outR = _mm_loadu_ps(wetRight + i);
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(left + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(outL, wet1Gain), _mm_mul_ps(outR, wet2Gain)),
                                           _mm_mul_ps(l, dryGain)));
        _mm_storeu_ps(right + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(outR, wet1Gain), _mm_mul_ps(outL, wet2Gain)),
                                            _mm_mul_ps(r, dryGain)));
    }
#endif
    for (; i < count; ++i)
    {
        const float outL = wetLeft[i], outR = wetRight[i];
        left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
        right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
    }
}
} // namespace

// Keeps track of when the tail has ended; the flag describes the block's input, not its output.
// The whole buffer is scanned only after silent blocks while the tail lasts, and once the scan
// finds nothing at ringOutLevel, reset clears what is left and sets rungOut.
void KvistReverb::noteInput(bool silent) noexcept
{
    if (! silent)
    {
        rungOut = false;
        return;
    }
    // Ramps move only while samples are run, so skipping blocks would freeze them; the ring-out
    // waits until they are done.
    if (rungOut || isRamping())
        return;
    if (dsp::anyReaches(memory.data(), memory.size(), ringOutLevel))
        return;
    reset();
}

void KvistReverb::processStereo(float* left, float* right, int numSamples) noexcept
{
    nonFiniteInput = false;
    if (memory.empty() || numSamples <= 0)
        return;
    float* const pair[2] = { left, right };
    // Must be taken before the loop, which overwrites the input with the output.
    const bool silent = dsp::isSilent(pair, 2, numSamples);
    if (silent && isRungOut())
        return;

    float input[pieceLength], wetLeft[pieceLength], wetRight[pieceLength];
    float dampingValues[pieceLength], feedbackValues[pieceLength];
    float dryValues[pieceLength], wet1Values[pieceLength], wet2Values[pieceLength];
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min(pieceLength, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        if (! sumIntoInput(l, r, input, length))
            nonFiniteInput = true;

        // Asked once a piece, as a ramp that ends inside it goes on returning its target. A
        // 441-step ramp takes 256 steps in the first full piece and 185 in the second, and the
        // third is steady.
        const bool ramping = isRamping();
        if (ramping)
            for (int i = 0; i < length; ++i)
            {
                dampingValues[i] = damping.next();
                feedbackValues[i] = feedback.next();
                dryValues[i] = dryGain.next();
                wet1Values[i] = wetGain1.next();
                wet2Values[i] = wetGain2.next();
            }
        // Combs in parallel, summed in their order, then the all-passes in series.
        Channel* const both[2] = { &channels[0], &channels[1] };
        float* const wets[2] = { wetLeft, wetRight };
        runCombs(both, 2, input, wets, length, ramping ? dampingValues : nullptr, feedbackValues);
        runAllPasses(channels[0], wetLeft, length);
        runAllPasses(channels[1], wetRight, length);

        if (ramping)
        {
            for (int i = 0; i < length; ++i)
            {
                const float outL = wetLeft[i], outR = wetRight[i];
                l[i] = outL * wet1Values[i] + outR * wet2Values[i] + l[i] * dryValues[i];
                r[i] = outR * wet1Values[i] + outL * wet2Values[i] + r[i] * dryValues[i];
            }
        }
        else
        {
            mixSteadyWet(l, r, wetLeft, wetRight, dryGain.target, wetGain1.target, wetGain2.target, length);
        }
    }
    noteInput(silent);
}

// Works as processStereo does, with the first channel's lines only. There is no other side to
// cross in, so wetGain1 alone scales the wet signal and a smaller width also lowers its level.
void KvistReverb::processMono(float* samples, int numSamples) noexcept
{
    nonFiniteInput = false;
    if (memory.empty() || numSamples <= 0)
        return;
    float* const single[1] = { samples };
    const bool silent = dsp::isSilent(single, 1, numSamples);
    if (silent && isRungOut())
        return;

    float input[pieceLength], wet[pieceLength], dampingValues[pieceLength], feedbackValues[pieceLength];
    float dryValues[pieceLength], wet1Values[pieceLength];
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min(pieceLength, numSamples - start);
        float* s = samples + start;
        for (int i = 0; i < length; ++i)
            input[i] = s[i] * inputGain;
        if (! allSamplesFinite(input, length))
            nonFiniteInput = true;

        const bool ramping = isRamping();
        if (ramping)
            for (int i = 0; i < length; ++i)
            {
                dampingValues[i] = damping.next();
                feedbackValues[i] = feedback.next();
                dryValues[i] = dryGain.next();
                wet1Values[i] = wetGain1.next();
                // Not used in the mix but advanced all the same: left standing, its countdown
                // would keep isRamping true and noteInput would never declare the tail over.
                wetGain2.next();
            }
        Channel* const single[1] = { &channels[0] };
        float* const wets[1] = { wet };
        runCombs(single, 1, input, wets, length, ramping ? dampingValues : nullptr, feedbackValues);
        runAllPasses(channels[0], wet, length);

        for (int i = 0; i < length; ++i)
        {
            const float dry = ramping ? dryValues[i] : dryGain.target;
            const float wet1 = ramping ? wet1Values[i] : wetGain1.target;
            s[i] = wet[i] * wet1 + s[i] * dry;
        }
    }
    noteInput(silent);
}

} // namespace nolk::audio::kvist
