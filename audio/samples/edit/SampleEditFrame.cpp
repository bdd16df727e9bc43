/*
 * Gives the sample renderers a common start and end: a source is opened or refused, a range is
 * forced onto real frames, and an output either opens or yields a message. A result then carries
 * either a message or the finished file with its metadata.
 */
#include "audio/samples/edit/SampleEditFrame.h"

#include "audio/samples/AudioFormatRegistry.h"

#include <algorithm>

namespace nolk::audio::sampleedit
{

std::unique_ptr<juce::AudioFormatReader> openUsableSource(const juce::File& file)
{
    auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return nullptr;
    return reader;
}

FrameRange pointClampedRange(std::int64_t length, std::int64_t start, std::int64_t end) noexcept
{
    FrameRange range;
    // Needs a length of at least 1. With 100 frames, 150 to 120 becomes 99 to 100, and 40 to 10
    // becomes 40 to 41.
    range.start = start < 0 ? 0 : std::min(start, length - 1);
    range.end = end <= range.start ? range.start + 1 : std::min(end, length);
    return range;
}

juce::String temporaryFileMessage(const char* noun)
{
    return "Could not create a temporary file for the " + juce::String(noun) + ".";
}

juce::String writerMessage(const char* noun)
{
    return "Could not create an audio writer for the " + juce::String(noun) + ".";
}

juce::String writeFailedMessage(const char* noun)
{
    return "Failed to write the " + juce::String(noun) + ".";
}

juce::String openOutput(TemporaryWavOutput& output, double sampleRate, int numChannels, const char* noun)
{
    switch (output.open(sampleRate, numChannels))
    {
        case TemporaryWavOutput::OpenResult::opened: return {};
        case TemporaryWavOutput::OpenResult::noFile: return temporaryFileMessage(noun);
        case TemporaryWavOutput::OpenResult::noWriter: return writerMessage(noun);
    }
    return writerMessage(noun);
}

AudioSampleCropRenderResult failure(const juce::String& message)
{
    AudioSampleCropRenderResult result;
    result.errorMessage = message;
    return result;
}

domain::AudioSampleMetadata metadataFor(double sampleRate, int numChannels, std::int64_t frames)
{
    domain::AudioSampleMetadata metadata;
    metadata.sampleRate = sampleRate;
    metadata.numChannels = numChannels;
    metadata.lengthInSamples = frames;
    // A rate of zero or below gives a duration of 0 instead of a division by it; 88200 frames at
    // 44100 Hz give 2 seconds.
    metadata.durationSeconds = sampleRate > 0.0 ? static_cast<double>(frames) / sampleRate : 0.0;
    return metadata;
}

AudioSampleCropRenderResult success(TemporaryWavOutput& output, double sampleRate, int numChannels,
                                    std::int64_t frames)
{
    AudioSampleCropRenderResult result;
    result.succeeded = true;
    // Finishing closes the writer, so the file is complete before it is handed over and the
    // output's destructor no longer deletes it.
    result.file = output.finish();
    result.metadata = metadataFor(sampleRate, numChannels, frames);
    return result;
}

} // namespace nolk::audio::sampleedit
