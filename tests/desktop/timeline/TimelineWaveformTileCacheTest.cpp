// The tile cache: least-recently-used eviction by count and bytes, quality on replacement and on
// look-up, per-asset and full clearing, and what makes two tiles different.
#include "desktop/timeline/TimelineWaveformTileCache.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;
using Match = TimelineWaveformTileCache::Match;

// The size is fixed, so two identities from here differ by asset and index alone. At 4 bytes a
// pixel, 512 by 64 gives the 131072 bytes that result() uses by default.
TimelineWaveformTileIdentity tileOf(const std::string& asset, int index = 0)
{
    TimelineWaveformTileIdentity identity;
    identity.assetId = asset;
    identity.tileIndex = index;
    identity.tileWidth = 512;
    identity.tileHeight = 64;
    return identity;
}

// A tile of the given byte size (the image stays small; the cache trusts byteSize).
TimelineWaveformTileRenderResult result(const TimelineWaveformTileIdentity& identity,
                                        TimelineWaveformTileQuality quality = { 1000, 1 },
                                        std::size_t bytes = 131072)
{
    TimelineWaveformTileRenderResult r;
    r.identity = identity;
    r.quality = quality;
    // The image is tiny but valid, because the cache refuses a tile without one.
    r.image = juce::Image(juce::Image::ARGB, 4, 4, true);
    r.byteSize = bytes;
    return r;
}

TEST(TimelineWaveformTileCache, EvictsTheLeastRecentlyUsedTileBeyondTheEntryLimit)
{
    // The limits are bytes first, then entries. Zero bytes means no byte limit, otherwise the
    // first tile of 131072 bytes would already be refused.
    TimelineWaveformTileCache cache({ 0, 2 });
    cache.insertOrReplace(result(tileOf("a")));
    cache.insertOrReplace(result(tileOf("b")));
    // This look-up is also a use: it makes "b" the oldest tile, so inserting "c" evicts "b"
    // although "a" was stored first.
    EXPECT_EQ(cache.get(tileOf("a"), { 1000, 1 }).match, Match::Exact);
    cache.insertOrReplace(result(tileOf("c")));
    EXPECT_EQ(cache.lastEvictionCount(), 1u);
    EXPECT_EQ(cache.get(tileOf("b"), { 1000, 1 }).match, Match::Miss);
    EXPECT_NE(cache.get(tileOf("a"), { 1000, 1 }).match, Match::Miss);
    EXPECT_NE(cache.get(tileOf("c"), { 1000, 1 }).match, Match::Miss);
}

TEST(TimelineWaveformTileCache, WithoutLimitsNothingIsEvicted)
{
    TimelineWaveformTileCache cache;
    // The tiles claim 600 * 8 MiB, about 4.7 GiB, which costs no such memory because byteSize is
    // just a number here.
    for (int i = 0; i < 600; ++i)
        cache.insertOrReplace(result(tileOf("a", i), { 1000, 1 }, 8388608));
    EXPECT_EQ(cache.stats().entries, 600u);
    EXPECT_EQ(cache.lastEvictionCount(), 0u);
}

TEST(TimelineWaveformTileCache, KeepsTheByteTotalWithinTheLimitAndRefusesATileAboveIt)
{
    TimelineWaveformTileCache cache({ 50331648, 256 });
    // 50331648 bytes are 48 MiB, so 48 tiles of 1 MiB fit and the byte limit acts long before the
    // 256 entries. Of the 60 tiles, 0 to 11 are evicted and 12 to 59 stay.
    for (int i = 0; i < 60; ++i)
    {
        cache.insertOrReplace(result(tileOf("a", i), { 1000, 1 }, 1048576));
        EXPECT_LE(cache.stats().bytes, 50331648u);
    }
    EXPECT_EQ(cache.stats().entries, 48u);
    EXPECT_EQ(cache.get(tileOf("a", 11), { 1000, 1 }).match, Match::Miss);
    EXPECT_NE(cache.get(tileOf("a", 12), { 1000, 1 }).match, Match::Miss);

    const auto before = cache.stats();
    // One byte more than the whole limit. Making room could not help, so the tile is refused
    // before anything is evicted, and the eviction count is that of this call, 0.
    cache.insertOrReplace(result(tileOf("huge"), { 1000, 1 }, 50331649));
    EXPECT_EQ(cache.stats().entries, before.entries);
    EXPECT_EQ(cache.stats().bytes, before.bytes);
    EXPECT_EQ(cache.lastEvictionCount(), 0u);
    EXPECT_EQ(cache.get(tileOf("huge"), { 1000, 1 }).match, Match::Miss);
}

