#pragma once

#include "audio/samples/DecodableLength.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::audio
{

// What a FLAC file's stream information declares and what libFLAC decodes of it: the declared
// length when its last sample decodes (one seek), else every decoded frame counted. Nothing when
// libFLAC cannot read the file or it declares no length (the framework's reader then counts the
// frames itself).
std::optional<DeclaredAndDecodableLength> flacStreamLength(const juce::File& file);

} // namespace nolk::audio
