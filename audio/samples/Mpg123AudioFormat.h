#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace nolk::audio
{

// The MP3 format of the registry: files named ".mp3", decoded by libmpg123 (Mpg123AudioFormatReader)
// in place of the framework's own MP3 decoder. Reads only; MP3 files are written by Mp3FileWriter.
class Mpg123AudioFormat final : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    // Never: this format only decodes.
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;
};

} // namespace nolk::audio
