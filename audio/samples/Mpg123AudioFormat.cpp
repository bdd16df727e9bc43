/*
 * Presents MP3 to the format registry, leaving the opening and decoding of streams to
 * Mpg123AudioFormatReader.
 */
#include "audio/samples/Mpg123AudioFormat.h"

#include "audio/samples/Mpg123AudioFormatReader.h"

namespace nolk::audio
{

Mpg123AudioFormat::Mpg123AudioFormat() : DecodingAudioFormat(Mpg123AudioFormatReader::formatName, ".mp3") {}

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    // Every rate of MPEG-1, 2 and 2.5.
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    // The reader delivers 32-bit float samples only, whatever the file's bit rate.
    return { 32 };
}

AudioFileOpening Mpg123AudioFormat::open(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return { Mpg123AudioFormatReader::open(stream, deleteStreamIfOpeningFails), {} };
}

} // namespace nolk::audio
