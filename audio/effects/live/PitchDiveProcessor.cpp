/*
 * Changes pitch by reading a delay line through two taps whose delay keeps sliding and wrapping.
 * setParameters sets targets for the ratio and the wet level, and process advances both ramps once
 * per sample. The input is recorded even while the wet level is 0, so history is ready when the
 * effect is switched on. prepare must come first, since process returns at once on an empty line.
 */
#include "audio/effects/live/PitchDiveProcessor.h"

#include "audio/effects/live/LiveLineRead.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

void PitchDiveProcessor::prepare(double newSampleRate, int, int channels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = validLiveChannelCount(channels);
    prepareLiveLine(delayLine, static_cast<int>(std::ceil(0.35 * sampleRate)) + 8);
    wetRamp.reset(samplesIn(0.02, sampleRate));
    fastReset();
}

void PitchDiveProcessor::fastReset() noexcept
{
    ratioRamp.reset(samplesIn(0.08, sampleRate));
    ratioRamp.setCurrentAndTargetValue(1.0f);
    wetRamp.setCurrentAndTargetValue(0.0f);
    phase = 0.0;
    writePosition = 0;
    // The samples in the line stay where they are; the zero count keeps process from reading them
    // until new input has replaced them.
    fillCount = 0;
}

void PitchDiveProcessor::setParameters(float x, float y, bool active) noexcept
{
    // x = 0 gives 0.5, 0.5 gives 1 and 1 gives 2.
    const float ratio = x < 0.0f ? 0.5f : std::pow(2.0f, (24.0f * std::min(x, 1.0f) - 12.0f) / 12.0f);
    const double glideSeconds = y < 0.0f ? 0.008 : 0.008 + 0.592 * std::min(y, 1.0f);
    // A new setting glides from where the last one was heading.
    ratioRamp.reset(samplesIn(glideSeconds, sampleRate));
    ratioRamp.setTargetValue(ratio);
    wetRamp.setTargetValue(active ? 1.0f : 0.0f);
}

void PitchDiveProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int length = delayLine.getNumSamples();
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels() });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (length < 9 || channels < 1 || samples < 1)
        return;

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    float* const* data = buffer.getArrayOfWritePointers();
    float* const* line = delayLine.getArrayOfWritePointers();
    const double window = std::clamp(0.055 * sampleRate, 32.0, static_cast<double>(length - 8));
    const auto readAt = [length](const float* l, double position) {
        position = std::fmod(position, static_cast<double>(length));
        if (position < 0.0)
            position += length;
        return readLiveLineAt(l, length, position);
    };

    for (int i = 0; i < samples; ++i)
    {
        for (int c = 0; c < channels; ++c)
            line[c][writePosition] = data[c][i];
        fillCount = std::min(fillCount + 1, length);

        const double ratio = std::clamp(ratioRamp.getNextValue(), 0.5f, 2.0f);
        const float wet = wetRamp.getNextValue();
        const double phaseA = phase;
        // Half a cycle apart, the two gains add up to 1, and each tap is silent at the moment its
        // own phase wraps and its delay jumps.
        const double phaseB = phase + 0.5 >= 1.0 ? phase - 0.5 : phase + 0.5;
        const auto gainA = static_cast<float>(0.5 - 0.5 * std::cos(twoPi * phaseA));
        const auto gainB = static_cast<float>(0.5 - 0.5 * std::cos(twoPi * phaseB));
        const float norm = std::max(gainA + gainB, 0.001f);

        // Over one cycle the delay changes by drift, which is ratio - 1 samples per sample, so a
        // tap plays at 2 - ratio times normal speed: 1.5 at ratio 0.5, and 0 at ratio 2.
        const double drift = (ratio - 1.0) * window;
        // The dry signal passes until the longest delay is covered. At 44100 the window is 2425.5
        // samples, so ratio 2 needs 6065 recorded samples.
        if (fillCount >= std::abs(drift) + 1.5 * window + 1.0)
        {
            const double base = writePosition - 1.5 * window;
            for (int c = 0; c < channels; ++c)
            {
                const float a = readAt(line[c], base - phaseA * drift);
                const float b = readAt(line[c], base - phaseB * drift);
                const float shifted = (a * gainA + b * gainB) / norm;
                data[c][i] += (shifted - data[c][i]) * wet;
            }
        }

        phase += 1.0 / window;
        if (phase >= 1.0)
            phase -= 1.0;
        writePosition = (writePosition + 1) % length;
    }
}

} // namespace nolk::audio::live
