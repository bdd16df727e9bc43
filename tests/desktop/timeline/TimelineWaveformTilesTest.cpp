// The track area's side of the waveform tiles with a cache and a render worker that only record:
// scroll direction and zoom buckets of each viewport epoch, merged repaint hints, tiles of an older
// generation, waveform keys, cancelling, one resolution per asset and revision, package paths
// that may not leave the package, and a load from another location.
#include "TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineWaveformTiles.h"
#include "project/ProjectAssetStore.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::TimelineWaveformCompletedTile;
using desktop::TimelineWaveformTileIdentity;
using desktop::TimelineWaveformTiles;

// Keeps what the tiles ask of the cache. Quality and image are dropped, because these tests ask
// which tiles were stored, not how they look.
struct RecordingCache final : desktop::TimelineWaveformTileCacheOperations
{
    void insertOrReplace(const TimelineWaveformTileIdentity& identity, desktop::TimelineWaveformTileQuality,
                         juce::Image) override
    {
        inserted.push_back(identity);
    }
    void clearForAsset(const std::string& key) override { clearedAssets.push_back(key); }
    void clear() override { ++clears; }

    std::vector<TimelineWaveformTileIdentity> inserted;
    std::vector<std::string> clearedAssets;
    int clears = 0;
};

// Stands in for the render worker without a thread: it draws nothing, and a test delivers finished
// tiles itself by calling the stored callback.
struct RecordingRenderer final : desktop::TimelineWaveformTileRenderOperations
{
    void cancelAsset(const std::string& key) override { cancelled.push_back(key); }
    void cancelAll() override { ++cancelAlls; }
    std::uint64_t nextViewportEpoch() override { return ++epoch; }
    void setRenderGeneration(std::uint64_t generation) override { generations.push_back(generation); }
    void setCompletionCallback(CompletionCallback callback) override { completion = std::move(callback); }

    std::vector<std::string> cancelled;
    int cancelAlls = 0;
    // Starts at 1 and is raised before it is returned, so the first epoch handed out is 2.
    std::uint64_t epoch = 1;
    std::vector<std::uint64_t> generations;
    CompletionCallback completion;
};

TimelineWaveformTileIdentity tile(const std::string& key, int index)
{
    TimelineWaveformTileIdentity identity;
    identity.assetId = key;
    identity.tileIndex = index;
    identity.tileWidth = 512;
    identity.tileHeight = 40;
    return identity;
}

// The image stays empty, since accepting or dropping a tile is decided here by its generation.
TimelineWaveformCompletedTile completed(const TimelineWaveformTileIdentity& identity, std::uint64_t generation)
{
    TimelineWaveformCompletedTile done;
    done.identity = identity;
    done.renderGeneration = generation;
    return done;
}

class TimelineWaveformTilesTest : public ::testing::Test
{
protected:
    TimelineWaveformTilesTest()
    {
        // Done in the constructor's body, when cache and renderer, declared after tiles, have been
        // constructed.
        tiles.setServices(&cache, &renderer);
    }

    desktop::TimelineViewState view;
    std::vector<juce::Rectangle<int>> repainted;
    int resolutions = 0;
    // A member that a test may replace. The default builds a path without touching the disk and
    // counts its calls, which shows when an answer came from memory.
    std::function<juce::File(const domain::AudioAssetReference&)> resolver = [this](const domain::AudioAssetReference& reference) {
        ++resolutions;
        return juce::File("/packages/song.nolkstudio").getChildFile(reference.packageRelativeAssetPath);
    };
    // The tiles keep using the fixture's view, so a test scrolls or zooms by changing its fields.
    // The first callback goes through the resolver member at call time, so a resolver assigned
    // later takes effect.
    TimelineWaveformTiles tiles { view,
                                  { [this](const domain::AudioAssetReference& reference) { return resolver(reference); },
                                    [] { return juce::Rectangle<int>(0, 0, 800, 300); },
                                    [this](juce::Rectangle<int> area) { repainted.push_back(area); } } };
    RecordingCache cache;
    RecordingRenderer renderer;
};

