#pragma once

#include "audio/engine/PreparedPadPlayback.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace juce
{
class AudioFormatReader;
}

namespace nolk::audio
{

// A whole sample file decoded to floats; a null buffer when it could not be decoded.
struct DecodedSampleFile
{
    SharedSampleBuffer audio;
    double sampleRate { 0.0 };
};

// Decodes a whole file of at most maximumFrames frames. Seam for tests, which count decodes,
// wrap buffers or make allocation fail.
using SampleFileDecoder = std::function<DecodedSampleFile(const juce::File& file, std::int64_t maximumFrames)>;

// The most frames a file of fileBytes bytes can really hold. Uncompressed formats store at
// least one byte per channel and frame; compressed ones are allowed a generous ratio. A header
// declaring more is lying, and trusting it would size a huge allocation from a tiny file.
std::int64_t largestFrameCountFileCanHold(const juce::AudioFormatReader& reader, std::int64_t fileBytes) noexcept;

// Decodes the whole file through the shared format registry into a buffer of its first 8
// channels. Null when no format reads it, when it is empty or claims more than 64 channels,
// when its declared length exceeds
// maximumFrames or what its size can hold, or when reading fails. Samples that are not
// numbers or infinite (a float file can hold them) decode as silence. An allocation failure
// propagates as std::bad_alloc; callers catch it where their operation ends.
DecodedSampleFile decodeWholeSampleFile(const juce::File& file, std::int64_t maximumFrames);

} // namespace nolk::audio
