#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace nolk::audio::live
{

// A linear parameter glide, one step per sample.
using LiveRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// floor(seconds x sampleRate), without losing a sample where the product is a whole number
// that binary fractions miss by a hair (0.35 x 44100 is 15434.999...).
inline int samplesIn(double seconds, double sampleRate) noexcept
{
    return static_cast<int>(std::floor(seconds * sampleRate + 1.0e-7));
}

inline double validLiveSampleRate(double sampleRate) noexcept
{
    return sampleRate > 0.0 ? sampleRate : 44100.0;
}

inline int validLiveChannelCount(int channels) noexcept
{
    return channels < 1 ? 1 : (channels > 2 ? 2 : channels);
}

// Sizes a two-channel line to length samples (only when its length differs) and clears it.
inline void prepareLiveLine(juce::AudioBuffer<float>& line, int length)
{
    if (line.getNumChannels() != 2 || line.getNumSamples() != length)
        line.setSize(2, length, false, false, false);
    line.clear();
}

} // namespace nolk::audio::live
