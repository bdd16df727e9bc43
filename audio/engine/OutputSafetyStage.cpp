#include "audio/engine/OutputSafetyStage.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

float OutputSafetyStage::softClip(float trimmed) noexcept
{
    const float magnitude = std::abs(trimmed);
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
constexpr float uncheckedStateLimit = 1.0e33f;

// Every sample finite and at most the limit in magnitude (a NaN fails the comparison).
bool allWithin(const float* data, int numSamples, float limit) noexcept
{
    int outside = 0;
    for (int index = 0; index < numSamples; ++index)
        outside |= ! (std::abs(data[index]) <= limit) ? 1 : 0;
    return outside == 0;
}
} // namespace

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
    const float y = x - blocker.lastInput + dcBlockerCoefficient * blocker.lastOutput;
    blocker.lastInput = x;
    blocker.lastOutput = y;
    const float trimmed = y * trimGain;
    if (! (std::abs(trimmed) > softClipThreshold))
        return trimmed;
    const float shaped = softClip(trimmed);
    if (shaped != trimmed)
        ++softClippedSampleCount;
    return shaped;
}

// Two channels side by side: each blocker is a chain of dependent steps, and running two
// independent chains in one loop lets the processor overlap them.
void OutputSafetyStage::processPairUnchecked(float* left, float* right, int numSamples, float& leftPeak,
                                             float& rightPeak) noexcept
{
    auto& leftBlocker = dcBlockers[0];
    auto& rightBlocker = dcBlockers[1];
    for (int index = 0; index < numSamples; ++index)
    {
        const float l = shapeUnchecked(leftBlocker, left[index]);
        const float r = shapeUnchecked(rightBlocker, right[index]);
        left[index] = l;
        right[index] = r;
        leftPeak = std::max(leftPeak, std::abs(l));
        rightPeak = std::max(rightPeak, std::abs(r));
    }
}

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
    if (! canRunUnchecked(data, channel, numSamples))
        return processChannelChecked(data, channel, numSamples);
    auto& blocker = dcBlockers[static_cast<std::size_t>(channel)];
    float channelPeak = 0.0f;
    for (int index = 0; index < numSamples; ++index)
    {
        data[index] = shapeUnchecked(blocker, data[index]);
        channelPeak = std::max(channelPeak, std::abs(data[index]));
    }
    return channelPeak;
}

MixerStereoPeak OutputSafetyStage::process(juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    MixerStereoPeak peak;
    const int channels = output.getNumChannels();
    const int samples = std::min(numSamples, output.getNumSamples());
    if (channels < 1 || samples < 1)
        return peak;

    int channel = 0;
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
        for (int index = 0; index < samples; ++index)
        {
            if (! std::isfinite(data[index]))
                data[index] = 0.0f;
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
