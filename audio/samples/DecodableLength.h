#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace nolk::audio
{

// No compressed format we read packs more than this many frames into a byte: FLAC's most compact
// frame (digital silence in the largest block, one 8-bit channel) holds about 5000, Vorbis and MP3
// far fewer.
inline constexpr std::int64_t largestFramesPerCompressedByte = 16384;

// The most frames a compressed file of fileBytes bytes can hold.
std::int64_t largestCompressedFrameCount(std::int64_t fileBytes) noexcept;

// The most frames a file of fileBytes bytes can hold in the reader's format. Uncompressed
// formats store at least one byte per channel and frame.
std::int64_t largestFrameCountFileCanHold(const juce::AudioFormatReader& reader, std::int64_t fileBytes) noexcept;

// Where the frames a read of [blockStart, blockEnd) got before it failed end: a reader that
// knows (the registry's readers) lowers its length to them; of any other the block is lost as a
// whole.
std::int64_t framesDecodedBeforeFailedRead(const juce::AudioFormatReader& reader, std::int64_t blockStart,
                                           std::int64_t blockEnd) noexcept;

} // namespace nolk::audio
