/*
 * Gives upper bounds for the frames a file of a given size can hold, and finds where the good
 * frames end after a failed read.
 */
#include "audio/samples/DecodableLength.h"

#include <algorithm>
#include <limits>

namespace nolk::audio
{

std::int64_t largestCompressedFrameCount(std::int64_t fileBytes) noexcept
{
    const auto bytes = std::max<std::int64_t>(fileBytes, 0);
    // Dividing first tests for overflow without causing it; a product too large becomes the
    // largest value.
    return bytes > std::numeric_limits<std::int64_t>::max() / largestFramesPerCompressedByte
               ? std::numeric_limits<std::int64_t>::max()
               : bytes * largestFramesPerCompressedByte;
}

std::int64_t largestFrameCountFileCanHold(const juce::AudioFormatReader& reader, std::int64_t fileBytes) noexcept
{
    const auto& name = reader.getFormatName();
    // 48000 bytes of stereo at 24 bits are 6 bytes a frame, so 8000 frames.
    if (name == "WAV file" || name == "AIFF file")
        return std::max<std::int64_t>(fileBytes, 0)
               / (std::max<std::int64_t>(reader.numChannels, 1)
                  * std::max<std::int64_t>((reader.bitsPerSample + 7) / 8, 1));
    return largestCompressedFrameCount(fileBytes);
}

std::int64_t framesDecodedBeforeFailedRead(const juce::AudioFormatReader& reader, std::int64_t blockStart,
                                           std::int64_t blockEnd) noexcept
{
    // For a block from 1000 to 2000, a length lowered to 1400 gives 1400, while an unchanged 5000
    // gives 1000.
    return reader.lengthInSamples > blockStart && reader.lengthInSamples < blockEnd ? reader.lengthInSamples
                                                                                     : blockStart;
}

} // namespace nolk::audio