TEST_F(TimelineWaveformTilesTest, EachEpochTakesTheScrollDirectionAndTheZoomBucket)
{
    // The direction comes from comparing scrollX with its value at the previous epoch, so the
    // scroll has to be set before the epoch is advanced.
    view.scrollX = 120;
    tiles.advanceRenderedWaveformViewportEpoch();
    EXPECT_EQ(tiles.scrollDirection(), 1);
    EXPECT_EQ(tiles.viewportEpoch(), 2u) << "the epoch comes from the render worker";
    view.scrollX = 40;
    tiles.advanceRenderedWaveformViewportEpoch();
    EXPECT_EQ(tiles.scrollDirection(), -1);

    // A zoom without scrolling leaves the direction; the old bucket is kept as the previous one.
    view.pixelsPerBar = 176;
    tiles.advanceRenderedWaveformViewportEpoch();
    EXPECT_EQ(tiles.scrollDirection(), -1);
    EXPECT_EQ(tiles.waveformDetailBucket(), 8);
    EXPECT_EQ(tiles.previousWaveformDetailBucket(), 0);

    // A bucket is an eighth of a doubling, 8 * log2(pixels / 88), rounded. For 32768 that is 68.3,
    // so 68; for 1 it is -51.7, so -52. Zero has no logarithm and shares the bucket of 1.
    const std::pair<int, int> buckets[] = { { 88, 0 }, { 176, 8 }, { 44, -8 }, { 0, -52 }, { 1, -52 }, { 32768, 68 } };
    for (const auto& [pixelsPerBar, bucket] : buckets)
        EXPECT_EQ(TimelineWaveformTiles::detailBucketForPixelsPerBar(pixelsPerBar), bucket) << pixelsPerBar;

    // A new epoch forgets the hints of the old viewport.
    tiles.addPendingRenderedWaveformTileRepaintHint(tile("a|/a.wav", 0), { 0, 0, 10, 10 });
    tiles.advanceRenderedWaveformViewportEpoch();
    EXPECT_EQ(tiles.pendingHintCount(), 0u);
}

TEST_F(TimelineWaveformTilesTest, HintsWithinTwoPixelsRepaintAsOneRectangleClippedToTheArea)
{
    struct Case
    {
        int gap;
        std::vector<juce::Rectangle<int>> expected;
    };
    // The first hint covers x from 10 to 20, and the second starts at 20 + gap. A gap of 1 joins
    // them to 21 pixels including the gap, while a gap of 2 already leaves two rectangles.
    const Case cases[] = {
        { 0, { { 10, 20, 20, 40 } } },
        { 1, { { 10, 20, 21, 40 } } },
        { 2, { { 10, 20, 10, 40 }, { 22, 20, 10, 40 } } },
    };
    for (const auto& c : cases)
    {
        // The repaints are reset for each case but the cache's record is not, which matters for
        // the count at the end of the test.
        repainted.clear();
        const auto first = tile("a|/a.wav", 0);
        const auto second = tile("a|/a.wav", 1);
        tiles.addPendingRenderedWaveformTileRepaintHint(first, { 10, 20, 10, 40 });
        tiles.addPendingRenderedWaveformTileRepaintHint(second, { 20 + c.gap, 20, 10, 40 });
        // Both tiles arrive in one batch, which is what lets their hints be merged. Generation 1
        // is the one the tiles start with.
        tiles.handleTimelineWaveformTileRenderCompleted({ completed(first, 1), completed(second, 1) });
        EXPECT_EQ(repainted, c.expected) << "gap " << c.gap;
    }

    // Outside the area nothing is repainted; a tile without hints only fills the cache.
    repainted.clear();
    // The visible area ends at x = 800, so clipping this hint leaves nothing.
    tiles.addPendingRenderedWaveformTileRepaintHint(tile("a|/a.wav", 5), { 900, 0, 20, 20 });
    tiles.handleTimelineWaveformTileRenderCompleted({ completed(tile("a|/a.wav", 5), 1), completed(tile("a|/a.wav", 6), 1) });
    EXPECT_TRUE(repainted.empty());
    // Two tiles from each of the three cases and two from the last batch. Tiles that repaint
    // nothing are still cached.
    EXPECT_EQ(cache.inserted.size(), 8u);
    EXPECT_EQ(tiles.pendingHintCount(), 0u);
}

