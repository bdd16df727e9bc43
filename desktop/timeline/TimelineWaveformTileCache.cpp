/*
 * Stores tiles in a hash map by identity, beside a list of the same identities ordered from most
 * to least recently used. Each stored entry holds its place in the list, so a hit moves to the
 * front without a search. Inserting adds the tile's bytes to a running total and then evicts from
 * the back until both limits hold. Map, list and total must change together, which is why single
 * removals go through erase.
 */
#include "desktop/timeline/TimelineWaveformTileCache.h"

#include "desktop/timeline/TimelineWaveformTileRenderer.h"

#include <algorithm>

namespace nolk::desktop
{

TimelineWaveformTileCache::TimelineWaveformTileCache() : TimelineWaveformTileCache(Limits {}) {}

TimelineWaveformTileCache::TimelineWaveformTileCache(Limits limitsToUse) : cacheLimits(limitsToUse)
{
    entries.max_load_factor(1.0f);
}

TimelineWaveformTileCache::Lookup TimelineWaveformTileCache::get(const TimelineWaveformTileIdentity& identity,
                                                                 const TimelineWaveformTileQuality& wanted)
{
    const auto found = entries.find(identity);
    if (found == entries.end())
        return {};
    // An entry without a usable image counts as a miss and is removed, which lets a new tile take
    // its place.
    if (!found->second.image.isValid())
    {
        erase(found);
        return {};
    }
    auto& entry = found->second;
    touch(entry);
    // Equality is tested first, because an equal quality also passes isAtLeastAsGoodAs. A worse
    // tile is still handed back, so the caller can choose to draw it.
    const auto match = entry.quality == wanted                ? Match::Exact
                       : entry.quality.isAtLeastAsGoodAs(wanted) ? Match::Better
                                                                 : Match::Worse;
    return { match, &entry };
}

void TimelineWaveformTileCache::insertOrReplace(TimelineWaveformTileRenderResult result)
{
    lastEvictions = 0;
    // A tile larger than the whole byte limit would push out every other tile and then itself, so
    // it is refused up front.
    if (!result.image.isValid() || result.byteSize == 0
        || (cacheLimits.maxBytes != 0 && result.byteSize > cacheLimits.maxBytes))
        return;
    if (const auto found = entries.find(result.identity); found != entries.end())
    {
        // An equal quality keeps the stored tile: nothing is gained by swapping images.
        if (found->second.quality.isAtLeastAsGoodAs(result.quality))
            return;
        erase(found);
    }
    // The list takes a copy of the identity, so this has to come before the identity is moved into
    // the map.
    lru.push_front(result.identity);
    StoredEntry stored;
    stored.image = std::move(result.image);
    stored.quality = result.quality;
    stored.byteSize = result.byteSize;
    stored.lruPosition = lru.begin();
    entries.emplace(std::move(result.identity), std::move(stored));
    currentBytes += result.byteSize;
    // Peaks are noted before trimming and can exceed the limits: with a limit of 100 bytes and two
    // tiles of 40, a third of 40 records a peak of 120, then one eviction leaves 80.
    noteStats();
    trimToLimits();
}

void TimelineWaveformTileCache::insertOrReplace(const TimelineWaveformTileIdentity& identity,
                                                TimelineWaveformTileQuality quality, juce::Image image)
{
    TimelineWaveformTileRenderResult result;
    result.identity = identity;
    result.quality = quality;
    // Measured before the image is moved away; an invalid image gets size 0, which the other
    // overload rejects.
    result.byteSize = image.isValid() ? timelineWaveformTileImageByteSize(image.getWidth(), image.getHeight()) : 0;
    result.image = std::move(image);
    insertOrReplace(std::move(result));
}

bool TimelineWaveformTileCache::overLimits() const
{
    return (cacheLimits.maxBytes != 0 && currentBytes > cacheLimits.maxBytes)
           || (cacheLimits.maxEntries != 0 && entries.size() > cacheLimits.maxEntries);
}

void TimelineWaveformTileCache::trimToLimits()
{
    lastEvictions = 0;
    while (!entries.empty() && overLimits())
    {
        if (lru.empty())
        {
            // With no order left to evict by, everything goes, which also ends the loop.
            clear();
            return;
        }
        const auto found = entries.find(lru.back());
        if (found != entries.end())
        {
            erase(found);
            ++lastEvictions;
        }
        else
        {
            // An identity with no map entry is discarded so that the loop moves on; it does not
            // count as an eviction.
            lru.pop_back();
        }
    }
}

void TimelineWaveformTileCache::clear()
{
    entries.clear();
    lru.clear();
    // The recorded peaks survive a clear.
    currentBytes = 0;
}

void TimelineWaveformTileCache::clearForAsset(const std::string& assetId)
{
    if (assetId.empty())
        return;
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->first.assetId == assetId)
        {
            // Erasing invalidates only the erased element's iterator, so the next one is taken
            // first.
            const auto next = std::next(it);
            erase(it);
            it = next;
        }
        else
        {
            ++it;
        }
    }
}

TimelineWaveformTileCache::Stats TimelineWaveformTileCache::stats() const
{
    return { entries.size(), currentBytes, peakEntryCount, peakByteCount };
}

void TimelineWaveformTileCache::erase(EntryMap::iterator position)
{
    // The min keeps the unsigned total from wrapping below zero.
    currentBytes -= std::min(currentBytes, position->second.byteSize);
    // The list node goes first, since its position is stored in the map entry erased next.
    lru.erase(position->second.lruPosition);
    entries.erase(position);
}

void TimelineWaveformTileCache::touch(StoredEntry& entry)
{
    // Splicing relinks the node, so the stored lruPosition stays valid.
    if (entry.lruPosition != lru.begin())
        lru.splice(lru.begin(), lru, entry.lruPosition);
}

void TimelineWaveformTileCache::noteStats()
{
    peakEntryCount = std::max(peakEntryCount, entries.size());
    peakByteCount = std::max(peakByteCount, currentBytes);
}

} // namespace nolk::desktop
