/*
 * Keeps the books between painting and background rendering. A rectangle that lacks its tile is
 * remembered under the tile's identity; when the worker's batch arrives, each tile of the current
 * generation goes to the cache and its remembered rectangles, clipped and merged, are repainted.
 * Two counters sort out old work: the generation, checked here on arrival, and the viewport epoch,
 * which the render service advances. Moving on either one forgets the waiting rectangles, so
 * painting has to list them again.
 */
#include "desktop/timeline/TimelineWaveformTiles.h"

#include "desktop/timeline/TimelineWaveformNeutralZoom.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr std::size_t maxRepaintHintsPerTile = 8;

// Within 2 px of each other: neither lies 2 or more pixels beside, above or below the other.
bool nearEnoughToMerge(juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // A gap of 1 px merges: a right edge at 10 and a left edge at 11 count as near, a left edge at
    // 12 does not. Overlapping areas give negative gaps and merge too.
    return !(a.getX() - b.getRight() >= 2 || b.getX() - a.getRight() >= 2 || a.getY() - b.getBottom() >= 2
             || b.getY() - a.getBottom() >= 2);
}
} // namespace

// The view state is kept by reference and must outlive this object. Both buckets start equal, and
// the direction stays 0 until the view scrolls.
TimelineWaveformTiles::TimelineWaveformTiles(const TimelineViewState& viewStateToUse, Hooks hooksToUse)
    : viewState(viewStateToUse),
      hooks(std::move(hooksToUse)),
      detailBucket(detailBucketForPixelsPerBar(viewStateToUse.pixelsPerBar)),
      previousDetailBucket(detailBucket),
      lastScrollX(viewStateToUse.scrollX)
{
}

void TimelineWaveformTiles::setServices(TimelineWaveformTileCacheOperations* cacheToUse,
                                        TimelineWaveformTileRenderOperations* rendererToUse)
{
    // The callback captures this object, so the outgoing service must lose it before its pointer
    // is replaced.
    if (renderer != nullptr)
        renderer->setCompletionCallback({});
    cache = cacheToUse;
    renderer = rendererToUse;
    if (renderer != nullptr)
    {
        renderer->setRenderGeneration(generation);
        renderer->setCompletionCallback([this](std::vector<TimelineWaveformCompletedTile> tiles) {
            handleTimelineWaveformTileRenderCompleted(std::move(tiles));
        });
    }
}

void TimelineWaveformTiles::shutDownServices()
{
    if (renderer != nullptr)
    {
        renderer->setCompletionCallback({});
        renderer->shutdown();
    }
    renderer = nullptr;
    cache = nullptr;
    pendingTileRepaintHints.clear();
}

std::int32_t TimelineWaveformTiles::detailBucketForPixelsPerBar(std::int32_t pixelsPerBar)
{
    // Eight buckets to each doubling of the zoom: twice the neutral width gives 8, half gives -8,
    // one and a half times gives 8 * 0.585 = 4.68, so 5. The lower bound of 1 keeps the logarithm
    // finite.
    const double ratio = static_cast<double>(std::max(pixelsPerBar, 1)) / detail::neutralPixelsPerBar;
    // std::round takes halves away from zero.
    return static_cast<std::int32_t>(std::round(8.0 * std::log2(ratio)));
}

std::string TimelineWaveformTiles::waveformCacheKey(const sequencer::AudioAssetMetadata& metadata,
                                                    const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    std::string name = metadata.asset.assetId;
    if (name.empty())
        name = metadata.asset.packageRelativeAssetPath;
    if (name.empty())
        name = path;
    if (name.empty())
        return {};
    // The path is part of the key, so one asset id resolved to two files has two keys: id kick
    // with /p/a.wav gives kick|/p/a.wav.
    return name + "|" + path;
}

const ResolvedTimelineAudioAssetEntry* TimelineWaveformTiles::resolveAsset(std::uint64_t audioAssetId,
                                                                           std::uint64_t arrangementRevision,
                                                                           const sequencer::AudioAssetMetadata* metadata)
{
    if (audioAssetId == 0)
        return nullptr;
    // A hit for the same revision is returned even when metadata is null. The pointer refers into
    // the map: it survives other insertions, but not the erasing of this id or
    // forgetResolvedAssets().
    if (const auto found = resolvedAudioAssets.find(audioAssetId);
        found != resolvedAudioAssets.end() && found->second.arrangementRevision == arrangementRevision)
        return &found->second;
    if (metadata == nullptr)
    {
        resolvedAudioAssets.erase(audioAssetId);
        return nullptr;
    }
    const auto file = hooks.resolveAssetFile ? hooks.resolveAssetFile(metadata->asset) : juce::File();
    // A reference the package store refuses (outside the package, "..", an absolute path) names
    // no file: it gets no entry, so no waveform is ever read from it.
    const auto key = file == juce::File() ? std::string() : waveformCacheKey(*metadata, file);
    // Failure also removes the entry of an older revision and is not remembered, so the hook is
    // asked again at the next call.
    if (key.empty())
    {
        resolvedAudioAssets.erase(audioAssetId);
        return nullptr;
    }
    auto& entry = resolvedAudioAssets[audioAssetId];
    entry = { arrangementRevision, *metadata, file, key };
    return &entry;
}

