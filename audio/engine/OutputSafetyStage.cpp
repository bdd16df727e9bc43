/*
 * Shapes output blocks in place with a DC blocker, a trim gain and a soft clip, puts zero where a
 * sample is not finite, and reports the peak of each side. process first tries channels 0 and 1
 * together on a path without per-sample checks, then takes channels one by one, with the checked
 * path for those that might overflow. The blocker state passes from block to block, so blocks must
 * come in order until resetDcBlockers starts afresh. passThrough leaves out the shaping and does
 * not touch that state. The counters add up across calls.
 */
#include "audio/engine/OutputSafetyStage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nolk::audio
{

// Leaves samples up to the threshold alone and bends the rest with tanh into the space below the
// ceiling. The curve leaves the threshold with slope 1, so there is no kink, and it does not go
// past the ceiling. An excess as large as the whole width comes out at about 0.76 of it.
float OutputSafetyStage::softClip(float trimmed) noexcept
{
    const float magnitude = std::abs(trimmed);
    // The negated comparison also sends a NaN back unchanged, instead of into the curve.
    if (! (magnitude > softClipThreshold))
        return trimmed;
    constexpr float width = ceiling - softClipThreshold;
    const float shaped = softClipThreshold + width * std::tanh((magnitude - softClipThreshold) / width);
    return std::copysign(shaped, trimmed);
}

namespace
{
// Inputs and blocker outputs under these limits cannot overflow anywhere in the blocker or the
// trim (the blocker's gain is at most 2 / (1 - 0.995) = 400), so a block whose samples are all
// finite and below the first needs no per-sample checks.
constexpr float uncheckedInputLimit = 1.0e30f;
// Inputs at their limit bring the blocker to about 400 x 1e30 = 4e32 at most, so a channel that
// settles there still passes this limit at its next block.
constexpr float uncheckedStateLimit = 1.0e33f;

// Every sample finite and at most the limit in magnitude (a NaN fails the comparison).
bool allWithin(const float* data, int numSamples, float limit) noexcept
{
    // Failures are gathered instead of ending the loop, which keeps it free of branches on the
    // data.
    int outside = 0;
    int index = 0;
#if defined(__SSE2__)
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 limits = _mm_set1_ps(limit);
    // The not-less-or-equal comparison is true for a NaN as well, like the negated one in the loop
    // below. Of 10 samples, 8 are tested here and 2 there.
    for (; index + 4 <= numSamples; index += 4)
        outside |= _mm_movemask_ps(_mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(data + index), magnitudeMask), limits));
#endif
    for (; index < numSamples; ++index)
        outside |= ! (std::abs(data[index]) <= limit) ? 1 : 0;
    return outside == 0;
}
} // namespace

// The channel test comes first because it guards the array index. Channels without a blocker
// always take the checked path.
bool OutputSafetyStage::canRunUnchecked(const float* data, int channel, int numSamples) const noexcept
{
    return channel < dcBlockedChannelCount
           && std::abs(dcBlockers[static_cast<std::size_t>(channel)].lastOutput) <= uncheckedStateLimit
           && allWithin(data, numSamples, uncheckedInputLimit);
}

// The blocker, trim and clip of one sample whose way through cannot overflow: the same
// operations in the same order as the checked path, without its checks.
float OutputSafetyStage::shapeUnchecked(DcBlockerState& blocker, float x) noexcept
{
    // Passes changes and lets a constant level fade: from a zero state, a steady input of 1 gives
    // 1, then the coefficient, then its square, and so on towards 0.
    const float y = x - blocker.lastInput + dcBlockerCoefficient * blocker.lastOutput;
    blocker.lastInput = x;
    blocker.lastOutput = y;
    const float trimmed = y * trimGain;
    if (! (std::abs(trimmed) > softClipThreshold))
        return trimmed;
    return clipCounted(trimmed);
}

// Counts a sample only if its value really changed, so one that is under the threshold can be
// passed in without being counted.
float OutputSafetyStage::clipCounted(float trimmed) noexcept
{
    const float shaped = softClip(trimmed);
    if (shaped != trimmed)
        ++softClippedSampleCount;
    return shaped;
}

