#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{

// The outcome of placing an audio file on the song timeline. On success every id is set; on
// failure every id is 0 and the message says why.
struct TimelineAudioImportResult
{
    bool ok { false };
    std::uint64_t audioTrackId { 0 };
    std::uint64_t audioLaneId { 0 };
    std::uint64_t audioClipId { 0 };
    std::uint64_t audioAssetId { 0 };
    juce::String message;
};

} // namespace nolk::runtime
