#include "audio/samples/Mpg123AudioFormat.h"

#include "audio/samples/Mpg123AudioFormatReader.h"

namespace nolk::audio
{

Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat(Mpg123AudioFormatReader::formatName, ".mp3") {}

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    // Every rate of MPEG-1, 2 and 2.5.
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                            bool deleteStreamIfOpeningFails)
{
    return Mpg123AudioFormatReader::open(sourceStream, deleteStreamIfOpeningFails).release();
}

juce::AudioFormatWriter* Mpg123AudioFormat::createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                                            const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace nolk::audio