// Two channels side by side: each blocker is a chain of dependent steps, and the two share one
// vector for every operation of a step. A sample the trim takes above the clip's threshold
// (rare) is shaped by the clip on its own.
void OutputSafetyStage::processPairUnchecked(float* left, float* right, int numSamples, float& leftPeak,
                                             float& rightPeak) noexcept
{
    auto& leftBlocker = dcBlockers[0];
    auto& rightBlocker = dcBlockers[1];
    int index = 0;
#if defined(__SSE2__)
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 coefficient = _mm_set1_ps(dcBlockerCoefficient), trim = _mm_set1_ps(trimGain);
    const __m128 threshold = _mm_set1_ps(softClipThreshold);
    // Lane 0 is the left channel and lane 1 the right; the upper two lanes hold zeros.
    __m128 lastInput = _mm_unpacklo_ps(_mm_set_ss(leftBlocker.lastInput), _mm_set_ss(rightBlocker.lastInput));
    __m128 lastOutput = _mm_unpacklo_ps(_mm_set_ss(leftBlocker.lastOutput), _mm_set_ss(rightBlocker.lastOutput));
    __m128 peaks = _mm_unpacklo_ps(_mm_set_ss(leftPeak), _mm_set_ss(rightPeak));
    for (; index < numSamples; ++index)
    {
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(left + index), _mm_load_ss(right + index));
        const __m128 y = _mm_add_ps(_mm_sub_ps(x, lastInput), _mm_mul_ps(coefficient, lastOutput));
        lastInput = x;
        lastOutput = y;
        __m128 shaped = _mm_mul_ps(y, trim);
        // The 3 keeps the two lanes in use. If either is over the threshold both go through
        // clipCounted, which hands the quieter one back unchanged.
        if ((_mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(shaped, magnitudeMask), threshold)) & 3) != 0)
        {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, shaped);
            lanes[0] = clipCounted(lanes[0]);
            lanes[1] = clipCounted(lanes[1]);
            shaped = _mm_load_ps(lanes);
        }
        _mm_store_ss(left + index, shaped);
        _mm_store_ss(right + index, _mm_shuffle_ps(shaped, shaped, 1));
        peaks = _mm_max_ps(_mm_and_ps(shaped, magnitudeMask), peaks);
    }
    alignas(16) float lanes[3][4];
    _mm_store_ps(lanes[0], lastInput);
    _mm_store_ps(lanes[1], lastOutput);
    _mm_store_ps(lanes[2], peaks);
    // The state goes back to the members, or the next block would start from old values and jump.
    leftBlocker = { lanes[0][0], lanes[1][0] };
    rightBlocker = { lanes[0][1], lanes[1][1] };
    leftPeak = lanes[2][0];
    rightPeak = lanes[2][1];
#endif
    // Does the whole block where SSE2 is not available; after the vector loop no samples are left
    // for it.
    for (; index < numSamples; ++index)
    {
        const float l = shapeUnchecked(leftBlocker, left[index]);
        const float r = shapeUnchecked(rightBlocker, right[index]);
        left[index] = l;
        right[index] = r;
        leftPeak = std::max(leftPeak, std::abs(l));
        rightPeak = std::max(rightPeak, std::abs(r));
    }
}

// Tests each sample twice, on the way in and after the trim. Channels beyond the blocked ones skip
// the blocker and get just the trim and the clip.
float OutputSafetyStage::processChannelChecked(float* data, int channel, int numSamples) noexcept
{
    DcBlockerState* blocker = channel < dcBlockedChannelCount ? &dcBlockers[static_cast<std::size_t>(channel)] : nullptr;
    float channelPeak = 0.0f;
    for (int index = 0; index < numSamples; ++index)
    {
        float x = data[index];
        if (! std::isfinite(x))
        {
            x = 0.0f;
            ++nonFiniteSampleCount;
            // The blocker feeds its own output back, so it starts again from its initial state
            // instead of carrying on from before the gap.
            if (blocker != nullptr)
                *blocker = {};
        }
        if (blocker != nullptr)
        {
            const float y = x - blocker->lastInput + dcBlockerCoefficient * blocker->lastOutput;
            blocker->lastInput = x;
            blocker->lastOutput = y;
            x = y;
        }

        float trimmed = x * trimGain;
        if (! std::isfinite(trimmed)) // a finite input can still overflow in the blocker
        {
            trimmed = 0.0f;
            ++nonFiniteSampleCount;
            // Here the overflowed value is already stored in the blocker; left there, it would
            // spoil the samples that follow.
            if (blocker != nullptr)
                *blocker = {};
        }
        const float shaped = softClip(trimmed);
        if (shaped != trimmed)
            ++softClippedSampleCount;
        data[index] = shaped;
        channelPeak = std::max(channelPeak, std::abs(shaped));
    }
    return channelPeak;
}

