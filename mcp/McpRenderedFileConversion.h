#pragma once

// The last step of an MCP song render: the temporary float WAV read whole, resampled to the
// requested rate and written as WAV or MP3. Holds the whole input and output in memory, hence
// a limit on their size.
#include "audio/samples/Mp3FileWriter.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::mcp
{

// The memory-limit message when m source frames and w output frames of C (1 or 2) channels
// may not be held together, else nothing. The limit is 512 MiB of float samples: 2^27 frames
// in total for mono, 2^26 for stereo; w must also fit an int and m lie below 2^31.
std::optional<juce::String> mcpRenderMemoryLimitError(std::int64_t sourceFrames, std::int64_t outputFrames,
                                                      int channels);

// Converts the source into the destination as "mp3" (constant bitRate kb/s) or, for any other
// file type, a WAV of bitDepth bits (32: floating point) at the sample rate, keeping at most
// two channels. False with the reason in errorMessage; a destination it began is deleted.
bool writeRenderedFile(const juce::File& source, const juce::File& destination, const juce::String& fileType,
                       double sampleRate, int bitDepth, int mp3BitRateKbps, juce::String& errorMessage,
                       const audio::Mp3EncoderFactory& makeEncoder = audio::makeLameMp3Encoder);

} // namespace nolk::mcp
