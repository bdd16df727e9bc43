#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace nolk::audio
{

// The one place that makes WAV writers, so every file the program writes has the same format
// rules: 32 bits per sample is IEEE float (JUCE's WAV writer stores 32-bit samples as float),
// 16 and 24 bits are integer PCM.
class WavFileWriter
{
public:
    static constexpr int floatBitsPerSample = 32;

    // A writer that owns the stream from now on. When no writer can be made (no stream, a
    // rate or channel count the format refuses) the stream is deleted here and nothing is
    // returned; the caller then removes the file it opened.
    static std::unique_ptr<juce::AudioFormatWriter> create(std::unique_ptr<juce::OutputStream> stream,
                                                           double sampleRate, int numChannels, int bitsPerSample);

    // The 32-bit float form every renderer uses.
    static std::unique_ptr<juce::AudioFormatWriter> createFloat(std::unique_ptr<juce::OutputStream> stream,
                                                                double sampleRate, int numChannels);
};

} // namespace nolk::audio
