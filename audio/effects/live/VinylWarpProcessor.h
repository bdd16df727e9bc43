#pragma once

#include "audio/effects/live/LiveRamp.h"

namespace nolk::audio::live
{

// VINYL WARP: the pitch wobble of a warped record, a delay swung by a sine LFO. X is the RATE
// (0.1 Hz to 12 Hz), Y the DEPTH (up to 25 ms of swing around a 2 ms base delay).
class VinylWarpProcessor
{
public:
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void fastReset() noexcept;
    void setParameters(float x, float y, bool active) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    juce::AudioBuffer<float> delayLine;
    LiveRamp rateRamp;
    LiveRamp depthRamp;
    LiveRamp wetRamp;
    double sampleRate { 44100.0 };
    int numChannels { 2 };
    int writePosition { 0 };
    int fillCount { 0 };
    double phase { 0.0 };
    float smoothedDelay { 96.0f };
    float delaySmoothing { 0.003f };
    bool wasActive { false };
};

} // namespace nolk::audio::live