TEST_F(TimelineWaveformTilesTest, ATileOfAnOlderGenerationIsNeverCachedAndRepaintsNothing)
{
    const auto identity = tile("a|/a.wav", 0);
    tiles.addPendingRenderedWaveformTileRepaintHint(identity, { 0, 0, 50, 50 });
    // From here on, tiles requested earlier are out of date, though the worker may still deliver
    // them.
    tiles.invalidateRenderGeneration();
    EXPECT_EQ(tiles.renderGeneration(), 2u);
    EXPECT_EQ(renderer.generations.back(), 2u) << "new requests carry the new generation";
    // Added again, so that a hint is certainly waiting when the old tile arrives, whatever the
    // invalidation did with the first one.
    tiles.addPendingRenderedWaveformTileRepaintHint(identity, { 0, 0, 50, 50 });
    tiles.handleTimelineWaveformTileRenderCompleted({ completed(identity, 1) });
    EXPECT_TRUE(cache.inserted.empty());
    EXPECT_TRUE(repainted.empty());
    EXPECT_EQ(tiles.pendingHintCount(), 0u) << "its hints are dropped with it";

    // The worker's batches reach the tiles through the installed callback.
    tiles.addPendingRenderedWaveformTileRepaintHint(identity, { 0, 0, 50, 50 });
    // Calling an empty std::function would throw, so the test stops here if setServices has
    // installed no callback.
    ASSERT_TRUE(static_cast<bool>(renderer.completion));
    // Generation 2 is now the current one, so this tile is both cached and repainted.
    renderer.completion({ completed(identity, 2) });
    EXPECT_EQ(cache.inserted.size(), 1u);
    EXPECT_EQ(repainted.size(), 1u);
}

TEST_F(TimelineWaveformTilesTest, WaveformKeysAndCancellingAnAsset)
{
    sequencer::AudioAssetMetadata metadata;
    const juce::File file("/packages/song.nolkstudio/assets/a.wav");
    metadata.asset.assetId = "asset-7";
    metadata.asset.packageRelativeAssetPath = "assets/a.wav";
    // A key is a name and the full path joined by "|". The name is the asset id, else the package
    // path, else the full path once more, so two files never share a key.
    EXPECT_EQ(TimelineWaveformTiles::waveformCacheKey(metadata, file), "asset-7|" + file.getFullPathName().toStdString());
    metadata.asset.assetId.clear();
    EXPECT_EQ(TimelineWaveformTiles::waveformCacheKey(metadata, file), "assets/a.wav|" + file.getFullPathName().toStdString());
    metadata.asset.packageRelativeAssetPath.clear();
    const auto path = file.getFullPathName().toStdString();
    EXPECT_EQ(TimelineWaveformTiles::waveformCacheKey(metadata, file), path + "|" + path);
    // Without a file there is nothing to draw from, and the key is empty.
    EXPECT_EQ(TimelineWaveformTiles::waveformCacheKey(metadata, juce::File()), "");

    tiles.addPendingRenderedWaveformTileRepaintHint(tile("a", 0), { 0, 0, 5, 5 });
    tiles.addPendingRenderedWaveformTileRepaintHint(tile("b", 0), { 0, 0, 5, 5 });
    // An empty key must not act as a wildcard: the worker is not called and both hints stay.
    tiles.cancelPendingTilesForAsset("");
    EXPECT_TRUE(renderer.cancelled.empty());
    EXPECT_EQ(tiles.pendingHintCount(), 2u);
    tiles.cancelPendingTilesForAsset("a");
    EXPECT_EQ(renderer.cancelled, std::vector<std::string> { "a" });
    EXPECT_EQ(tiles.pendingHintCount(), 1u);
    // The hints of "a" went with its requests, while "b" still has its own.
    EXPECT_TRUE(tiles.takePendingRenderedWaveformTileRepaintHints(tile("a", 0)).empty());
    EXPECT_EQ(tiles.takePendingRenderedWaveformTileRepaintHints(tile("b", 0)).size(), 1u);
}

TEST_F(TimelineWaveformTilesTest, AnAssetIsResolvedOncePerArrangementRevision)
{
    sequencer::AudioAssetMetadata metadata;
    metadata.audioAssetId = 3;
    metadata.asset.assetId = "asset-3";
    metadata.asset.packageRelativeAssetPath = "assets/asset-3.wav";
    // Resolving may be costly and is asked for repeatedly, so the same id and revision must be
    // answered from the stored entry.
    for (int read = 0; read < 4; ++read)
        ASSERT_NE(tiles.resolveAsset(3, 10, &metadata), nullptr);
    EXPECT_EQ(resolutions, 1);
    // A new revision may have changed the reference, so the stored entry no longer counts and the
    // resolver is called a second time.
    const auto* entry = tiles.resolveAsset(3, 11, &metadata);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(resolutions, 2);
    EXPECT_EQ(entry->arrangementRevision, 11u);
    EXPECT_EQ(entry->waveformKey, "asset-3|" + entry->file.getFullPathName().toStdString());

    // Metadata gone: no entry, and the stale one is dropped.
    EXPECT_EQ(tiles.resolveAsset(3, 12, nullptr), nullptr);
    EXPECT_TRUE(tiles.resolvedAssets().empty());
    // Id 0 stands for no asset and gives no entry, even with usable metadata at hand.
    EXPECT_EQ(tiles.resolveAsset(0, 12, &metadata), nullptr);
}

