#pragma once

// The last step of an MCP song render: the temporary float WAV resampled to the requested rate
// and written as WAV or MP3, block by block, so that a render of any length is converted in
// the memory of one block. Runs on any thread.
#include "audio/samples/Mp3FileWriter.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::mcp
{

// Converts the source into the destination as "mp3" (constant bitRate kb/s) or, for any other
// file type, a WAV of bitDepth bits (32: floating point) at the sample rate, keeping at most
// two channels. False with the reason in errorMessage; a destination it began is deleted. The
// stop request, when given, is asked before each block; a stop ends it with "The render was
// stopped.".
bool writeRenderedFile(const juce::File& source, const juce::File& destination, const juce::String& fileType,
                       double sampleRate, int bitDepth, int mp3BitRateKbps, juce::String& errorMessage,
                       const std::function<bool()>& stopRequested = {},
                       const audio::Mp3EncoderFactory& makeEncoder = audio::makeLameMp3Encoder);

} // namespace nolk::mcp
