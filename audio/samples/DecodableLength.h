#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace nolk::audio
{

// A header may declare any length. Every reader of the registry holds what its file really
// decodes to; the declared length stays beside it so that an import can tell a file cut short.
struct DeclaredAndDecodableLength
{
    std::int64_t declared { 0 };
    std::int64_t decodable { 0 };
};

// The most frames a file of fileBytes bytes can hold in the reader's format. Uncompressed
// formats store at least one byte per channel and frame. No compressed format we read packs
// more than 16384 frames into a byte: FLAC's most compact frame (digital silence in the largest
// block, one 8-bit channel) holds about 5000, Vorbis and MP3 far fewer.
std::int64_t largestFrameCountFileCanHold(const juce::AudioFormatReader& reader, std::int64_t fileBytes) noexcept;

// Lowers the reader's lengthInSamples to what `file` (the file the reader was opened on) really
// decodes to, and returns what its header declared. WAV and AIFF hold what their bytes hold;
// our MP3 reader counts its frames itself; FLAC and Ogg Vorbis, whose framework readers fill
// the rest of a declared length with silence, are checked by decoding their last declared
// sample with their libraries and counted when it is not there. Whatever the format, the length
// never exceeds what the file's size can hold.
std::int64_t trimToDecodableLength(juce::AudioFormatReader& reader, const juce::File& file);

// Where the frames a read of [blockStart, blockEnd) got before it failed end: a reader that
// knows (our MP3 reader) lowers its length to them; of any other the block is lost as a whole.
std::int64_t framesDecodedBeforeFailedRead(const juce::AudioFormatReader& reader, std::int64_t blockStart,
                                           std::int64_t blockEnd) noexcept;

} // namespace nolk::audio
