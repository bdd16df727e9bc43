#include "audio/engine/SampleFileDecoder.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/DecodableLength.h"
#include "audio/samples/UnplayableSamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>

namespace nolk::audio
{

namespace
{
constexpr int maximumDecodedChannels = 8;
// More channels than any sample needs; a header claiming more is refused before JUCE reads it
// (its WAV reader loops forever on frames wider than its read buffer).
constexpr unsigned int maximumFileChannels = 64;
// Decoded a block at a time, so that a read failing part way keeps the blocks before it.
constexpr int wholeFileDecodeBlockFrames = 1 << 16;
} // namespace

DecodedSampleFile decodeWholeSampleFile(const juce::File& file, std::int64_t maximumFrames,
                                        const std::function<bool()>& stopRequested)
{
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || reader->numChannels > maximumFileChannels)
        return {};

    // The registry's length is what the file really holds, within what its size can hold.
    const std::int64_t frames = reader->lengthInSamples;
    if (frames > std::min<std::int64_t>(maximumFrames, std::numeric_limits<int>::max()))
        return {};

    const int channels = std::min(static_cast<int>(reader->numChannels), maximumDecodedChannels);
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(channels, static_cast<int>(frames));

    std::int64_t decoded = 0;
    while (decoded < frames)
    {
        if (stopRequested && stopRequested())
            return {};
        const auto blockFrames = static_cast<int>(std::min<std::int64_t>(wholeFileDecodeBlockFrames, frames - decoded));
        // Cleared a block at a time, as it is read: what a failing read leaves out is silence,
        // and a stop need not wait for the whole buffer to be cleared first.
        buffer->clear(static_cast<int>(decoded), blockFrames);
        if (! reader->read(buffer.get(), static_cast<int>(decoded), blockFrames, decoded, true, true))
        {
            // A failed read leaves its frames as the decoder gave them (integers for integer
            // files): what decodes of the block is read again, within the lowered length.
            const auto blockStart = decoded;
            decoded = framesDecodedBeforeFailedRead(*reader, blockStart, blockStart + blockFrames);
            buffer->clear(static_cast<int>(blockStart), blockFrames);
            if (decoded > blockStart
                && ! reader->read(buffer.get(), static_cast<int>(blockStart), static_cast<int>(decoded - blockStart),
                                  blockStart, true, true))
                decoded = blockStart;
            juce::Logger::writeToLog("Nolk Studio sample decode: the file stops decoding after "
                                     + juce::String(decoded) + " of " + juce::String(frames)
                                     + " frames; the rest is left out name=" + file.getFileName());
            break;
        }
        decoded += blockFrames;
    }
    if (decoded <= 0)
        return {};
    // Shrinking keeps the memory: no copy.
    buffer->setSize(channels, static_cast<int>(decoded), true, false, true);

    const auto replaced = silenceUnplayableSamples(buffer->getArrayOfWritePointers(), channels, 0,
                                                   buffer->getNumSamples());
    if (replaced > 0)
        juce::Logger::writeToLog("Nolk Studio sample decode: replaced " + juce::String(replaced)
                                 + " damaged samples (not a number, infinite or beyond +96 dBFS) with silence name="
                                 + file.getFileName());

    return { std::move(buffer), reader->sampleRate };
}

} // namespace nolk::audio
