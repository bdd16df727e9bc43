/*
 * Scales the side signal of a stereo pair, then rocks the pair back and forth by a slow sine.
 * setParameters sets the targets for width, speed and wet level, which process follows sample by
 * sample. With fewer than two channels process returns before touching the ramps or the phase, so
 * both wait where they were. fastReset also leaves the phase alone, and the swing continues from
 * its last angle.
 */
#include "audio/effects/live/StereoSpinProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

void StereoSpinProcessor::prepare(double newSampleRate, int, int)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = 2;
    widthRamp.reset(samplesIn(0.035, sampleRate));
    speedRamp.reset(samplesIn(0.035, sampleRate));
    wetRamp.reset(samplesIn(0.02, sampleRate));
    fastReset();
}

void StereoSpinProcessor::fastReset() noexcept
{
    widthRamp.setCurrentAndTargetValue(1.0f);
    speedRamp.setCurrentAndTargetValue(0.2f);
    wetRamp.setCurrentAndTargetValue(0.0f);
}

void StereoSpinProcessor::setParameters(float x, float y, bool active) noexcept
{
    widthRamp.setTargetValue(1.58f * std::clamp(x, 0.0f, 1.0f));
    // Exponential in y: 0.5 gives about 0.71 Hz.
    speedRamp.setTargetValue(y < 0.0f ? 0.05f : 0.05f * std::pow(200.0f, std::min(y, 1.0f)));
    wetRamp.setTargetValue(active ? 1.0f : 0.0f);
}

void StereoSpinProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (channelsToProcess < 2 || buffer.getNumChannels() < 2 || samples < 1)
        return;

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double swing = 0.1125 * juce::MathConstants<double>::pi;
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    for (int i = 0; i < samples; ++i)
    {
        const float width = widthRamp.getNextValue();
        const float speed = speedRamp.getNextValue();
        const float wet = wetRamp.getNextValue();
        const double angle = swing * std::sin(phase);
        const auto cosine = static_cast<float>(std::cos(angle));
        const auto sine = static_cast<float>(std::sin(angle));

        // Both mixes are taken before left is overwritten, because the right output needs the old
        // left sample too.
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (left[i] - right[i]) * width;
        const float a = mid + side;
        const float b = mid - side;
        const float amount = 0.92f * wet;
        // At the widest angle, 20.25 degrees, equal inputs of 1 and full wet give about 0.62 on
        // the left and 1.26 on the right. The clamp to 2 applies at any wet level.
        left[i] = std::clamp(left[i] + amount * (a * cosine - b * sine - left[i]), -2.0f, 2.0f);
        right[i] = std::clamp(right[i] + amount * (a * sine + b * cosine - right[i]), -2.0f, 2.0f);

        phase += twoPi * speed / sampleRate;
        if (phase >= twoPi)
            phase -= twoPi;
    }
}

} // namespace nolk::audio::live
