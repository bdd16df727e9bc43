#pragma once

#include "audio/effects/live/LiveRamp.h"

namespace nolk::audio::live
{

// PITCH DIVE: a two-tap delay-line pitch shifter whose ratio glides. X is the PITCH (1.5 times
// up at 0, unchanged at 0.5, down to a standstill at 1), Y the GLIDE (8 ms to 600 ms).
class PitchDiveProcessor
{
public:
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void fastReset() noexcept;
    void setParameters(float x, float y, bool active) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    juce::AudioBuffer<float> delayLine;
    LiveRamp ratioRamp;
    LiveRamp wetRamp;
    double sampleRate { 44100.0 };
    double phase { 0.0 };
    int numChannels { 2 };
    int writePosition { 0 };
    int fillCount { 0 };
};

} // namespace nolk::audio::live