float OutputSafetyStage::processChannel(float* data, int channel, int numSamples) noexcept
{
    // Past this test the channel is known to have a blocker, so the index below is valid.
    if (! canRunUnchecked(data, channel, numSamples))
        return processChannelChecked(data, channel, numSamples);
    // The blocker's state in locals for the whole block.
    auto blocker = dcBlockers[static_cast<std::size_t>(channel)];
    float channelPeak = 0.0f;
    for (int index = 0; index < numSamples; ++index)
    {
        data[index] = shapeUnchecked(blocker, data[index]);
        channelPeak = std::max(channelPeak, std::abs(data[index]));
    }
    dcBlockers[static_cast<std::size_t>(channel)] = blocker;
    return channelPeak;
}

MixerStereoPeak OutputSafetyStage::process(juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    MixerStereoPeak peak;
    const int channels = output.getNumChannels();
    // A request for more samples than the buffer holds is cut to its size.
    const int samples = std::min(numSamples, output.getNumSamples());
    if (channels < 1 || samples < 1)
        return peak;

    int channel = 0;
    // Both channels must qualify for the shared path. If just one holds a NaN, the loop below
    // sends that one through the checks and the other still goes without.
    if (channels >= 2 && canRunUnchecked(output.getReadPointer(0), 0, samples)
        && canRunUnchecked(output.getReadPointer(1), 1, samples))
    {
        processPairUnchecked(output.getWritePointer(0), output.getWritePointer(1), samples, peak.left, peak.right);
        channel = 2;
    }
    for (; channel < channels; ++channel)
    {
        const float channelPeak = processChannel(output.getWritePointer(channel), channel, samples);
        if (channel == 0)
        {
            peak.left = std::max(peak.left, channelPeak);
            // A mono buffer reports its peak on both sides. Channels from the third on are shaped
            // but do not enter the peak.
            if (channels == 1)
                peak.right = std::max(peak.right, channelPeak);
        }
        else if (channel == 1)
        {
            peak.right = std::max(peak.right, channelPeak);
        }
    }
    return peak;
}

MixerStereoPeak OutputSafetyStage::passThrough(juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    MixerStereoPeak peak;
    const int channels = output.getNumChannels();
    const int samples = std::min(numSamples, output.getNumSamples());
    for (int channel = 0; channel < channels && samples > 0; ++channel)
    {
        float* data = output.getWritePointer(channel);
        float channelPeak = 0.0f;
        int index = 0;
#if defined(__SSE2__)
        // Four at a time: a magnitude above the largest finite float is an infinity or a NaN.
        const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
        __m128 peaks = _mm_setzero_ps();
        __m128i silenced = _mm_setzero_si128(); // per lane, how many samples it silenced
        for (; index + 4 <= samples; index += 4)
        {
            const __m128 x = _mm_loadu_ps(data + index);
            const __m128 magnitude = _mm_and_ps(x, magnitudeMask);
            const __m128 finite = _mm_cmple_ps(magnitude, largest);
            // The comparison gives all ones or all zeros, so the AND keeps a finite sample bit for
            // bit and turns any other into 0.
            _mm_storeu_ps(data + index, _mm_and_ps(x, finite));
            peaks = _mm_max_ps(peaks, _mm_and_ps(magnitude, finite));
            // The mask of a sample that is not finite is -1: subtracted, it counts one.
            silenced = _mm_sub_epi32(silenced, _mm_xor_si128(_mm_castps_si128(finite), _mm_set1_epi32(-1)));
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, peaks);
        // The highest of the four lanes becomes the starting value for the loop over the remaining
        // samples.
        channelPeak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
        alignas(16) std::int32_t counts[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), silenced);
        nonFiniteSampleCount += counts[0] + counts[1] + counts[2] + counts[3];
#endif
        // Finishes the up to three samples left by the vector loop, or does the whole channel
        // without SSE2, adding to the same peak and counter.
        for (; index < samples; ++index)
        {
            if (! std::isfinite(data[index]))
            {
                data[index] = 0.0f;
                ++nonFiniteSampleCount;
            }
            channelPeak = std::max(channelPeak, std::abs(data[index]));
        }
        if (channel == 0)
            peak.left = channelPeak;
        if (channel == 1 || channels == 1)
            peak.right = channelPeak;
    }
    return peak;
}

void OutputSafetyStage::resetDcBlockers() noexcept
{
    dcBlockers.fill({});
}

} // namespace nolk::audio