TEST(TimelineWaveformTileCache, ReplacesAStoredTileOnlyWithAFinerOne)
{
    struct Case
    {
        const char* name;
        TimelineWaveformTileQuality second;
        bool replaced;
    };
    // The stored tile has 1000 peaks at stride 2. The peak count decides these cases: 2000 peaks
    // win even at the wider stride 4.
    const Case cases[] = {
        { "equal quality keeps the first image", { 1000, 2 }, false },
        { "coarser keeps the first image", { 500, 2 }, false },
        { "more peaks, same stride", { 2000, 2 }, true },
        { "more peaks, wider stride", { 2000, 4 }, true },
    };
    for (const auto& c : cases)
    {
        TimelineWaveformTileCache cache;
        auto first = result(tileOf("a"), { 1000, 2 });
        // Copies of a juce::Image share their pixels and compare equal, so comparing images later
        // tells which of the two tiles was kept.
        const auto firstImage = first.image;
        cache.insertOrReplace(first);
        auto second = result(tileOf("a"), c.second);
        const auto secondImage = second.image;
        cache.insertOrReplace(second);
        // A very low wish, 1 peak at stride 100, so the look-up returns whichever tile is stored.
        const auto found = cache.get(tileOf("a"), { 1, 100 });
        ASSERT_NE(found.entry, nullptr) << c.name;
        EXPECT_EQ(found.entry->image == secondImage, c.replaced) << c.name;
        EXPECT_EQ(found.entry->image == firstImage, !c.replaced) << c.name;
        EXPECT_EQ(cache.stats().entries, 1u) << c.name;
    }
}

TEST(TimelineWaveformTileCache, LookUpComparesTheStoredQualityWithTheWantedOne)
{
    struct Case
    {
        TimelineWaveformTileQuality stored;
        Match expected;
    };
    // The wish is 1000 peaks at stride 2, and a stored tile must meet both parts. { 2000, 4 } is
    // Worse because of its stride, although the same quality would replace a stored { 1000, 2 }.
    const Case cases[] = {
        { { 1000, 2 }, Match::Exact },
        { { 2000, 1 }, Match::Better },
        { { 2000, 4 }, Match::Worse },
        { { 500, 1 }, Match::Worse },
    };
    for (const auto& c : cases)
    {
        TimelineWaveformTileCache cache;
        cache.insertOrReplace(result(tileOf("a"), c.stored));
        const auto found = cache.get(tileOf("a"), { 1000, 2 });
        EXPECT_EQ(found.match, c.expected) << c.stored.peakCount << "/" << c.stored.columnStride;
        // A Worse match still hands out its entry, so a caller has something to draw; a null entry
        // is left for a miss.
        EXPECT_NE(found.entry, nullptr);
    }
}

TEST(TimelineWaveformTileCache, ClearsOneAssetOrEverythingAndKeepsThePeaks)
{
    TimelineWaveformTileCache cache;
    for (int i = 0; i < 3; ++i)
        cache.insertOrReplace(result(tileOf("x", i), { 1000, 1 }, 100));
    cache.insertOrReplace(result(tileOf("y"), { 1000, 1 }, 1000));

    // No stored tile belongs to this key, so all four stay.
    cache.clearForAsset("");
    EXPECT_EQ(cache.stats().entries, 4u);
    cache.clearForAsset("x");
    EXPECT_EQ(cache.stats().entries, 1u);
    EXPECT_EQ(cache.stats().bytes, 1000u);
    EXPECT_NE(cache.get(tileOf("y"), { 1000, 1 }).match, Match::Miss);

    cache.clear();
    const auto stats = cache.stats();
    EXPECT_EQ(stats.entries, 0u);
    EXPECT_EQ(stats.bytes, 0u);
    // The peaks record the fullest moment, 4 tiles with 3 * 100 + 1000 = 1300 bytes, and clearing
    // does not reset them.
    EXPECT_EQ(stats.peakEntries, 4u);
    EXPECT_EQ(stats.peakBytes, 1300u);
}

TEST(TimelineWaveformTileCache, ReversedOrHeightAloneMakeAnotherTile)
{
    TimelineWaveformTileCache cache;
    cache.insertOrReplace(result(tileOf("a")));
    auto reversed = tileOf("a");
    reversed.reversed = true;
    auto taller = tileOf("a");
    // One pixel is enough: a tile drawn for height 64 must not be shown in a row of height 65.
    taller.tileHeight = 65;
    EXPECT_EQ(cache.get(reversed, { 1000, 1 }).match, Match::Miss);
    EXPECT_EQ(cache.get(taller, { 1000, 1 }).match, Match::Miss);
    EXPECT_FALSE(reversed == tileOf("a"));
    cache.insertOrReplace(result(reversed));
    cache.insertOrReplace(result(taller));
    // Three tiles share the asset and the index without replacing one another.
    EXPECT_EQ(cache.stats().entries, 3u);
}

TEST(TimelineWaveformTileCache, RefusesTilesWithoutAnImage)
{
    TimelineWaveformTileCache cache;
    auto empty = result(tileOf("a"));
    empty.image = {};
    cache.insertOrReplace(empty);
    // This one has a valid image but claims 0 bytes, and is refused as well; it would not count
    // towards the byte limit.
    auto zero = result(tileOf("b"), { 1000, 1 }, 0);
    cache.insertOrReplace(zero);
    EXPECT_EQ(cache.stats().entries, 0u);
}

} // namespace
