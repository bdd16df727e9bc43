/*
 * Makes a WAV writer on a caller's stream; createFloat is create with the depth fixed at 32 bits.
 */
#include "audio/files/WavFileWriter.h"

namespace nolk::audio
{

std::unique_ptr<juce::AudioFormatWriter> WavFileWriter::create(std::unique_ptr<juce::OutputStream> stream,
                                                               double sampleRate, int numChannels,
                                                               int bitsPerSample)
{
    // The negated comparison also turns away NaN, which a test for sampleRate <= 0.0 would let
    // through.
    if (stream == nullptr || ! (sampleRate > 0.0) || numChannels < 1)
        return nullptr;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(numChannels), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return nullptr; // the stream is still ours and goes with it

    // Released only once a writer exists: before the null check a refusal would leak the stream,
    // and without it both owners would delete it.
    stream.release(); // the writer deletes it when it is done
    return writer;
}

std::unique_ptr<juce::AudioFormatWriter> WavFileWriter::createFloat(std::unique_ptr<juce::OutputStream> stream,
                                                                    double sampleRate, int numChannels)
{
    return create(std::move(stream), sampleRate, numChannels, floatBitsPerSample);
}

} // namespace nolk::audio
