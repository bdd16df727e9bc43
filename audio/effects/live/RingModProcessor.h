#pragma once

#include "audio/effects/live/LiveRamp.h"

namespace nolk::audio::live
{

// RING MOD: the input multiplied by a sine carrier. X is the FREQUENCY (0.25 Hz tremolo to
// 4200 Hz), Y the MIX. The carrier's phase runs on across resets.
class RingModProcessor
{
public:
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void fastReset() noexcept;
    void setParameters(float x, float y, bool active) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    LiveRamp frequencyRamp;
    LiveRamp mixRamp;
    double sampleRate { 44100.0 };
    double phase { 0.0 };
    int numChannels { 2 };
};

} // namespace nolk::audio::live
