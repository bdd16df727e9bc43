/*
 * Bends pitch by continually lengthening and shortening a delay. setParameters sets the targets
 * for rate, depth and wet level; process records the input, works out the delay from a sine,
 * smooths it and reads the line between samples. Recording and the sine go on while the wet level
 * is 0, so switching on finds usable history. prepare has to run before process can do anything.
 */
#include "audio/effects/live/VinylWarpProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

namespace
{
constexpr float rateAtCentre = 1.0954452f; // 0.1 x 120^0.5 Hz

float catmullRom(float before, float x0, float x1, float x2, float t) noexcept
{
    // The curve passes through x0 at t = 0 and x1 at t = 1, with the outer points shaping the
    // slopes. For 0, 0, 1, 0 at t = 0.5 it gives 0.5625, where a straight line would give 0.5.
    const float c1 = 0.5f * (x1 - before);
    const float c2 = before - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - before) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}
} // namespace

void VinylWarpProcessor::prepare(double newSampleRate, int, int channels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = validLiveChannelCount(channels);
    // The longest delay asked for is 2 + 2 x 25 = 52 ms, well inside this length.
    prepareLiveLine(delayLine, static_cast<int>(std::ceil(0.15 * sampleRate)) + 8);
    rateRamp.reset(samplesIn(0.035, sampleRate));
    depthRamp.reset(samplesIn(0.045, sampleRate));
    wetRamp.reset(samplesIn(0.045, sampleRate));
    fastReset();
}

void VinylWarpProcessor::fastReset() noexcept
{
    rateRamp.setCurrentAndTargetValue(rateAtCentre);
    depthRamp.setCurrentAndTargetValue(0.5f);
    wetRamp.setCurrentAndTargetValue(0.0f);
    writePosition = 0;
    fillCount = 0;
    phase = 0.0;
    // Both values below depend on the sample rate, so prepare stores it before calling here. The
    // delay starts at its 2 ms base and glides out to the sine's midpoint.
    smoothedDelay = static_cast<float>(0.002 * sampleRate);
    delaySmoothing = static_cast<float>(1.0 - std::exp(-1.0 / std::max(0.006 * sampleRate, 1.0)));
    wasActive = false;
}

void VinylWarpProcessor::setParameters(float x, float y, bool active) noexcept
{
    rateRamp.setTargetValue(x < 0.0f ? 0.1f : 0.1f * std::pow(120.0f, std::min(x, 1.0f)));
    depthRamp.setTargetValue(std::clamp(y, 0.0f, 1.0f));
    // Only the change from off to on restarts the fade from dry; repeated calls while active leave
    // a running fade alone.
    if (active && ! wasActive)
        wetRamp.setCurrentAndTargetValue(0.0f);
    wetRamp.setTargetValue(active ? 1.0f : 0.0f);
    wasActive = active;
}

void VinylWarpProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int length = delayLine.getNumSamples();
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels() });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (length < 5 || channels < 1 || samples < 1)
        return;

    float* const* data = buffer.getArrayOfWritePointers();
    float* const* line = delayLine.getArrayOfWritePointers();
    const float base = static_cast<float>(std::max(0.002 * sampleRate, 1.0));
    const auto longest = static_cast<float>(length - 4);
    const auto wrap = [length](int index) { return ((index % length) + length) % length; };

    for (int i = 0; i < samples; ++i)
    {
        for (int c = 0; c < channels; ++c)
            line[c][writePosition] = data[c][i];
        fillCount = std::min(fillCount + 1, length);

        const float rate = rateRamp.getNextValue();
        const float depth = depthRamp.getNextValue();
        const float swing = depth * 0.025f * static_cast<float>(sampleRate);
        // Adding swing once more keeps the sine from pulling the delay below the base. At depth
        // 0.5 the delay runs from 2 to 27 ms, and at 1.0954 Hz its slope shifts the playback speed
        // by up to about 8.6 percent.
        const float target = std::clamp(base + swing + static_cast<float>(std::sin(phase)) * swing, 1.0f, longest);
        smoothedDelay = std::clamp(smoothedDelay + (target - smoothedDelay) * delaySmoothing, 1.0f, longest);

        double read = writePosition - static_cast<double>(smoothedDelay);
        if (read < 0.0)
            read += length;
        const int i0 = static_cast<int>(read);
        const auto t = static_cast<float>(read - i0);

        const float wet = wetRamp.getNextValue();
        // The oldest of the four points lies less than two samples beyond the delay, and the count
        // includes the sample just written, hence the 3.
        if (wet > 0.000001f && static_cast<float>(fillCount) >= smoothedDelay + 3.0f)
        {
            for (int c = 0; c < channels; ++c)
            {
                const float* l = line[c];
                // Near the ends of the line, i0 - 1 can be -1 and i0 + 2 can pass the last index,
                // so every index is wrapped.
                const float y = catmullRom(l[wrap(i0 - 1)], l[wrap(i0)], l[wrap(i0 + 1)], l[wrap(i0 + 2)], t);
                data[c][i] = data[c][i] * (1.0f - wet) + y * wet;
            }
        }

        phase += juce::MathConstants<double>::twoPi * rate / sampleRate;
        if (phase >= juce::MathConstants<double>::twoPi)
            phase -= juce::MathConstants<double>::twoPi;
        writePosition = (writePosition + 1) % length;
    }
}

} // namespace nolk::audio::live
