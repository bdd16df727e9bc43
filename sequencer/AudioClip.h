#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// A window of an audio asset's sample frames placed on the timeline. Timeline positions and
// fades are ticks, source positions frames at the asset's own rate; the two lengths are
// independent.
struct AudioClip
{
    std::uint64_t audioClipId { 0 };
    std::uint64_t audioLaneId { 0 };
    std::uint64_t audioAssetId { 0 };
    std::int64_t timelineStartTick { 0 };   // >= 0
    std::int64_t timelineLengthTicks { 0 }; // > 0
    std::int64_t sourceStartSample { 0 };   // >= 0
    std::int64_t sourceLengthSamples { 0 }; // > 0; the window ends inside the asset
    float gainDb { 0.0f };                  // finite, -96..24
    std::int8_t panPercent { 0 };           // -100..100
    std::int64_t fadeInTicks { 0 };         // >= 0
    std::int64_t fadeOutTicks { 0 };        // >= 0; both fades together fit the timeline length
    bool reverse { false };
    bool holdTempo { false };
    bool muted { false };

    bool operator==(const AudioClip&) const = default;
};

} // namespace nolk::sequencer
