#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace nolk::audio
{

class PrivateTemporaryFolder;

// A new 32-bit float WAV file that is deleted again unless it is finished: every failure path
// of a render leaves nothing behind. It is made in this user's private temporary folder under
// a random name, or in a given folder under the first free numbered name of a stem.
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
    // "<stem>.wav", else "<stem>(2).wav", ... in the folder, created when missing.
    OpenResult open(const PrivateTemporaryFolder& folder, const juce::String& stem, double sampleRate, int numChannels);

    // Valid after open returned opened and until finish or abandon.
    juce::AudioFormatWriter& writer() { return *wavWriter; }

    // Writes the header and whatever is still buffered; false when the file refused any of it.
    bool flush();
    // Closes the writer, which completes the file, and hands the file over.
    juce::File finish();
    // Closes the writer and deletes the file.
    void abandon();

private:
    OpenResult openCreated(const std::optional<juce::File>& created, double sampleRate, int numChannels);

    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter;
    juce::FileOutputStream* stream { nullptr }; // owned by the writer
    bool finished { false };
};

} // namespace nolk::audio
