#include "mcp/McpRenderedFileConversion.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace nolk::mcp
{
namespace
{
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t monoFrameLimit = std::int64_t { 1 } << 27;
constexpr std::int64_t stereoFrameLimit = std::int64_t { 1 } << 26;
constexpr int outputBufferBytes = 32768;

juce::String formatMcpRenderMemoryLimitMessage(std::int64_t bytes)
{
    return "MCP render is too large to post-process in memory (needs about "
           + juce::String(static_cast<double>(bytes) / 1048576.0, 1) + " MiB, limit " + "512"
           + " MiB). Render a shorter range or use WAV export until chunked writing is implemented.";
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    return a > largest - b ? largest : a + b;
}

// Linear interpolation between the two neighbouring source frames; equal rates copy.
void resample(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, double sourceRate,
              double targetRate)
{
    const int m = input.getNumSamples();
    const int w = output.getNumSamples();
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const float* in = input.getReadPointer(channel);
        float* out = output.getWritePointer(channel);
        for (int j = 0; j < w; ++j)
        {
            const double x = static_cast<double>(j) * sourceRate / targetRate;
            const int i0 = static_cast<int>(std::clamp(std::floor(x), 0.0, static_cast<double>(m - 1)));
            const int i1 = std::min(i0 + 1, m - 1);
            const auto fraction = static_cast<float>(x - i0);
            out[j] = in[i0] + (in[i1] - in[i0]) * fraction;
        }
    }
}

bool writeWav(const juce::File& destination, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth,
              juce::String& errorMessage)
{
    auto stream = std::make_unique<juce::FileOutputStream>(destination, outputBufferBytes);
    // The stream appends to an existing file; the file is written whole.
    if (! stream->openedOk() || ! stream->setPosition(0) || stream->truncate().failed())
    {
        errorMessage = "Could not create the render file.";
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), bitDepth, {}, 0));
    bool written = false;
    if (writer != nullptr)
    {
        stream.release(); // the writer owns it now
        written = writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()) && writer->flush();
        writer.reset();
    }
    else
    {
        stream.reset();
    }

    if (! written)
    {
        destination.deleteFile();
        errorMessage = "Could not write the render file.";
        return false;
    }
    return true;
}
} // namespace

std::optional<juce::String> mcpRenderMemoryLimitError(std::int64_t sourceFrames, std::int64_t outputFrames,
                                                      int channels)
{
    const std::int64_t total = saturatingAdd(sourceFrames, outputFrames);
    const std::int64_t limit = channels == 1 ? monoFrameLimit : stereoFrameLimit;
    if (outputFrames <= std::numeric_limits<int>::max() && sourceFrames < (std::int64_t { 1 } << 31) && total <= limit)
        return std::nullopt;

    const std::int64_t bytesPerFrame = 4 * static_cast<std::int64_t>(channels);
    const std::int64_t bytes = total > largest / bytesPerFrame ? largest : total * bytesPerFrame;
    return formatMcpRenderMemoryLimitMessage(bytes);
}

bool writeRenderedFile(const juce::File& source, const juce::File& destination, const juce::String& fileType,
                       double sampleRate, int bitDepth, int mp3BitRateKbps, juce::String& errorMessage,
                       const audio::Mp3EncoderFactory& makeEncoder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(source));
    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        errorMessage = "Rendered audio could not be decoded.";
        return false;
    }
    if (! (sampleRate > 0.0))
    {
        errorMessage = "Render target sample rate is invalid.";
        return false;
    }

    const double sourceRate = reader->sampleRate > 0.0 ? reader->sampleRate : sampleRate;
    const std::int64_t m = reader->lengthInSamples;
    const double outputLength = static_cast<double>(m) * sampleRate / sourceRate;
    if (! std::isfinite(outputLength) || outputLength >= 9223372036854775808.0)
    {
        errorMessage = formatMcpRenderMemoryLimitMessage(largest);
        return false;
    }
    const std::int64_t w = std::max<std::int64_t>(std::llround(outputLength), 1);
    const int channels = reader->numChannels >= 2 ? 2 : 1;
    if (const auto tooLarge = mcpRenderMemoryLimitError(m, w, channels))
    {
        errorMessage = *tooLarge;
        return false;
    }

    juce::AudioBuffer<float> input(channels, static_cast<int>(m));
    if (! reader->read(input.getArrayOfWritePointers(), channels, 0, static_cast<int>(m)))
    {
        errorMessage = "Rendered audio could not be read.";
        return false;
    }

    juce::AudioBuffer<float> output(channels, static_cast<int>(w));
    resample(input, output, sourceRate, sampleRate);
    input.setSize(0, 0);

    if (fileType == "mp3")
    {
        const auto outcome =
            audio::writeMp3File(destination, output, output.getNumSamples(), sampleRate, mp3BitRateKbps, makeEncoder);
        if (outcome == audio::Mp3WriteOutcome::written)
            return true;
        errorMessage = outcome == audio::Mp3WriteOutcome::fileNotCreated ? "Could not create the MP3 render file."
                                                                          : "Could not write the MP3 render file.";
        return false;
    }

    return writeWav(destination, output, sampleRate, bitDepth, errorMessage);
}

} // namespace nolk::mcp
