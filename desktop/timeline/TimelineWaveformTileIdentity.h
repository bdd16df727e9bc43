#pragma once

// The name of one rendered waveform tile of an audio clip, the quality it was rendered at and a
// finished tile as the render worker hands it back. The tile cache, the render service's running
// work and the track area's repaint hints all key on the identity.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolk::desktop
{

struct TimelineWaveformTileIdentity
{
    // The asset's waveform key.
    std::string assetId;
    std::int64_t sourceStartSample = 0;
    std::int64_t sourceLengthSamples = 0;
    std::int64_t assetLengthSamples = 0;
    std::int32_t zoomBucket = 0;
    std::int32_t contentWidth = 0;
    std::int32_t tileIndex = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    bool reversed = false;
    std::int32_t gainHundredthsDb = 0;
    std::int64_t fadeInLength = 0;
    std::int64_t fadeOutLength = 0;
    std::int64_t clipLength = 0;

    bool operator==(const TimelineWaveformTileIdentity&) const = default;
};

struct TimelineWaveformTileIdentityHash
{
    std::size_t operator()(const TimelineWaveformTileIdentity& identity) const noexcept;
};

struct TimelineWaveformTileQuality
{
    std::uint64_t peakCount = 0;
    std::int32_t columnStride = 1;

    bool operator==(const TimelineWaveformTileQuality&) const = default;
    // Peaks at least as many and columns at most as wide as the other's.
    bool isAtLeastAsGoodAs(const TimelineWaveformTileQuality& other) const noexcept
    {
        return peakCount >= other.peakCount && columnStride <= other.columnStride;
    }
};

// What one render produced: no image (byte size 0) when there was nothing to draw or the render
// was cancelled.
struct TimelineWaveformTileRenderResult
{
    TimelineWaveformTileIdentity identity;
    TimelineWaveformTileQuality quality;
    juce::Image image;
    std::size_t byteSize = 0;
    std::uint64_t renderGeneration = 0;
};

// A finished tile: what the render worker made and for which render generation.
struct TimelineWaveformCompletedTile
{
    TimelineWaveformTileIdentity identity;
    TimelineWaveformTileQuality quality;
    juce::Image image;
    std::size_t byteSize = 0;
    std::uint64_t renderGeneration = 0;
    std::int32_t priority = 0;
    std::uint64_t viewportEpoch = 0;
};

} // namespace nolk::desktop
