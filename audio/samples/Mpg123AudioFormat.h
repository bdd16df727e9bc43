#pragma once

#include "audio/samples/DecodingAudioFormat.h"

namespace nolk::audio
{

// The MP3 format of the registry: files named ".mp3", decoded by libmpg123 (Mpg123AudioFormatReader)
// in place of the framework's own MP3 decoder. Reads only; MP3 files are written by Mp3FileWriter.
class Mpg123AudioFormat final : public DecodingAudioFormat
{
public:
    Mpg123AudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool isCompressed() override { return true; }

    AudioFileOpening open(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
};

} // namespace nolk::audio
