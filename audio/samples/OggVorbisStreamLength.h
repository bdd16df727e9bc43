#pragma once

#include "audio/samples/DecodableLength.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::audio
{

// What an Ogg Vorbis file declares (the position its last page names) and what libvorbisfile
// decodes of it: the declared length when its last sample decodes, else every decoded sample
// counted. Nothing when libvorbisfile cannot read the file.
std::optional<DeclaredAndDecodableLength> oggVorbisStreamLength(const juce::File& file);

} // namespace nolk::audio
