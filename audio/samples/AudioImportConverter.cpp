#include "audio/samples/AudioImportConverter.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/files/WavFileWriter.h"
#include "audio/samples/AudioFormatRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nolk::audio
{

namespace
{

AudioImportConversion conversionFailure(const char* message)
{
    AudioImportConversion result;
    result.errorMessage = message;
    return result;
}

// Deletes the temporary file on every way out unless the conversion hands it over.
class TemporaryFileOwner
{
public:
    explicit TemporaryFileOwner(juce::File fileToOwn) : file(std::move(fileToOwn)) {}
    ~TemporaryFileOwner()
    {
        if (owned)
            file.deleteFile();
    }

    TemporaryFileOwner(const TemporaryFileOwner&) = delete;
    TemporaryFileOwner& operator=(const TemporaryFileOwner&) = delete;

    const juce::File& get() const { return file; }

    juce::File release()
    {
        owned = false;
        return file;
    }

private:
    juce::File file;
    bool owned { true };
};

} // namespace

AudioImportConversion AudioImportConverter::convert(const juce::File& source,
                                                    const AudioAssetImportOptions& options) const
{
    return convert(source, options, {}, {});
}

AudioImportConversion AudioImportConverter::convert(const juce::File& source, const AudioAssetImportOptions& options,
                                                    const juce::File& outputFolder,
                                                    const std::function<bool(double)>& keepGoing) const
{
    auto reader = sharedAudioFormatRegistry().createReaderFor(source);
    if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0)
        || reader->numChannels == 0)
        return conversionFailure("Source sample could not be read for conversion.");

    const double sourceRate = reader->sampleRate;
    const double targetRate = options.targetSampleRateFor(sourceRate);
    const int outputChannels = std::min(static_cast<int>(reader->numChannels), maximumOutputChannels);
    const auto outputLength = std::max<std::int64_t>(
        1, std::llround(static_cast<double>(reader->lengthInSamples) * targetRate / sourceRate));
    const int bitsPerSample = options.writtenBitsPerSample();

    const auto createdFile = outputFolder == juce::File()
                                 ? PrivateTemporaryFolder::forCurrentUser().createUniqueFile("wav")
                                 : PrivateTemporaryFolder(outputFolder).createUniqueFile("wav");
    if (! createdFile)
        return conversionFailure("Could not create a temporary file for converted audio.");
    TemporaryFileOwner temporaryOwner(*createdFile);

    auto stream = std::make_unique<juce::FileOutputStream>(temporaryOwner.get(), outputStreamBufferBytes);
    if (! stream->openedOk())
        return conversionFailure("Could not create a temporary file for converted audio.");

    // A 32-bit WAV is IEEE float, which is what float32 asks for.
    auto writer = WavFileWriter::create(std::move(stream), targetRate, outputChannels, bitsPerSample);
    if (writer == nullptr)
        return conversionFailure("Could not create an audio writer for converted audio.");

    juce::AudioFormatReaderSource readerSource(reader.release(), true);
    juce::ResamplingAudioSource resampler(&readerSource, false, outputChannels);
    resampler.setResamplingRatio(sourceRate / targetRate);
    resampler.prepareToPlay(blockSizeFrames, targetRate);

    juce::AudioBuffer<float> block(outputChannels, blockSizeFrames);
    std::int64_t framesWritten = 0;

    while (framesWritten < outputLength)
    {
        const int frames = static_cast<int>(std::min<std::int64_t>(blockSizeFrames, outputLength - framesWritten));
        block.clear();
        juce::AudioSourceChannelInfo channelInfo(&block, 0, frames);
        resampler.getNextAudioBlock(channelInfo);

        if (! writer->writeFromAudioSampleBuffer(block, 0, frames))
            break;

        framesWritten += frames;
        if (keepGoing && ! keepGoing(static_cast<double>(framesWritten) / static_cast<double>(outputLength)))
        {
            writer.reset();
            return conversionFailure(stoppedMessage);
        }
    }

    resampler.releaseResources();

    if (framesWritten < outputLength)
    {
        writer.reset();
        return conversionFailure("Failed to write converted audio.");
    }

    writer.reset(); // completes the WAV header

    AudioImportConversion result;
    result.succeeded = true;
    result.temporaryFile = temporaryOwner.release();
    result.sampleRate = targetRate;
    result.numChannels = outputChannels;
    result.lengthInSamples = outputLength;
    result.durationSeconds = static_cast<double>(outputLength) / targetRate;
    result.bitsPerSample = bitsPerSample;
    return result;
}

} // namespace nolk::audio
