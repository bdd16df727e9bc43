/*
 * Feeds the input into a short delay line whose output returns to its own start, so it rings at
 * the pitch set by the loop length. setParameters turns the controls into ramp targets through
 * frequencyFor and loopGainFor, and process follows them sample by sample. The loop keeps running
 * while the wet level is 0, so its ringing does not depend on the mix.
 */
#include "audio/effects/live/ResonatorProcessor.h"

#include "audio/effects/live/LiveLineRead.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

float ResonatorProcessor::frequencyFor(float x) noexcept
{
    return x < 0.0f ? 65.406f : 65.406f * std::pow(64.0004f, std::min(x, 1.0f));
}

float ResonatorProcessor::loopGainFor(float x, float y) noexcept
{
    const float decaySeconds = y < 0.0f ? 0.07f : 0.07f + 1.93f * std::min(y, 1.0f);
    // The exponential is the loss over one period that brings the level to 1/e after decaySeconds.
    // The cap takes over once the decay spans about 14.9 periods: at x = 0 that is roughly 0.23 s,
    // so a longer setting there no longer raises the gain.
    return std::min(std::exp(-1.0f / (decaySeconds * frequencyFor(x))), 0.935f);
}

void ResonatorProcessor::prepare(double newSampleRate, int, int channels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = validLiveChannelCount(channels);
    prepareLiveLine(delayLine, static_cast<int>(std::ceil(0.12 * sampleRate)) + 8);
    frequencyRamp.reset(samplesIn(0.025, sampleRate));
    feedbackRamp.reset(samplesIn(0.04, sampleRate));
    wetRamp.reset(samplesIn(0.02, sampleRate));
    fastReset();
}

void ResonatorProcessor::fastReset() noexcept
{
    frequencyRamp.setCurrentAndTargetValue(440.0f);
    feedbackRamp.setCurrentAndTargetValue(0.35f);
    wetRamp.setCurrentAndTargetValue(0.0f);
    damping = {};
    writePosition = 0;
    // Old samples remain in the line, but a count of 0 makes the taps read as silence until fresh
    // ones reach back far enough.
    fillCount = 0;
}

void ResonatorProcessor::setParameters(float x, float y, bool active) noexcept
{
    frequencyRamp.setTargetValue(frequencyFor(x));
    feedbackRamp.setTargetValue(loopGainFor(x, y));
    wetRamp.setTargetValue(active ? 1.0f : 0.0f);
}

void ResonatorProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int length = delayLine.getNumSamples();
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels() });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (length < 9 || channels < 1 || samples < 1)
        return;

    float* const* data = buffer.getArrayOfWritePointers();
    float* const* line = delayLine.getArrayOfWritePointers();
    const auto longest = static_cast<float>(length - 4);
    const auto readAt = [length](const float* l, double position) {
        while (position < 0.0)
            position += length;
        return readLiveLineAt(l, length, position);
    };

    for (int i = 0; i < samples; ++i)
    {
        const float frequency =
            std::clamp(frequencyRamp.getNextValue(), 20.0f, static_cast<float>(0.45 * sampleRate));
        const float gain = feedbackRamp.getNextValue();
        const float wet = wetRamp.getNextValue();
        const float period = std::clamp(static_cast<float>(sampleRate) / frequency, 2.0f, longest);
        const float secondPeriod = std::clamp(1.006f * period, 2.0f, longest);

        for (int c = 0; c < channels; ++c)
        {
            // At 44100 and 440 Hz the period is about 100.2 samples: channel 0 reads 99.9 and
            // 100.5 samples back, channel 1 reads 100.5 and 101.1, which spreads the image.
            const float detune = c == 0 ? 0.997f : 1.003f;
            float resonance = 0.0f;
            if (static_cast<float>(fillCount) >= secondPeriod * detune + 1.0f)
                resonance = 0.5f * (readAt(line[c], writePosition - period * detune)
                                    + readAt(line[c], writePosition - secondPeriod * detune));
            float& state = damping[static_cast<std::size_t>(c)];
            // This one-pole low-pass sits inside the loop, so high partials lose more on each trip
            // and die away sooner.
            state += 0.22f * (resonance - state);
            const float input = std::clamp(data[c][i], -2.0f, 2.0f);
            // The tanh holds what is stored within -1 to 1, whatever the input and feedback add up
            // to.
            line[c][writePosition] = std::tanh(0.35f * input + state * gain);
            // At full wet, 28 percent of the clamped input remains.
            data[c][i] = input + (std::tanh(1.4f * resonance) - input) * wet * 0.72f;
        }
        writePosition = (writePosition + 1) % length;
        fillCount = std::min(fillCount + 1, length);
    }
}

} // namespace nolk::audio::live
