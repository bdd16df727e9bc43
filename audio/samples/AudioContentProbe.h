#pragma once

#include "audio/samples/AudioFileProbeResult.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::audio
{

// Tells whether a file holds decodable audio whatever its extension, for files handed in from
// outside (dropped from another program). A file the shared registry opens by its extension
// counts; otherwise the formats that start with a signature (WAV, AIFF, FLAC, Ogg) are asked on
// the content. MP3, which has no signature, counts only by its extension, so arbitrary data is
// never taken for MP3. Stateless.
class AudioContentProbe
{
public:
    std::optional<AudioFileProbeResult> probe(const juce::File& file) const;
};

} // namespace nolk::audio
