#pragma once

// The bounded least-recently-used store of rendered waveform tiles the track area draws from.
// Message thread only: finished tiles reach it through the track area's completion handler.
#include "desktop/timeline/TimelineWaveformTileServices.h"

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace nolk::desktop
{

class TimelineWaveformTileCache final : public TimelineWaveformTileCacheOperations
{
public:
    // 0 means no limit.
    struct Limits
    {
        std::size_t maxBytes = 0;
        std::size_t maxEntries = 0;
    };

    struct Entry
    {
        juce::Image image;
        TimelineWaveformTileQuality quality;
        std::size_t byteSize = 0;
    };

    struct Stats
    {
        std::size_t entries = 0;
        std::size_t bytes = 0;
        std::size_t peakEntries = 0;
        std::size_t peakBytes = 0;
    };

    enum class Match : std::int32_t
    {
        Miss = 0,
        Exact = 1,
        Better = 2,
        Worse = 3,
    };

    // The entry stays valid until the next call that changes the cache.
    struct Lookup
    {
        Match match = Match::Miss;
        const Entry* entry = nullptr;
    };

    TimelineWaveformTileCache();
    explicit TimelineWaveformTileCache(Limits limits);

    // Marks a found entry most recently used.
    Lookup get(const TimelineWaveformTileIdentity& identity, const TimelineWaveformTileQuality& wanted);
    void insertOrReplace(TimelineWaveformTileRenderResult result);
    void trimToLimits();
    void clear() override;
    void clearForAsset(const std::string& assetId) override;
    Stats stats() const;
    std::size_t lastEvictionCount() const noexcept { return lastEvictions; }
    const Limits& limits() const noexcept { return cacheLimits; }

    // The track area's completion handler hands tiles in through this.
    void insertOrReplace(const TimelineWaveformTileIdentity& identity, TimelineWaveformTileQuality quality,
                         juce::Image image) override;

private:
    struct StoredEntry : Entry
    {
        std::list<TimelineWaveformTileIdentity>::iterator lruPosition;
    };
    using EntryMap = std::unordered_map<TimelineWaveformTileIdentity, StoredEntry, TimelineWaveformTileIdentityHash>;

    void erase(EntryMap::iterator position);
    void touch(StoredEntry& entry);
    void noteStats();
    bool overLimits() const;

    Limits cacheLimits;
    EntryMap entries;
    std::list<TimelineWaveformTileIdentity> lru;
    std::size_t currentBytes = 0;
    std::size_t peakEntryCount = 0;
    std::size_t peakByteCount = 0;
    std::size_t lastEvictions = 0;
};

} // namespace nolk::desktop
