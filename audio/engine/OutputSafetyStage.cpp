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

MixerStereoPeak OutputSafetyStage::process(juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    MixerStereoPeak peak;
    const int channels = output.getNumChannels();
    const int samples = std::min(numSamples, output.getNumSamples());
    if (channels < 1 || samples < 1)
        return peak;

    for (int channel = 0; channel < channels; ++channel)
    {
        float* data = output.getWritePointer(channel);
        DcBlockerState* blocker =
            channel < dcBlockedChannelCount ? &dcBlockers[static_cast<std::size_t>(channel)] : nullptr;
        float channelPeak = 0.0f;

        for (int index = 0; index < samples; ++index)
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
