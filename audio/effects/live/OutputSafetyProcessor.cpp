/*
 * Removes slow offset from a buffer in place, then rounds off its peaks. process runs a
 * first-order high-pass on each channel and passes the result through softLimit. The filter's last
 * input and output carry over between calls, so blocks join without a step until reset zeroes
 * them.
 */
#include "audio/effects/live/OutputSafetyProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

void OutputSafetyProcessor::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void OutputSafetyProcessor::reset() noexcept
{
    previousInput = {};
    previousOutput = {};
}

float OutputSafetyProcessor::softLimit(float value) noexcept
{
    const float magnitude = std::abs(value);
    if (magnitude <= 0.98f)
        return value;
    // The slope is 1 where the curve begins, so there is no corner at 0.98. An input of 1.98 has
    // an excess of 1 and gives 0.98 + 1/9, about 1.091.
    const float excess = magnitude - 0.98f;
    return std::copysign(0.98f + excess / (1.0f + 8.0f * excess), value);
}

void OutputSafetyProcessor::process(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    const int channels = std::min({ numChannels, buffer.getNumChannels(), 2 });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (channels < 1 || samples < 1)
        return;

    const auto corner = static_cast<float>(std::clamp(20.0 / std::max(sampleRate, 1.0), 0.00001, 0.01));
    const float pole = 1.0f - corner;
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer(c);
        float& lastInput = previousInput[static_cast<std::size_t>(c)];
        float& lastOutput = previousOutput[static_cast<std::size_t>(c)];
        for (int i = 0; i < samples; ++i)
        {
            float x = data[i];
            if (! std::isfinite(x))
            {
                x = 0.0f;
                lastInput = 0.0f;
                lastOutput = 0.0f;
            }
            const float y = x - lastInput + pole * lastOutput;
            lastInput = x;
            // The filter remembers its output before limiting, so the limiter does not colour
            // later samples.
            lastOutput = y;
            data[i] = softLimit(y);
        }
    }
}

} // namespace nolk::audio::live
