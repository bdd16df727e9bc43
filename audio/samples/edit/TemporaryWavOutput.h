#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace nolk::audio
{

// A new 32-bit float WAV file in the system's temporary folder that is deleted again unless
// it is finished: every failure path of a render leaves nothing behind.
class TemporaryWavOutput
{
public:
    enum class OpenResult
    {
        opened,
        noFile,
        noWriter
    };

    TemporaryWavOutput() = default;
    ~TemporaryWavOutput();

    TemporaryWavOutput(const TemporaryWavOutput&) = delete;
    TemporaryWavOutput& operator=(const TemporaryWavOutput&) = delete;

    OpenResult open(double sampleRate, int numChannels);

    // Valid after open returned opened and until finish or abandon.
    juce::AudioFormatWriter& writer() { return *wavWriter; }

    // Closes the writer, which completes the file, and hands the file over.
    juce::File finish();
    // Closes the writer and deletes the file.
    void abandon();

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter;
    bool finished { false };
};

} // namespace nolk::audio
