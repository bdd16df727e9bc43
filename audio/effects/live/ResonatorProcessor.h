#pragma once

#include "audio/effects/live/LiveRamp.h"

#include <array>

namespace nolk::audio::live
{

// RESONATOR: a tuned comb resonance of two slightly detuned taps. X is the PITCH (C2 to C8),
// Y the DECAY (70 ms to 2 s, the loop gain never above 0.935).
class ResonatorProcessor
{
public:
    static float frequencyFor(float x) noexcept;
    static float loopGainFor(float x, float y) noexcept;

    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void fastReset() noexcept;
    void setParameters(float x, float y, bool active) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    juce::AudioBuffer<float> delayLine;
    LiveRamp frequencyRamp;
    LiveRamp feedbackRamp;
    LiveRamp wetRamp;
    std::array<float, 2> damping {};
    double sampleRate { 44100.0 };
    int numChannels { 2 };
    int writePosition { 0 };
    int fillCount { 0 };
};

} // namespace nolk::audio::live