TEST_F(TimelineWaveformTilesTest, AReferenceOutsideThePackageGivesNoEntryAndNamesNoFile)
{
    test::TemporaryFolder folder;
    const auto package = folder.folder().getChildFile("song.nolkstudio");
    // The package really exists on disk, so that the good reference at the end can resolve to a
    // file inside it.
    ASSERT_TRUE(package.getChildFile("assets").createDirectory());
    ASSERT_TRUE(package.getChildFile("assets/good.wav").replaceWithText("RIFF"));
    const project::ProjectAssetStore store(folder.folder().getChildFile("staging"), package);
    std::vector<juce::File> named;
    resolver = [&](const domain::AudioAssetReference& reference) {
        auto file = store.resolveAsset(reference);
        // Records what the store returns, because the tiles' null answer alone would not show
        // whether the store had named a file outside the package.
        named.push_back(file);
        return file;
    };

    std::uint64_t id = 1;
    // One path climbs just out of the package, one is absolute, and one climbs above the temporary
    // folder as well. Starting with "assets/" must not be enough to be accepted.
    for (const char* path : { "assets/../../etc/hosts", "/etc/hosts", "assets/../../../../../../etc/passwd" })
    {
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = id;
        metadata.asset.assetId = "evil";
        metadata.asset.packageRelativeAssetPath = path;
        EXPECT_EQ(tiles.resolveAsset(id, 1, &metadata), nullptr) << path;
        // Each path gets an id of its own, so no answer can come from an earlier one.
        ++id;
    }
    EXPECT_TRUE(tiles.resolvedAssets().empty());
    for (const auto& file : named)
        EXPECT_EQ(file, juce::File()) << "the store named " << file.getFullPathName();

    // The counterpart: a proper reference through the same store gives an entry, so the refusals
    // above are not due to a store that resolves nothing.
    sequencer::AudioAssetMetadata good;
    good.audioAssetId = 9;
    good.asset.assetId = "good";
    good.asset.packageRelativeAssetPath = "assets/good.wav";
    const auto* entry = tiles.resolveAsset(9, 1, &good);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->file.isAChildOf(package));
}

// The track area: another project location clears the tiles and starts a new generation; a
// change at the same location keeps them.
using TimelineAreaWaveformTilesTest = test::TimelineTrackAreaFixture;

TEST_F(TimelineAreaWaveformTilesTest, ALoadAtANewLocationClearsTheTilesAndStartsANewGeneration)
{
    RecordingCache cache;
    RecordingRenderer renderer;
    area->setWaveformTileServices(&cache, &renderer);
    auto& tiles = area->waveformTileState();
    // Read instead of assumed to be 1, because setting up the area may already have started new
    // generations.
    const auto generation = tiles.renderGeneration();
    tiles.addPendingRenderedWaveformTileRepaintHint(tile("a", 0), { 0, 0, 4, 4 });

    // Two ordinary changes at the same location. Dropping the tiles for these would redraw the
    // waveforms after every edit.
    session.markSequencerStateDirty();
    session.setPadMixState(session.getProject().groups()[0].padTracks()[0].id(), {});
    EXPECT_EQ(tiles.renderGeneration(), generation);
    EXPECT_EQ(cache.clears, 0);

    test::TemporaryFolder folder;
    // The project itself stays the same and just its location changes, so the location alone must
    // cause the clearing. The same relative path now leads to another file.
    session.replaceProject(session.getProject(), folder.folder().getChildFile("other.nolkstudio"), false);
    EXPECT_EQ(tiles.renderGeneration(), generation + 1);
    EXPECT_EQ(renderer.generations.back(), generation + 1);
    EXPECT_EQ(cache.clears, 1);
    EXPECT_EQ(renderer.cancelAlls, 1);
    // The hint added before the load is gone too, as its tile belongs to the old location.
    EXPECT_EQ(tiles.pendingHintCount(), 0u);

    // The same location again keeps everything.
    session.replaceProject(session.getProject(), folder.folder().getChildFile("other.nolkstudio"), false);
    EXPECT_EQ(tiles.renderGeneration(), generation + 1);
    EXPECT_EQ(cache.clears, 1);
    // The area belongs to the fixture and outlives this test's cache and renderer, so it must let
    // go of both before they are destroyed.
    area->setWaveformTileServices(nullptr, nullptr);
}

} // namespace
