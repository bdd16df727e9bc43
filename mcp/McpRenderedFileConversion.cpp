#include "mcp/McpRenderedFileConversion.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nolk::mcp
{
namespace
{
constexpr int outputBufferBytes = 32768;
// Output frames converted at a time: what the conversion holds does not grow with the song.
constexpr int framesPerBlock = 8192;

// The output frames of one block, made by linear interpolation between the two neighbouring
// source frames of each; equal rates copy. Positions are those of the whole file, so the blocks
// join without a seam.
class StreamingResampler
{
public:
    StreamingResampler(juce::AudioFormatReader& readerToUse, int channelsToUse, double sourceRateToUse,
                       double targetRateToUse)
        : reader(readerToUse), channels(channelsToUse), sourceRate(sourceRateToUse), targetRate(targetRateToUse),
          lastFrame(reader.lengthInSamples - 1),
          input(channels, static_cast<int>(std::ceil(framesPerBlock * sourceRate / targetRate)) + 4),
          output(channels, framesPerBlock)
    {
    }

    // Frames `first` to `first + count - 1` of the output into `block()`; false when the source
    // could not be read.
    bool convert(std::int64_t first, int count)
    {
        const auto inputStart = sourceIndex(first);
        const auto inputEnd = std::min(sourceIndex(first + count - 1) + 1, lastFrame);
        const auto inputFrames = static_cast<int>(inputEnd - inputStart + 1);

        if (inputFrames > input.getNumSamples()
            || ! reader.read(input.getArrayOfWritePointers(), channels, inputStart, inputFrames))
            return false;

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* in = input.getReadPointer(channel);
            float* out = output.getWritePointer(channel);

            for (int j = 0; j < count; ++j)
            {
                const double x = position(first + j);
                const auto i0 = sourceIndex(first + j);
                const auto i1 = std::min(i0 + 1, lastFrame);
                const auto fraction = static_cast<float>(x - static_cast<double>(i0));
                const float a = in[i0 - inputStart];
                out[j] = a + (in[i1 - inputStart] - a) * fraction;
            }
        }

        return true;
    }

    const juce::AudioBuffer<float>& block() const noexcept { return output; }

private:
    double position(std::int64_t outputFrame) const noexcept
    {
        return static_cast<double>(outputFrame) * sourceRate / targetRate;
    }

    std::int64_t sourceIndex(std::int64_t outputFrame) const noexcept
    {
        return static_cast<std::int64_t>(
            std::clamp(std::floor(position(outputFrame)), 0.0, static_cast<double>(lastFrame)));
    }

    juce::AudioFormatReader& reader;
    const int channels;
    const double sourceRate;
    const double targetRate;
    const std::int64_t lastFrame;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> output;
};

// Where converted blocks go: a WAV or an MP3 file.
class RenderedFileSink
{
public:
    virtual ~RenderedFileSink() = default;
    virtual bool write(const juce::AudioBuffer<float>& block, int frames) = 0;
    // Completes the file; false with the message set, and then no file is left.
    virtual bool finish(juce::String& errorMessage) = 0;
};

class WavSink final : public RenderedFileSink
{
public:
    WavSink(const juce::File& destinationToWrite, double sampleRate, int channels, int bitDepth)
        : destination(destinationToWrite)
    {
        auto stream = std::make_unique<juce::FileOutputStream>(destination, outputBufferBytes);
        // The stream appends to an existing file; the file is written whole.
        if (! stream->openedOk() || ! stream->setPosition(0) || stream->truncate().failed())
            return;

        opened = true;
        juce::WavAudioFormat wav;
        writer.reset(wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(channels), bitDepth, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
    }

    ~WavSink() override
    {
        if (opened && ! finished)
            discard();
    }

    // The destination could be opened for writing.
    bool isOpen() const noexcept { return opened; }

    bool write(const juce::AudioBuffer<float>& block, int frames) override
    {
        failed = failed || writer == nullptr || ! writer->writeFromAudioSampleBuffer(block, 0, frames);
        return ! failed;
    }

    bool finish(juce::String& errorMessage) override
    {
        finished = true;
        failed = failed || writer == nullptr || ! writer->flush();
        writer.reset(); // completes the header
        if (! failed)
            return true;
        discard();
        errorMessage = "Could not write the render file.";
        return false;
    }

private:
    void discard()
    {
        writer.reset();
        destination.deleteFile();
    }

    juce::File destination;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool opened { false };
    bool failed { false };
    bool finished { false };
};

class Mp3Sink final : public RenderedFileSink
{
public:
    Mp3Sink(const juce::File& destination, double sampleRate, int channels, int bitRateKbps,
            const audio::Mp3EncoderFactory& makeEncoder)
        : writer(destination, channels, sampleRate, bitRateKbps, makeEncoder)
    {
    }

    bool write(const juce::AudioBuffer<float>& block, int frames) override
    {
        return writer.write(block.getReadPointer(0), block.getNumChannels() > 1 ? block.getReadPointer(1) : nullptr,
                            frames);
    }

    bool finish(juce::String& errorMessage) override
    {
        const auto outcome = writer.finish();
        if (outcome == audio::Mp3WriteOutcome::written)
            return true;
        errorMessage = outcome == audio::Mp3WriteOutcome::fileNotCreated ? "Could not create the MP3 render file."
                                                                          : "Could not write the MP3 render file.";
        return false;
    }

private:
    audio::Mp3StreamWriter writer;
};
} // namespace

bool writeRenderedFile(const juce::File& source, const juce::File& destination, const juce::String& fileType,
                       double sampleRate, int bitDepth, int mp3BitRateKbps, juce::String& errorMessage,
                       const std::function<bool()>& stopRequested, const audio::Mp3EncoderFactory& makeEncoder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(source));
    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        errorMessage = "Rendered audio could not be decoded.";
        return false;
    }
    if (! (sampleRate > 0.0) || ! std::isfinite(sampleRate))
    {
        errorMessage = "Render target sample rate is invalid.";
        return false;
    }

    const double sourceRate = reader->sampleRate > 0.0 ? reader->sampleRate : sampleRate;
    const double outputLength = static_cast<double>(reader->lengthInSamples) * sampleRate / sourceRate;
    // A render is at most hours long; a length beyond that comes from no real source.
    if (! std::isfinite(outputLength) || outputLength >= 9.0e15)
    {
        errorMessage = "Rendered audio could not be decoded.";
        return false;
    }
    const std::int64_t outputFrames = std::max<std::int64_t>(std::llround(outputLength), 1);
    const int channels = reader->numChannels >= 2 ? 2 : 1;

    std::unique_ptr<RenderedFileSink> sink;
    if (fileType == "mp3")
    {
        sink = std::make_unique<Mp3Sink>(destination, sampleRate, channels, mp3BitRateKbps, makeEncoder);
    }
    else
    {
        auto wav = std::make_unique<WavSink>(destination, sampleRate, channels, bitDepth);
        if (! wav->isOpen())
        {
            errorMessage = "Could not create the render file.";
            return false;
        }
        sink = std::move(wav);
    }

    StreamingResampler resampler(*reader, channels, sourceRate, sampleRate);

    for (std::int64_t first = 0; first < outputFrames; first += framesPerBlock)
    {
        if (stopRequested && stopRequested())
        {
            errorMessage = "The render was stopped.";
            return false; // the sink goes with the file it began
        }
        const auto count = static_cast<int>(std::min<std::int64_t>(framesPerBlock, outputFrames - first));
        if (! resampler.convert(first, count))
        {
            errorMessage = "Rendered audio could not be read.";
            return false; // the sink goes with the file it began
        }
        if (! sink->write(resampler.block(), count))
            break; // finish says why
    }

    return sink->finish(errorMessage);
}

} // namespace nolk::mcp
