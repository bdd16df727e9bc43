/*
 * Changes the length of a region of an audio file, either as a whole or only up to a bend point,
 * and writes a temporary WAV. The whole-region stretch loads its input into memory, runs it
 * through the stretcher and writes the result. The bend writes its front part first and then
 * streams the untouched tail after it. When the front changes length, the bend calls the
 * whole-region stretch, copies that intermediate file into its own output and deletes it.
 */
#include "audio/samples/edit/AudioSampleCropRenderer.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/edit/RubberBandTimeStretcher.h"
#include "audio/samples/edit/SampleEditFrame.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace nolk::audio
{

using namespace sampleedit;

namespace
{
constexpr const char* stretchedNoun = "stretched sample";
constexpr const char* bentNoun = "bent sample";
// Buffers and the stretcher count frames in int, so source and target lengths have to stay within
// this for the casts below to hold.
constexpr std::int64_t maxStretchFrames = std::numeric_limits<std::int32_t>::max();
} // namespace

AudioSampleCropRenderResult AudioSampleCropRenderer::renderTimeStretchedCopy(const juce::File& file,
                                                                             std::int64_t start, std::int64_t end,
                                                                             std::int64_t targetLength) const
{
    auto reader = openUsableSource(file);
    if (reader == nullptr)
        return failure(sourceUnreadableMessage);

    const auto range = pointClampedRange(reader->lengthInSamples, start, end);
    const auto frames = range.length();
    if (frames > maxStretchFrames)
        return failure("Stretch region is too long.");

    // A zero or negative target becomes one frame instead of an error.
    const auto target = std::clamp<std::int64_t>(targetLength, 1, maxStretchFrames);
    if (frames == target)
    {
        // Equal lengths need no stretching. The reader is released first because the crop opens
        // the same file itself.
        reader.reset();
        return renderCroppedCopy(file, range.start, range.end, false);
    }

    const auto numChannels = std::min(static_cast<int>(reader->numChannels), TimeStretcher::maxChannels);
    const auto sampleRate = reader->sampleRate;

    try
    {
        juce::AudioBuffer<float> input(numChannels, static_cast<int>(frames));
        if (! reader->read(input.getArrayOfWritePointers(), numChannels, range.start, static_cast<int>(frames)))
            return failure("Failed to read the source sample for stretch.");
        reader.reset();

        juce::AudioBuffer<float> stretched(numChannels, static_cast<int>(target));
        // Starts from silence, so frames the stretcher does not fill hold zeros, not leftover
        // memory.
        stretched.clear();

        RubberBandTimeStretcher stretcher;
        const auto sizes = TimeStretcher::blockSizesForSampleRate(sampleRate);
        // The second call runs only if the first succeeds, and a refusal by either one ends in the
        // same message.
        if (! stretcher.configure(numChannels, sizes.blockSamples, sizes.intervalSamples, sampleRate)
            || ! stretcher.exact(input.getArrayOfReadPointers(), static_cast<int>(frames),
                                 stretched.getArrayOfWritePointers(), static_cast<int>(target)))
            return failure("Source sample is too short for high-quality stretch.");
        // Frees the input before the file is written, as both whole buffers would otherwise stay
        // in memory.
        input.setSize(0, 0);

        TemporaryWavOutput output;
        if (const auto message = openOutput(output, sampleRate, numChannels, stretchedNoun); message.isNotEmpty())
            return failure(message);
        if (! output.writer().writeFromAudioSampleBuffer(stretched, 0, static_cast<int>(target)))
            return failure(writeFailedMessage(stretchedNoun));

        return success(output, sampleRate, numChannels, target);
    }
    catch (const std::bad_alloc&)
    {
        // A region too large for memory is refused like any other that cannot be read.
        return failure("Failed to read the source sample for stretch.");
    }
}

AudioSampleCropRenderResult AudioSampleCropRenderer::renderTimelineBendCopy(const juce::File& file,
                                                                            std::int64_t regionStart,
                                                                            std::int64_t bendPoint,
                                                                            std::int64_t regionEnd,
                                                                            std::int64_t bendLength) const
{
    auto reader = openUsableSource(file);
    if (reader == nullptr)
        return failure(sourceUnreadableMessage);

    const auto range = pointClampedRange(reader->lengthInSamples, regionStart, regionEnd);
    const auto bend = std::clamp(bendPoint, range.start, range.end);
    // Zero stands for a dropped front. With region 1000..5000, bend point 2000 and bend length
    // 1500, 1000 source frames become 1500 and the tail of 3000 follows, giving 4500 frames.
    const std::int64_t front = bendLength < 1 ? 0 : std::min(bendLength, maxStretchFrames);

    // A front that is wanted needs source frames to stretch. When the front is dropped, the tail
    // is all that is left, so the next check requires one. Both run before the output is opened.
    if (bendLength >= 1 && bend <= range.start)
        return failure("Bend source region is empty.");
    if (bendLength < 1 && bend >= range.end)
        return failure("Bend result is empty.");

    const auto numChannels = static_cast<int>(reader->numChannels);
    const auto tail = range.end - bend;
    TemporaryWavOutput output;
    if (const auto message = openOutput(output, reader->sampleRate, numChannels, bentNoun); message.isNotEmpty())
        return failure(message);

    if (front >= 1)
    {
        // A front that keeps its length is copied straight from the source, without an
        // intermediate file.
        if (bend - range.start == front)
        {
            if (! output.writer().writeFromAudioReader(*reader, range.start, front))
                return failure(writeFailedMessage(bentNoun));
        }
        else
        {
            // This opens the source a second time, while the reader here stays open for the tail.
            auto stretched = renderTimeStretchedCopy(file, range.start, bend, front);
            if (! stretched.succeeded)
                return failure(stretched.errorMessage.isNotEmpty() ? stretched.errorMessage
                                                                    : juce::String("Could not render the bent sample."));

            auto stretchedReader = sharedAudioFormatRegistry().createReaderFor(stretched.file);
            const bool copied = stretchedReader != nullptr && stretchedReader->lengthInSamples > 0
                                && output.writer().writeFromAudioReader(*stretchedReader, 0,
                                                                        stretchedReader->lengthInSamples);
            // The reader has to go before the deletion, since Windows can refuse to delete an open
            // file. The file is deleted whether or not the copy worked, because this method owns
            // it once the stretch succeeds.
            stretchedReader.reset();
            stretched.file.deleteFile();
            if (! copied)
                return failure(writeFailedMessage(bentNoun));
        }
    }

    // Must follow the front, as the writer appends and the two parts join at the bend point.
    if (tail > 0 && ! output.writer().writeFromAudioReader(*reader, bend, tail))
        return failure(writeFailedMessage(bentNoun));

    return success(output, reader->sampleRate, numChannels, front + tail);
}

} // namespace nolk::audio
