#pragma once

// The track area's side of the waveform tiles: which file and key each audio asset has (resolved
// once per arrangement revision), the viewport epoch and zoom bucket, the screen rectangles that
// wait for a tile, and finished tiles taken into the cache with a repaint of just those
// rectangles. Message thread only.
#include "desktop/timeline/TimelineViewState.h"
#include "desktop/timeline/TimelineWaveformTileServices.h"
#include "sequencer/AudioAssetMetadata.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::desktop
{

struct ResolvedTimelineAudioAssetEntry
{
    std::uint64_t arrangementRevision = 0;
    sequencer::AudioAssetMetadata metadata;
    juce::File file;
    // Never empty in a stored entry.
    std::string waveformKey;
};

class TimelineWaveformTiles
{
public:
    struct Hooks
    {
        // The file a reference names inside the project's package; an empty file when it names
        // anything else. Nothing else is ever read.
        std::function<juce::File(const domain::AudioAssetReference&)> resolveAssetFile;
        // The component's local bounds, to which repaint rectangles are clipped.
        std::function<juce::Rectangle<int>()> localBounds;
        std::function<void(juce::Rectangle<int>)> repaint;
    };

    TimelineWaveformTiles(const TimelineViewState& viewState, Hooks hooks);

    // The cache and the render worker; either may be absent. The worker's batches come back
    // through handleTimelineWaveformTileRenderCompleted.
    void setServices(TimelineWaveformTileCacheOperations* cache, TimelineWaveformTileRenderOperations* renderer);
    // Teardown: the render service loses its completion callback and shuts down, then both
    // services and every repaint hint are forgotten.
    void shutDownServices();

    // The asset's entry for this revision, resolving it on the first request of the revision;
    // null without metadata or a usable key.
    const ResolvedTimelineAudioAssetEntry* resolveAsset(std::uint64_t audioAssetId, std::uint64_t arrangementRevision,
                                                        const sequencer::AudioAssetMetadata* metadata);
    void forgetResolvedAssets() { resolvedAudioAssets.clear(); }
    const std::map<std::uint64_t, ResolvedTimelineAudioAssetEntry>& resolvedAssets() const noexcept
    {
        return resolvedAudioAssets;
    }
    // The asset id, else its package path, else the file's path; then "|" and the file's path.
    static std::string waveformCacheKey(const sequencer::AudioAssetMetadata& metadata, const juce::File& file);

    void cancelPendingTilesForAsset(const std::string& waveformKey);
    void clearPendingRenderedWaveformTileRepaintHintsForAsset(const std::string& waveformKey);
    void addPendingRenderedWaveformTileRepaintHint(const TimelineWaveformTileIdentity& identity,
                                                   juce::Rectangle<int> area);
    std::vector<juce::Rectangle<int>> takePendingRenderedWaveformTileRepaintHints(
        const TimelineWaveformTileIdentity& identity);
    void handleTimelineWaveformTileRenderCompleted(std::vector<TimelineWaveformCompletedTile> tiles);
    void advanceRenderedWaveformViewportEpoch();
    void invalidateRenderGeneration();
    // Cancels all renders, empties the cache and forgets the hints.
    void clearAllRenderedWaveformTiles();

    static std::int32_t detailBucketForPixelsPerBar(std::int32_t pixelsPerBar);

    std::uint64_t renderGeneration() const noexcept { return generation; }
    std::uint64_t viewportEpoch() const noexcept { return epoch; }
    std::int32_t waveformDetailBucket() const noexcept { return detailBucket; }
    std::int32_t previousWaveformDetailBucket() const noexcept { return previousDetailBucket; }
    std::int32_t scrollDirection() const noexcept { return direction; }
    std::size_t pendingHintCount() const noexcept { return pendingTileRepaintHints.size(); }
    // The areas waiting for the tile (at most 8, merged within 2 px); empty when none.
    std::vector<juce::Rectangle<int>> pendingRepaintHintsFor(const TimelineWaveformTileIdentity& identity) const
    {
        const auto found = pendingTileRepaintHints.find(identity);
        return found != pendingTileRepaintHints.end() ? found->second : std::vector<juce::Rectangle<int>> {};
    }

private:
    const TimelineViewState& viewState;
    Hooks hooks;
    TimelineWaveformTileCacheOperations* cache = nullptr;
    TimelineWaveformTileRenderOperations* renderer = nullptr;
    std::map<std::uint64_t, ResolvedTimelineAudioAssetEntry> resolvedAudioAssets;
    std::uint64_t generation = 1;
    std::uint64_t epoch = 1;
    std::int32_t detailBucket = 0;
    std::int32_t previousDetailBucket = 0;
    std::int32_t lastScrollX = 0;
    std::int32_t direction = 0;
    std::unordered_map<TimelineWaveformTileIdentity, std::vector<juce::Rectangle<int>>, TimelineWaveformTileIdentityHash>
        pendingTileRepaintHints;
};

} // namespace nolk::desktop
