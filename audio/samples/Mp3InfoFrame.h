#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::audio
{

// The frame count an MP3's first frame announces in a Xing or Info header (as LAME and most
// encoders write one), found after any ID3v2 tags. Nothing when the first frame carries no such
// header or no count. Reads from the stream's start and leaves its position anywhere.
std::optional<std::int64_t> mp3InfoFrameCount(juce::InputStream& stream);

} // namespace nolk::audio
