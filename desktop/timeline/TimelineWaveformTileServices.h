#pragma once

// What the track area asks of the waveform tile cache and the tile render service. The timeline
// drawing code brings the real cache and render worker; until then (and in tests) the track area
// runs with whatever implements these, or with none.
#include "desktop/timeline/TimelineWaveformTileIdentity.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nolk::desktop
{

class TimelineWaveformTileCacheOperations
{
public:
    virtual ~TimelineWaveformTileCacheOperations() = default;
    // Stores the tile (the cache decides about quality and eviction).
    virtual void insertOrReplace(const TimelineWaveformTileIdentity& identity, TimelineWaveformTileQuality quality,
                                 juce::Image image) = 0;
    virtual void clearForAsset(const std::string& waveformKey) = 0;
    virtual void clear() = 0;
};

class TimelineWaveformTileRenderOperations
{
public:
    using CompletionCallback = std::function<void(std::vector<TimelineWaveformCompletedTile>)>;

    virtual ~TimelineWaveformTileRenderOperations() = default;
    // Drops the asset's pending, running and completed work.
    virtual void cancelAsset(const std::string& waveformKey) = 0;
    // Drops all work.
    virtual void cancelAll() = 0;
    // Advances and returns the viewport epoch; stale work is dropped.
    virtual std::uint64_t nextViewportEpoch() = 0;
    // New requests carry this generation.
    virtual void setRenderGeneration(std::uint64_t generation) = 0;
    // Batches of finished tiles arrive through it on the message thread.
    virtual void setCompletionCallback(CompletionCallback callback) = 0;
    // Stops the worker; no batch arrives afterwards. A service without a worker has nothing to do.
    virtual void shutdown() {}
};

} // namespace nolk::desktop
