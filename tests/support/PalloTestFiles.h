#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nolk::test
{

// A PCM WAV file in memory: the 44-byte canonical header and frames x channels samples of
// `bitsPerSample` bits, filled with bytes that depend on `seed`.
std::string pcmWavBytes(int numChannels, std::uint32_t sampleRate, int bitsPerSample, std::uint32_t frames,
                        std::uint32_t seed = 1);

// The framework's own text form of bytes ("<count>.<six-bit characters>").
juce::String memoryBlockText(const std::string& bytes);

// A Pallo phone project file, built element by element: "PalloState" with "Parameters" and a
// "ProjectState" holding 32 empty "Pad" elements (or as many as asked), "Pattern", "Song" and
// "UiState". Attributes are set straight on the elements.
class PalloProjectFile
{
public:
    explicit PalloProjectFile(int padCount = 32);

    juce::XmlElement& root() { return *document; }
    juce::XmlElement& projectState();
    juce::XmlElement& pad(int index);
    juce::XmlElement& uiState();

    // A "PARAM" "manualBpm" with this value.
    void setTempo(const juce::String& value);

    // Gives Pallo pad `index` a sample: its name, the bytes in the memory-block text form and
    // the length in frames.
    void setSample(int index, const juce::String& sampleName, const std::string& wavBytes,
                   std::int64_t lengthInSamples);

    // A new "PatternSlot" with this step count (none written when 0).
    juce::XmlElement& addPattern(int stepCount = 16);

    // Sets one row attribute ("patternRowMask", "patternRowVelocities", ...) of pad row `row`.
    static void setRow(juce::XmlElement& pattern, const juce::String& rowName, int row, const std::string& bytes);

    void addSongEntry(int patternIndex, int repeatCount = 1);

    std::string text() const;
    bool writeTo(const juce::File& file) const;

private:
    juce::XmlElement& child(juce::XmlElement& parent, const juce::String& tag);

    std::unique_ptr<juce::XmlElement> document;
};

} // namespace nolk::test
