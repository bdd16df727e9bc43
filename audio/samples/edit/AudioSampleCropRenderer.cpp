/*
 * Streams frames from a source audio file into a temporary WAV, for plain or reversed crops,
 * single-channel copies and copies with a region cut out. The three methods share one path: open
 * the source, clamp the requested frames to its length, open the output in the format to be
 * written, copy, then pass the output and its frame count to success. A refusal or a failed step
 * returns early through failure with a message. Reversed copies walk the region from its end block
 * by block, so a long region is not held in memory whole.
 */
#include "audio/samples/edit/AudioSampleCropRenderer.h"

#include "audio/samples/edit/SampleEditFrame.h"

#include <algorithm>

namespace nolk::audio
{

using namespace sampleedit;

namespace
{
constexpr const char* truncatedNoun = "truncated sample";
constexpr const char* monoNoun = "mono channel";
constexpr const char* removedNoun = "removed sample";

// Reads the block of n frames that ends at range.start + remaining when reversed, or starts
// at range.end - remaining when not: the region is walked from its end when reversed.
std::int64_t blockStart(const FrameRange& range, std::int64_t remaining, int n, bool reverse)
{
    // With region 100..350 and blocks of 100, the reversed walk starts its blocks at 250, 150 and
    // 100, the last one 50 frames long; the forward walk starts them at 100, 200 and 300.
    return reverse ? range.start + remaining - n : range.end - remaining;
}

// Mirrors the first n frames of a block in place. The blocks already come last one first, so this
// completes the reversal of the whole region.
void reverseChannels(juce::AudioBuffer<float>& buffer, int numChannels, int n)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* data = buffer.getWritePointer(channel);
        std::reverse(data, data + n);
    }
}
} // namespace

AudioSampleCropRenderResult AudioSampleCropRenderer::renderCroppedCopy(const juce::File& file, std::int64_t start,
                                                                       std::int64_t end, bool reverse) const
{
    auto reader = openUsableSource(file);
    if (reader == nullptr)
        return failure(sourceUnreadableMessage);

    const auto numChannels = static_cast<int>(reader->numChannels);
    const auto range = pointClampedRange(reader->lengthInSamples, start, end);

    TemporaryWavOutput output;
    // An empty message means the output is open; a text is the reason it is not.
    if (const auto message = openOutput(output, reader->sampleRate, numChannels, truncatedNoun); message.isNotEmpty())
        return failure(message);

    if (! reverse)
    {
        if (! output.writer().writeFromAudioReader(*reader, range.start, range.length()))
            return failure(writeFailedMessage(truncatedNoun));
    }
    else
    {
        juce::AudioBuffer<float> buffer(numChannels, reverseBlockFrames);
        for (auto remaining = range.length(); remaining > 0;)
        {
            // The minimum is taken in 64 bits before the narrowing, so a region longer than an int
            // can count still splits correctly.
            const auto n = static_cast<int>(std::min<std::int64_t>(remaining, reverseBlockFrames));
            if (! reader->read(buffer.getArrayOfWritePointers(), numChannels, blockStart(range, remaining, n, true), n))
                return failure(writeFailedMessage(truncatedNoun));

            reverseChannels(buffer, numChannels, n);
            if (! output.writer().writeFromAudioSampleBuffer(buffer, 0, n))
                return failure(writeFailedMessage(truncatedNoun));
            // The remaining count is also the read position, since blockStart derives the next
            // block from it; lower it only after the block is written.
            remaining -= n;
        }
    }

    return success(output, reader->sampleRate, numChannels, range.length());
}

AudioSampleCropRenderResult AudioSampleCropRenderer::renderMonoChannelCopy(const juce::File& file,
                                                                           std::int32_t channel, std::int64_t start,
                                                                           std::int64_t end, bool reverse) const
{
    auto reader = openUsableSource(file);
    // The null test has to come first, as the channel count is read through the reader.
    if (reader == nullptr || reader->numChannels < 2)
        return failure("Source sample is not stereo.");

    const auto numChannels = static_cast<int>(reader->numChannels);
    if (channel < 0 || channel >= numChannels)
        return failure("Selected source channel is not available.");

    const auto range = pointClampedRange(reader->lengthInSamples, start, end);

    TemporaryWavOutput output;
    if (const auto message = openOutput(output, reader->sampleRate, 1, monoNoun); message.isNotEmpty())
        return failure(message);

    juce::AudioBuffer<float> block(numChannels, reverseBlockFrames);
    juce::AudioBuffer<float> mono(1, reverseBlockFrames);
    for (auto remaining = range.length(); remaining > 0;)
    {
        const auto n = static_cast<int>(std::min<std::int64_t>(remaining, reverseBlockFrames));
        if (! reader->read(block.getArrayOfWritePointers(), numChannels, blockStart(range, remaining, n, reverse), n))
            return failure(writeFailedMessage(monoNoun));

        // The source block holds all channels, but only the chosen one is copied on, so just that
        // one needs reversing.
        mono.copyFrom(0, 0, block, channel, 0, n);
        if (reverse)
            reverseChannels(mono, 1, n);
        if (! output.writer().writeFromAudioSampleBuffer(mono, 0, n))
            return failure(writeFailedMessage(monoNoun));
        remaining -= n;
    }

    return success(output, reader->sampleRate, 1, range.length());
}

AudioSampleCropRenderResult AudioSampleCropRenderer::renderRemovedCopy(const juce::File& file, std::int64_t start,
                                                                       std::int64_t end) const
{
    auto reader = openUsableSource(file);
    if (reader == nullptr)
        return failure(sourceUnreadableMessage);

    const auto length = reader->lengthInSamples;
    const auto clampedStart = std::clamp<std::int64_t>(start, 0, length);
    // The end is clamped against the clamped start, so an inverted range becomes empty, not
    // negative: in 1000 frames, 800..200 becomes 800..800 and is refused below.
    const auto clampedEnd = std::clamp<std::int64_t>(end, clampedStart, length);
    const auto removed = clampedEnd - clampedStart;

    if (removed <= 0)
        return failure("Remove region is empty.");
    if (length - removed <= 0)
        return failure("Remove result is empty.");

    const auto numChannels = static_cast<int>(reader->numChannels);
    TemporaryWavOutput output;
    if (const auto message = openOutput(output, reader->sampleRate, numChannels, removedNoun); message.isNotEmpty())
        return failure(message);

    // The kept parts go out in file order and meet at the cut. Removing 200..500 from 1000 frames
    // writes 200 frames, then 500, for 700 in all. The guards skip a part that is empty because
    // the region touches that end of the file.
    if (clampedStart > 0 && ! output.writer().writeFromAudioReader(*reader, 0, clampedStart))
        return failure(writeFailedMessage(removedNoun));
    if (clampedEnd < length && ! output.writer().writeFromAudioReader(*reader, clampedEnd, length - clampedEnd))
        return failure(writeFailedMessage(removedNoun));

    return success(output, reader->sampleRate, numChannels, length - removed);
}

} // namespace nolk::audio
