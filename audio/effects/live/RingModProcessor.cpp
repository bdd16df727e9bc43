/*
 * Multiplies the signal by a sine wave and blends the product with the input. setParameters only
 * moves the ramp targets; process advances the ramps and the carrier phase once per sample, even
 * when there is no channel to write. Switching off sends the mix to 0 rather than stopping the
 * carrier.
 */
#include "audio/effects/live/RingModProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

void RingModProcessor::prepare(double newSampleRate, int, int)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = 2;
    frequencyRamp.reset(samplesIn(0.025, sampleRate));
    mixRamp.reset(samplesIn(0.025, sampleRate));
    fastReset();
}

void RingModProcessor::fastReset() noexcept
{
    frequencyRamp.setCurrentAndTargetValue(4.0f);
    mixRamp.setCurrentAndTargetValue(0.0f);
}

void RingModProcessor::setParameters(float x, float y, bool active) noexcept
{
    // The scale is exponential, so equal moves of x multiply the frequency equally: x = 0.5 gives
    // about 32.4 Hz.
    frequencyRamp.setTargetValue(x < 0.0f ? 0.25f : 0.25f * std::pow(16800.0f, std::min(x, 1.0f)));
    mixRamp.setTargetValue(active ? std::clamp(y, 0.0f, 1.0f) : 0.0f);
}

void RingModProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int channels = std::max(std::min({ channelsToProcess, numChannels, buffer.getNumChannels() }), 0);
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (samples < 1)
        return;

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double laterChannelOffset = 0.075 * juce::MathConstants<double>::pi;
    float* const* data = channels > 0 ? buffer.getArrayOfWritePointers() : nullptr;
    for (int i = 0; i < samples; ++i)
    {
        const float frequency = frequencyRamp.getNextValue();
        const float mix = mixRamp.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            // Channel 1 runs 13.5 degrees ahead, so the two sides do not swell at quite the same
            // moment.
            const auto carrier = static_cast<float>(std::sin(c == 0 ? phase : phase + laterChannelOffset));
            const float input = data[c][i];
            // At mix 0.5 the gain swings between 0 and 1, a plain tremolo; at mix 1 it swings
            // between -1 and 1.
            data[c][i] = input * (1.0f - mix) + input * carrier * mix;
        }
        phase += twoPi * frequency / sampleRate;
        while (phase >= twoPi)
            phase -= twoPi;
    }
}

} // namespace nolk::audio::live
