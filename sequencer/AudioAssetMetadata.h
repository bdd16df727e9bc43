#pragma once

#include "domain/AudioAssetReference.h"

#include <cstdint>

namespace nolk::sequencer
{

// What the arrangement knows of one audio file its clips may play.
struct AudioAssetMetadata
{
    std::uint64_t audioAssetId { 0 };        // not 0; unique among the engine's assets
    std::int64_t sourceLengthSamples { 0 };  // >= 1 sample frames
    double sourceSampleRate { 0.0 };         // Hz; positive and finite
    std::int32_t numChannels { 0 };          // 1..8
    domain::AudioAssetReference asset;       // carried along, never read by the arrangement

    bool operator==(const AudioAssetMetadata&) const = default;
};

} // namespace nolk::sequencer