void TimelineWaveformTiles::cancelPendingTilesForAsset(const std::string& waveformKey)
{
    if (waveformKey.empty())
        return;
    if (renderer != nullptr)
        renderer->cancelAsset(waveformKey);
    clearPendingRenderedWaveformTileRepaintHintsForAsset(waveformKey);
}

void TimelineWaveformTiles::clearPendingRenderedWaveformTileRepaintHintsForAsset(const std::string& waveformKey)
{
    // The identity's assetId is compared with the whole waveform key, not with the arrangement's
    // numeric id. erase() returns the following element, which keeps the loop valid.
    for (auto it = pendingTileRepaintHints.begin(); it != pendingTileRepaintHints.end();)
        it = it->first.assetId == waveformKey ? pendingTileRepaintHints.erase(it) : std::next(it);
}

void TimelineWaveformTiles::addPendingRenderedWaveformTileRepaintHint(const TimelineWaveformTileIdentity& identity,
                                                                      juce::Rectangle<int> area)
{
    if (hooks.localBounds)
        area = area.getIntersection(hooks.localBounds());
    if (area.isEmpty())
        return;
    auto& hints = pendingTileRepaintHints[identity];
    const auto mergeInto = [&](juce::Rectangle<int>& listed) { listed = listed.isEmpty() ? area : listed.getUnion(area); };
    // Only the first near area grows; the list is not merged again afterwards, so its areas may
    // come to overlap.
    for (auto& listed : hints)
        if (listed.getWidth() >= -3 && listed.getHeight() >= -3 && nearEnoughToMerge(listed, area))
        {
            mergeInto(listed);
            return;
        }
    // At most 8 areas a tile: a ninth widens the first.
    if (hints.size() < maxRepaintHintsPerTile)
        hints.push_back(area);
    else
        mergeInto(hints.front());
}

std::vector<juce::Rectangle<int>> TimelineWaveformTiles::takePendingRenderedWaveformTileRepaintHints(
    const TimelineWaveformTileIdentity& identity)
{
    const auto found = pendingTileRepaintHints.find(identity);
    if (found == pendingTileRepaintHints.end())
        return {};
    auto hints = std::move(found->second);
    pendingTileRepaintHints.erase(found);
    return hints;
}

void TimelineWaveformTiles::handleTimelineWaveformTileRenderCompleted(std::vector<TimelineWaveformCompletedTile> tiles)
{
    const auto bounds = hooks.localBounds ? hooks.localBounds() : juce::Rectangle<int>();
    std::vector<juce::Rectangle<int>> dirty;
    for (auto& tile : tiles)
    {
        if (tile.renderGeneration != generation)
        {
            pendingTileRepaintHints.erase(tile.identity);
            continue;
        }
        const auto hints = takePendingRenderedWaveformTileRepaintHints(tile.identity);
        if (cache != nullptr)
            cache->insertOrReplace(tile.identity, tile.quality, std::move(tile.image));
        for (const auto& hint : hints)
        {
            const auto clipped = hint.getIntersection(bounds);
            if (clipped.getWidth() <= 0 || clipped.getHeight() <= 0)
                continue;
            const auto near = std::find_if(dirty.begin(), dirty.end(),
                                           [&](juce::Rectangle<int> listed) { return nearEnoughToMerge(listed, clipped); });
            if (near != dirty.end())
                *near = near->getUnion(clipped);
            else
                dirty.push_back(clipped);
        }
    }
    // Repainting waits until the whole batch has been handed to the cache, and neighbouring tiles
    // can share one merged area.
    if (hooks.repaint)
        for (const auto& area : dirty)
            hooks.repaint(area);
}

void TimelineWaveformTiles::advanceRenderedWaveformViewportEpoch()
{
    // An unchanged scroll position, as in a pure zoom, keeps the last direction.
    if (viewState.scrollX > lastScrollX)
        direction = 1;
    else if (viewState.scrollX < lastScrollX)
        direction = -1;
    lastScrollX = viewState.scrollX;
    const auto bucket = detailBucketForPixelsPerBar(viewState.pixelsPerBar);
    // The previous bucket moves only on a real change: zooming from bucket 0 to 8 and then within
    // 8 leaves 0 as the previous one.
    if (bucket != detailBucket)
    {
        previousDetailBucket = detailBucket;
        detailBucket = bucket;
    }
    if (renderer != nullptr)
        epoch = renderer->nextViewportEpoch();
    pendingTileRepaintHints.clear();
}

void TimelineWaveformTiles::invalidateRenderGeneration()
{
    ++generation;
    pendingTileRepaintHints.clear();
    if (renderer != nullptr)
        renderer->setRenderGeneration(generation);
}

void TimelineWaveformTiles::clearAllRenderedWaveformTiles()
{
    // Cancelled before the cache is emptied, so that dropped work cannot refill it.
    if (renderer != nullptr)
        renderer->cancelAll();
    if (cache != nullptr)
        cache->clear();
    pendingTileRepaintHints.clear();
}

} // namespace nolk::desktop
