#pragma once

#include "tests/support/GeneratedAudioFiles.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::test
{

// Sample files for engine tests, written at test time. Each returns false (with the reason
// added as a test failure) when the file could not be written. WAV files are 32-bit float, so
// what the engine decodes equals what was generated.
class GeneratedSampleFiles
{
public:
    static bool writeSineWav(const juce::File& file, double sampleRate, int numChannels, std::int64_t numFrames,
                             double frequencyHz = 440.0, float amplitude = 0.5f);
    // Silence with one sample of amplitude at impulseFrame on every channel.
    static bool writeImpulseWav(const juce::File& file, double sampleRate, int numChannels, std::int64_t numFrames,
                                std::int64_t impulseFrame = 0, float amplitude = 1.0f);
    static bool writeNoiseWav(const juce::File& file, double sampleRate, int numChannels, std::int64_t numFrames,
                              float amplitude = 0.5f, std::int64_t seed = 1);

    // A correct WAV of the audio whose data chunk header then claims declaredFrames frames,
    // as a damaged or hostile file would. At most 0xFFFFFFFF bytes can be claimed.
    static bool writeWavDeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                        std::uint32_t declaredFrames);

    // A silent 32-bit float WAV written byte by byte, for channel counts no writer accepts.
    static bool writeSilentWavWithChannels(const juce::File& file, int numChannels, int numFrames,
                                           double sampleRate = 48000.0);

    static SampleGenerator impulse(std::int64_t frame, float amplitude);
};

} // namespace nolk::test
