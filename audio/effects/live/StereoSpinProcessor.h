#pragma once

#include "audio/effects/live/LiveRamp.h"

namespace nolk::audio::live
{

// STEREO SPIN: a rotating stereo image, about 20 degrees either way. X is the WIDTH (0 mono,
// about 0.63 unchanged, 1 wider), Y the SPEED (0.05 Hz to 10 Hz). A mono signal is left alone.
class StereoSpinProcessor
{
public:
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void fastReset() noexcept;
    void setParameters(float x, float y, bool active) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    LiveRamp widthRamp;
    LiveRamp speedRamp;
    LiveRamp wetRamp;
    double sampleRate { 44100.0 };
    double phase { 0.0 };
    int numChannels { 2 };
};

} // namespace nolk::audio::live
