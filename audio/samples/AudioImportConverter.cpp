/*
 * Decodes a source file through the shared registry's reader, resamples it and writes the result
 * to a temporary WAV file. Both convert overloads end in convertChecked, which pulls blocks from
 * the resampler, which in turn pulls source frames from CheckedReaderSource. A pull has no way to
 * return an error, so the source remembers a failed read and convertChecked asks for it after each
 * block, before writing. TemporaryFileOwner holds the output file until the success path releases
 * it, so an early return or an exception deletes it.
 */
#include "audio/samples/AudioImportConverter.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/files/WavFileWriter.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/UnplayableSamples.h"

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
    // succeeded stays false and temporaryFile stays empty, so a failure never names a file.
    AudioImportConversion result;
    result.errorMessage = message;
    return result;
}

// Feeds the resampler from the reader: the reader's frames and silence after them (the
// resampler's tail), never silence in place of a read that failed. Damaged float samples become
// silence and are counted.
class CheckedReaderSource final : public juce::AudioSource
{
public:
    CheckedReaderSource(juce::AudioFormatReader& readerToUse, int channelsToRead)
        : reader(readerToUse), channels(channelsToRead)
    {
    }

    // Nothing is rewound here: position starts at 0 on construction, so one instance serves a
    // single pass over the reader.
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        info.clearActiveBufferRegion();
        // With 100 frames left and 512 asked for, this gives 100, and the other 412 stay silent
        // from the clear above. Past the end the difference is negative and clamps to 0.
        const auto frames = static_cast<int>(
            std::clamp<std::int64_t>(reader.lengthInSamples - position, 0, info.numSamples));
        if (frames > 0 && ! failed)
        {
            // Refers to the caller's own channels from startSample on, so the read and the
            // silencing below work in place and count from frame 0.
            juce::AudioBuffer<float> region(info.buffer->getArrayOfWritePointers(), channels, info.startSample, frames);
            // Once set, failed stays set, because the condition above skips further reads.
            failed = ! reader.read(&region, 0, frames, position, true, true);
            replaced += silenceUnplayableSamples(region.getArrayOfWritePointers(), channels, 0, frames);
        }
        // Advances by the whole request, also past the end, so later pulls keep giving silence for
        // the resampler's tail.
        position += info.numSamples;
    }

    bool readFailed() const noexcept { return failed; }
    std::int64_t replacedSamples() const noexcept { return replaced; }

private:
    juce::AudioFormatReader& reader;
    int channels;
    std::int64_t position { 0 };
    std::int64_t replaced { 0 };
    bool failed { false };
};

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
        // Only the flag changes; the path stays in file, and the destructor then leaves the file
        // on disk.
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
    // The empty folder selects the private temporary folder, and the empty function means that
    // nobody is asked whether to go on.
    return convert(source, options, {}, {});
}

AudioImportConversion AudioImportConverter::convert(const juce::File& source, const AudioAssetImportOptions& options,
                                                    const juce::File& outputFolder,
                                                    const std::function<bool(double)>& keepGoing) const
{
    // Every buffer here is sized from checked fields, and a failed allocation still leaves no
    // temporary file behind: the owners below delete it on the way out.
    try
    {
        return convertChecked(source, options, outputFolder, keepGoing);
    }
    catch (const std::bad_alloc&)
    {
        return conversionFailure(outOfMemoryMessage);
    }
}

