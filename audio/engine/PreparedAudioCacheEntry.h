#pragma once

#include "audio/engine/PreparedPadPlayback.h"
#include "domain/SampleRegion.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{

// Identifies one preparation: the file version (path, size, modification time), the length
// the project states for it, and the requested region.
struct PreparedAudioCacheKey
{
    juce::String path;
    std::int64_t fileSize { 0 };
    std::int64_t modificationTime { 0 }; // milliseconds
    std::int64_t lengthInSamples { 0 };  // from the request's metadata, not from the file
    double regionStart { 0.0 };
    double regionEnd { 1.0 };

    bool sameFileVersion(const PreparedAudioCacheKey& other) const noexcept;
    // Every field equal; a NaN region never matches.
    bool matches(const PreparedAudioCacheKey& other) const noexcept;
};

// A prepared sample: the shared decoded file, its rate, and the region to play in it.
struct PreparedAudioCacheEntry
{
    PreparedAudioCacheKey key;
    SharedSampleBuffer audio;
    double sourceSampleRate { 0.0 };
    std::int32_t regionLengthSamples { 0 };
    std::int32_t regionStartSample { 0 };
    std::int32_t fadeInSamples { 0 };
    std::int32_t fadeOutSamples { 0 };
    domain::SampleRegion region; // the region used
};

} // namespace nolk::audio
