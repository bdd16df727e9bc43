/*
 * Keeps one waveform model per asset id and builds it from a queue. A request is queued once per
 * asset, a tick takes the oldest few, and each is turned into a model that loads its file
 * asynchronously and reports through the modelChanged hook. Whenever an entry arrives with another
 * file, the old model, its tiles and its queued requests are dropped before the new file and key
 * are stored.
 */
#include "desktop/timeline/TimelineWaveformModels.h"

#include <algorithm>

namespace nolk::desktop
{

TimelineWaveformModels::TimelineWaveformModels(Hooks hooksToUse) : hooks(std::move(hooksToUse)) {}

std::string TimelineWaveformModels::assetIdOf(const ResolvedTimelineAudioAssetEntry& entry)
{
    return entry.metadata.asset.assetId.empty() ? entry.waveformKey : entry.metadata.asset.assetId;
}

// The map keeps ownership: the pointer dies when the asset's file changes. Null means an unknown
// asset or a dropped model.
audio::WaveformPreviewModel* TimelineWaveformModels::modelFor(const std::string& assetId) const
{
    const auto found = models.find(assetId);
    return found != models.end() ? found->second.model.get() : nullptr;
}

// Call this before overwriting cached.waveformKey, since the tiles to drop are filed under the old
// key.
void TimelineWaveformModels::dropModel(TimelineWaveformCacheEntry& cached, const std::string& assetId)
{
    cached.model.reset();
    if (hooks.dropAssetTiles && !cached.waveformKey.empty())
        hooks.dropAssetTiles(cached.waveformKey);
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const PendingTimelineWaveformModelRequest& request) {
                                     return assetIdOf(request.entry) == assetId;
                                 }),
                  pending.end());
}

// Only updates assets already in the map; it neither adds an entry nor builds a model.
void TimelineWaveformModels::clearStaleWaveformModelsForResolvedAudioAsset(const ResolvedTimelineAudioAssetEntry& entry)
{
    const auto assetId = assetIdOf(entry);
    if (assetId.empty())
        return;
    const auto found = models.find(assetId);
    if (found == models.end())
        return;
    auto& cached = found->second;
    // A default File marks an entry that has not been given a file yet, so there is nothing to
    // drop.
    if (cached.file != juce::File() && cached.file != entry.file)
        dropModel(cached, assetId);
    cached.file = entry.file;
    cached.waveformKey = entry.waveformKey;
}

void TimelineWaveformModels::requestWaveformModelForResolvedAudioAsset(const ResolvedTimelineAudioAssetEntry& entry,
                                                                       TimelineWaveformDetailLevel level)
{
    const auto assetId = assetIdOf(entry);
    if (assetId.empty() || modelFor(assetId) != nullptr)
        return;
    const auto queued = std::find_if(pending.begin(), pending.end(), [&](const PendingTimelineWaveformModelRequest& request) {
        return assetIdOf(request.entry) == assetId;
    });
    if (queued != pending.end())
    {
        // Only level 0 overrides a queued level: a queued 2 stays 2 when 1 is asked for, but
        // becomes 0 when 0 is.
        if (level == 0)
            queued->level = 0;
        return;
    }
    pending.push_back({ entry, level });
}

bool TimelineWaveformModels::serveWaveformModelRequests()
{
    if (pending.empty())
        return false;
    const auto count = std::min(requestsPerTick, pending.size());
    // Moved out of the queue before serving, because building a model can call dropModel, which
    // erases from pending.
    std::vector<PendingTimelineWaveformModelRequest> served(std::make_move_iterator(pending.begin()),
                                                            std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(count)));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
    bool obtained = false;
    // The call stands left of the ||, so a first success does not skip the second request.
    for (const auto& request : served)
        obtained = ensureWaveformModelForResolvedAudioAsset(request.entry, request.level) != nullptr || obtained;
    return obtained;
}

audio::WaveformPreviewModel* TimelineWaveformModels::ensureWaveformModelForResolvedAudioAsset(
    const ResolvedTimelineAudioAssetEntry& entry, TimelineWaveformDetailLevel)
{
    const auto assetId = assetIdOf(entry);
    if (assetId.empty())
        return nullptr;
    auto& cached = models[assetId];
    if (cached.file != juce::File() && cached.file != entry.file)
        dropModel(cached, assetId);
    cached.file = entry.file;
    cached.waveformKey = entry.waveformKey;
    if (cached.model == nullptr)
    {
        cached.model = std::make_unique<audio::WaveformPreviewModel>(basePeakCount);
        // The listener holds its own copy of the hook and so does not refer back to this object.
        cached.model->setListener([changed = hooks.modelChanged] {
            if (changed)
                changed();
        });
        if (entry.file.existsAsFile())
        {
            audio::WaveformPreviewLoadOptions options;
            options.sourceKey = assetId;
            options.contentHash = entry.metadata.asset.contentHash;
            cached.model->loadFromFileAsync(entry.file, options);
        }
        else
        {
            // The model stays in the map, so a missing file is not requested again until the
            // asset's file changes.
            cached.model->markMissing();
        }
    }
    return cached.model.get();
}

} // namespace nolk::desktop
