#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace nolk::test
{

// A WAV file read back whole, with what its header says.
struct CheckedWav
{
    bool readable { false };
    bool floatingPoint { false };
    int bitsPerSample { 0 };
    int numChannels { 0 };
    double sampleRate { 0.0 };
    std::int64_t numFrames { 0 };
    float peak { 0.0f }; // the largest absolute sample of every channel
    juce::AudioBuffer<float> audio;

    // Reads the file; a file that is missing or not a WAV reads as not readable.
    static CheckedWav read(const juce::File& file);

    // Whether it is a readable stereo WAV of 32-bit float samples at the rate, of that many
    // frames, whose samples are all finite.
    ::testing::AssertionResult isStereoFloat(double expectedSampleRate, std::int64_t expectedFrames) const;
};

} // namespace nolk::test