AudioImportConversion AudioImportConverter::convertChecked(const juce::File& source,
                                                           const AudioAssetImportOptions& options,
                                                           const juce::File& outputFolder,
                                                           const std::function<bool(double)>& keepGoing) const
{
    // The registry's reader holds what the file really decodes to, within what its size can
    // hold, whatever its header declares; the output is sized from that.
    auto reader = sharedAudioFormatRegistry().createReaderFor(source);
    // The negated comparison also refuses a rate that is not a number, which a plain test for <= 0
    // would let through to the divisions below.
    if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0)
        || reader->numChannels == 0)
        return conversionFailure(unreadableSourceMessage);

    const double sourceRate = reader->sampleRate;
    const double targetRate = options.targetSampleRateFor(sourceRate);
    const int outputChannels = std::min(static_cast<int>(reader->numChannels), maximumOutputChannels);
    // 44100 frames at 44100 Hz become 48000 frames at 48000 Hz. A single frame taken from 96000 Hz
    // to 8000 Hz would round to 0, so the minimum of 1 keeps the output from being empty.
    const auto outputLength = std::max<std::int64_t>(
        1, std::llround(static_cast<double>(reader->lengthInSamples) * targetRate / sourceRate));
    const int bitsPerSample = options.writtenBitsPerSample();

    const auto createdFile = outputFolder == juce::File()
                                 ? PrivateTemporaryFolder::forCurrentUser().createUniqueFile("wav")
                                 : PrivateTemporaryFolder(outputFolder).createUniqueFile("wav");
    if (! createdFile)
        return conversionFailure("Could not create a temporary file for converted audio.");
    // Declared before the stream and the writer, so it is destroyed after them and deletes a file
    // that is already closed.
    TemporaryFileOwner temporaryOwner(*createdFile);

    auto stream = std::make_unique<juce::FileOutputStream>(temporaryOwner.get(), outputStreamBufferBytes);
    if (! stream->openedOk())
        return conversionFailure("Could not create a temporary file for converted audio.");

    // A 32-bit WAV is IEEE float, which is what float32 asks for.
    auto writer = WavFileWriter::create(std::move(stream), targetRate, outputChannels, bitsPerSample);
    if (writer == nullptr)
        return conversionFailure("Could not create an audio writer for converted audio.");

    // The resampler holds the source frames of one pull: at a ratio of many source frames to one
    // (768 kHz to 8 kHz) a block is pulled in slices.
    const double ratio = sourceRate / targetRate;
    // From 768000 Hz to 8000 Hz the ratio is 96, and 131072 / 96 rounds down to 1365 frames a
    // pull. At a ratio of 1 or less the block size is the limit. The lower bound of 1 keeps the
    // pull loop moving.
    const int framesPerPull = static_cast<int>(std::clamp<double>(
        std::floor(largestSourceFramesPerRead / std::max(ratio, 1.0)), 1.0, blockSizeFrames));
    CheckedReaderSource readerSource(*reader, outputChannels);
    // The false leaves ownership of the source here, since it lives on the stack.
    juce::ResamplingAudioSource resampler(&readerSource, false, outputChannels);
    // The ratio is set before prepareToPlay because the resampler sizes its input buffer from it
    // there.
    resampler.setResamplingRatio(ratio);
    resampler.prepareToPlay(framesPerPull, targetRate);

    juce::AudioBuffer<float> block(outputChannels, blockSizeFrames);
    std::int64_t framesWritten = 0;

    while (framesWritten < outputLength)
    {
        const int frames = static_cast<int>(std::min<std::int64_t>(blockSizeFrames, outputLength - framesWritten));
        block.clear();
        // With 1365 frames a pull, a full block of 32768 takes 25 pulls, the last one of 8 frames.
        for (int pulled = 0; pulled < frames;)
        {
            const auto slice = std::min(framesPerPull, frames - pulled);
            juce::AudioSourceChannelInfo channelInfo(&block, pulled, slice);
            resampler.getNextAudioBlock(channelInfo);
            pulled += slice;
        }
        // Asked before the write, so a block with silence in place of undecoded frames never
        // reaches the file.
        if (readerSource.readFailed())
        {
            writer.reset();
            return conversionFailure(undecodableEndMessage);
        }

        // Leaves framesWritten short of outputLength, which the check after the loop turns into a
        // failure.
        if (! writer->writeFromAudioSampleBuffer(block, 0, frames))
            break;

        framesWritten += frames;
        // The last block reports exactly 1.0, and a false answer still cancels then.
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
    if (readerSource.replacedSamples() > 0)
        juce::Logger::writeToLog("Nolk Studio audio import: replaced " + juce::String(readerSource.replacedSamples())
                                 + " damaged samples (not a number, infinite or beyond +96 dBFS) with silence name="
                                 + source.getFileName());

    AudioImportConversion result;
    result.succeeded = true;
    // Released only after the writer has closed the file, so the caller receives a complete WAV.
    result.temporaryFile = temporaryOwner.release();
    result.sampleRate = targetRate;
    result.numChannels = outputChannels;
    result.lengthInSamples = outputLength;
    result.durationSeconds = static_cast<double>(outputLength) / targetRate;
    result.bitsPerSample = bitsPerSample;
    return result;
}

} // namespace nolk::audio
