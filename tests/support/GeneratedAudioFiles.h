#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace nolk::test
{

// The value of one sample of a generated sound, from -1 to 1.
using SampleGenerator = std::function<float(int channel, std::int64_t frame)>;

// A sound to write into a test file.
struct GeneratedAudio
{
    double sampleRate { 44100.0 };
    int numChannels { 2 };
    std::int64_t numFrames { 4410 };
    // WAV: 8, 16, 24 or 32 (float); AIFF: 8, 16 or 24; FLAC: 16 or 24. Ogg and MP3 ignore it.
    int bitsPerSample { 16 };
    SampleGenerator sample; // null: silence
};

// Writes audio fixture files at test time. Each writer replaces the file and returns false
// (with the reason added as a test failure) when the file could not be written.
class GeneratedAudioFiles
{
public:
    static bool writeWav(const juce::File& file, const GeneratedAudio& audio);
    static bool writeAiff(const juce::File& file, const GeneratedAudio& audio);
    // A WAV whose header announces all of the audio but whose file ends 56 bytes into it: a
    // copy cut short, as a failed download or a full disk leaves it.
    static bool writeTruncatedWav(const juce::File& file, const GeneratedAudio& audio);
    // An AIFF-C file of 16-bit little-endian samples ("sowt") or, for 32 bits, 32-bit floats
    // ("fl32"), written by hand since the framework writes AIFF only.
    static bool writeAifc(const juce::File& file, const GeneratedAudio& audio);
    static bool writeFlac(const juce::File& file, const GeneratedAudio& audio);
    static bool writeOggVorbis(const juce::File& file, const GeneratedAudio& audio);
    // Encoded by the `lame` command from a 16-bit WAV; an MP3 decodes to a few frames more
    // than it was given, since the encoder pads its frames.
    static bool writeMp3(const juce::File& file, const GeneratedAudio& audio);

    // A 441 Hz sine of amplitude 0.5, 16-bit where the format asks.
    static GeneratedAudio tone(double sampleRate, int numChannels, std::int64_t numFrames);

    static SampleGenerator silence();
    static SampleGenerator constant(float value);
    static SampleGenerator sine(double frequencyHz, double sampleRate, float amplitude);
    // Uniform noise from -amplitude to amplitude, the same for the same seed.
    static SampleGenerator noise(float amplitude, std::int64_t seed);
};

} // namespace nolk::test
