#pragma once

#include "audio/samples/headers/AudioHeaderFields.h"

namespace nolk::audio::headers
{

// One reader per container; each begins at the stream's start.
AudioHeaderReading readWavHeader(juce::InputStream& stream);
AudioHeaderReading readAiffHeader(juce::InputStream& stream);
AudioHeaderReading readFlacHeader(juce::InputStream& stream);
AudioHeaderReading readOggVorbisHeader(juce::InputStream& stream);

} // namespace nolk::audio::headers
