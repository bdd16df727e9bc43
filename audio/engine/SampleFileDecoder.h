#pragma once

#include "audio/engine/PreparedPadPlayback.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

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

// Decodes the whole file through the shared format registry into a buffer of its first 8
// channels, as long as the file really decodes (the registry's length, never what a header
// merely declares). Null when no format reads it, when it is empty or claims more than 64
// channels, when it is longer than maximumFrames, or when not even its first block decodes; a
// read failing later keeps what decoded before it. Damaged float samples (not a number,
// infinite, beyond +96 dBFS) become silence, counted in one log line. An allocation failure
// propagates as std::bad_alloc; callers catch it where their operation ends. The stop request,
// when given, is asked before each block; a stop gives null.
DecodedSampleFile decodeWholeSampleFile(const juce::File& file, std::int64_t maximumFrames,
                                        const std::function<bool()>& stopRequested = {});

} // namespace nolk::audio
