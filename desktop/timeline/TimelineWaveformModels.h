#pragma once

// The waveform preview model of every audio asset a visible clip plays: the painter queues a
// request per asset, the track area's timer serves two a tick, a model lives until the file
// behind its asset id changes. Keyed by asset id; each entry remembers the file and the waveform
// key it was made for, so a replaced file drops the right tiles. Message thread only.
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/TimelineWaveformLevelOfDetail.h"
#include "desktop/timeline/TimelineWaveformTiles.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolk::desktop
{

struct TimelineWaveformCacheEntry
{
    std::unique_ptr<audio::WaveformPreviewModel> model;
    // As last seen; empty before the first request.
    juce::File file;
    std::string waveformKey;
};

struct PendingTimelineWaveformModelRequest
{
    ResolvedTimelineAudioAssetEntry entry;
    TimelineWaveformDetailLevel level = 0;
};

class TimelineWaveformModels
{
public:
    struct Hooks
    {
        // The asset's file changed: its pending, running and cached tiles and its hints go.
        std::function<void(const std::string& waveformKey)> dropAssetTiles;
        // A model published new peaks or a new state.
        std::function<void()> modelChanged;
    };

    static constexpr int basePeakCount = 512000;
    // Requests served per timer tick.
    static constexpr std::size_t requestsPerTick = 2;

    explicit TimelineWaveformModels(Hooks hooks);

    // The asset id the map uses: the reference's id, else the waveform key.
    static std::string assetIdOf(const ResolvedTimelineAudioAssetEntry& entry);

    void clearStaleWaveformModelsForResolvedAudioAsset(const ResolvedTimelineAudioAssetEntry& entry);
    void requestWaveformModelForResolvedAudioAsset(const ResolvedTimelineAudioAssetEntry& entry,
                                                   TimelineWaveformDetailLevel level);
    // Serves the first two requests; true when either gave a model.
    bool serveWaveformModelRequests();
    audio::WaveformPreviewModel* ensureWaveformModelForResolvedAudioAsset(const ResolvedTimelineAudioAssetEntry& entry,
                                                                          TimelineWaveformDetailLevel level);

    audio::WaveformPreviewModel* modelFor(const std::string& assetId) const;
    const std::vector<PendingTimelineWaveformModelRequest>& pendingRequests() const noexcept { return pending; }
    void clearPendingRequests() { pending.clear(); }
    std::size_t modelCount() const noexcept { return models.size(); }

private:
    void dropModel(TimelineWaveformCacheEntry& cached, const std::string& assetId);

    Hooks hooks;
    std::map<std::string, TimelineWaveformCacheEntry> models;
    std::vector<PendingTimelineWaveformModelRequest> pending;
};

} // namespace nolk::desktop
