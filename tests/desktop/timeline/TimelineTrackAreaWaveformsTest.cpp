// The track area's waveforms and meters: zoom buckets and strides, the tile painter's requests,
// previous and worse tiles, repaint hints, model requests served two a tick and held back while
// playing or scrolling, replaced and missing files, a real asset drawn from a rendered tile, and
// the sidebar meters' smoothing and going dark when hidden.
#include "tests/desktop/timeline/TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineWaveformBendPreview.h"
#include "desktop/timeline/TimelineWaveformClipPainter.h"
#include "sequencer/AudioAssetMetadata.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/OfflineAudioDriver.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
// The test's window into the area's waveform state.
struct TimelineTrackAreaWaveformProbe
{
    // Held by reference, not owned: the probe is built as { *area } inside a test and must not
    // outlive the fixture's area.
    TimelineTrackArea& area;

    // stride() and policy() read what is stored in waveformPaint, so call this again after
    // changing a switch or the transport and before reading either of them.
    void beginPaint() { area.beginWaveformPaint(area.canvasBounds()); }
    std::int32_t stride() const { return area.waveformPaint.stride; }
    TimelineWaveformTilePolicy policy() const { return area.waveformPaint.policy; }
    // Feeds the snapshot straight into the area's smoothed levels, so a test can light the meters
    // without an engine playing.
    void lightMeters(const audio::MixerMeterSnapshot& snapshot) { area.meterLevels.refresh(snapshot); }
    const juce::Component& meterOverlay() const { return area.sidebarMeterOverlay; }
};
} // namespace nolk::desktop

namespace
{
using namespace nolk;
using namespace nolk::desktop;
using Priority = TimelineWaveformTileRenderService::Priority;

TEST(TimelineWaveformLevelOfDetail, ZoomBucketsAndContentWidths)
{
    // 88 pixels per bar is the neutral zoom: bucket 0, and the content keeps its own width.
    const auto neutral = timelineWaveformZoomBucketForContent(88.0, 300.0);
    EXPECT_EQ(neutral.bucket, 0);
    EXPECT_EQ(neutral.contentWidth, 300);
    // Buckets are an eighth of an octave apart. log2(100 / 88) * 8 is about 1.48, which lands in
    // bucket 1 at 88 * 2^(1/8), about 95.96 pixels per bar. The content is rescaled to that zoom:
    // 300 * 95.96 / 100 is 287.9, so 288.
    const auto closer = timelineWaveformZoomBucketForContent(100.0, 300.0);
    EXPECT_EQ(closer.bucket, 1);
    EXPECT_NEAR(closer.bucketPixelsPerBar, 88.0 * std::pow(2.0, 0.125), 1e-9);
    EXPECT_EQ(closer.contentWidth, 288);
    // A zoom of zero must still give a usable width, here 2, and not a zero or undefined one.
    EXPECT_EQ(timelineWaveformZoomBucketForContent(0.0, 1.0).contentWidth, 2);
}

TEST(TimelineWaveformLevelOfDetail, StridesForRowsLevelsAndInteraction)
{
    struct Case
    {
        int rows;
        TimelineWaveformDetailLevel level;
        bool responsive;
        int stride;
    };
    // Without interaction more rows mean a wider stride, and the results agree with halving it per
    // detail level, rounded down: 4 gives 2 and then 1, while 3 gives 1. The responsive cases
    // start at 4 and grow faster with the rows. Zero rows are valid input in both modes.
    const Case cases[] = {
        { 50, 0, false, 4 }, { 50, 1, false, 2 }, { 50, 2, false, 1 }, { 40, 0, false, 3 }, { 20, 0, false, 3 },
        { 20, 1, false, 1 }, { 1, 0, true, 4 },   { 3, 0, true, 5 },   { 5, 0, true, 6 },   { 0, 2, false, 1 },
        { 0, 0, true, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(timelineWaveformColumnStrideForRows(c.rows, c.level, c.responsive), c.stride)
            << c.rows << " rows, level " << c.level << (c.responsive ? ", responsive" : "");
    // With the last argument held at 880, the level climbs from 0 to 3 as the pixels per bar grow.
    // The flag overrides the zoom: 2000 pixels per bar gives level 3 without it and level 0 with
    // it.
    EXPECT_EQ(timelineWaveformDetailLevel(false, 88.0, 880), 1);
    EXPECT_EQ(timelineWaveformDetailLevel(false, 10.0, 880), 0);
    EXPECT_EQ(timelineWaveformDetailLevel(false, 1000.0, 880), 2);
    EXPECT_EQ(timelineWaveformDetailLevel(false, 2000.0, 880), 3);
    EXPECT_EQ(timelineWaveformDetailLevel(true, 2000.0, 880), 0);
    // Coarse widens a stride of 2 to 8, while Full leaves the stride as it was.
    EXPECT_EQ(timelineWaveformFallbackStride(2, TimelineWaveformFallbackQuality::Coarse), 8);
    EXPECT_EQ(timelineWaveformFallbackStride(2, TimelineWaveformFallbackQuality::Full), 2);
}

// The painter against a real cache and a render service whose worker the test drives.
class TimelineWaveformClipPainterTest : public ::testing::Test
{
protected:
    // The lambdas stand in for the area: a fixed visible rectangle of 2000 x 200 that repaint
    // hints are clipped to, and a log of the rectangles that would be repainted.
    TimelineWaveformClipPainterTest()
        : tiles(view, { {}, [] { return juce::Rectangle<int>(0, 0, 2000, 200); },
                        [this](juce::Rectangle<int> r) { repainted.push_back(r); } })
    {
        tiles.setServices(&cache, &service);
    }

    // A 1200 px clip scrolled so that content pixels 600..1100 show in a 500 px window.
    TimelineWaveformClipDraw scrolledClip() const
    {
        TimelineWaveformClipDraw clip;
        clip.full = { -600.0f, 0.0f, 1200.0f, 40.0f };
        clip.area = clip.full;
        clip.assetKey = "a|/a.wav";
        clip.assetLengthSamples = 48000;
        clip.sourceLengthSamples = 48000;
        // One peak per content pixel, all reaching half scale, so that a column drawn from the
        // peaks stays well away from the top and bottom of the 40 px clip.
        clip.peaks = std::make_shared<const std::vector<audio::WaveformPeak>>(1200, audio::WaveformPeak { -0.5f, 0.5f });
        clip.colour = juce::Colours::red;
        clip.stride = 1;
        // The neutral zoom keeps the content at 1200 px, which the tile numbers in the tests below
        // depend on.
        clip.pixelsPerBar = 88.0;
        return clip;
    }

    juce::Image paint(const TimelineWaveformClipDraw& clip)
    {
        // The image is exactly the 500 px window and starts transparent, so its bounds decide
        // which tiles are visible and any alpha found later was drawn by the painter.
        juce::Image image(juce::Image::ARGB, 500, 40, true);
        juce::Graphics g(image);
        painter.drawCachedTimelineAudioWaveformPeaks(g, clip);
        return image;
    }

    TimelineViewState view;
    // The order of these members matters: the painter is built from the cache, the service and the
    // tiles, so it is declared after them and destroyed before them.
    TimelineWaveformTileCache cache { { 50331648, 256 } };
    // With false the service runs no worker of its own. Requests stay in the queue, where a test
    // can count them, until it calls processNextRequest().
    TimelineWaveformTileRenderService service { 128, false };
    std::vector<juce::Rectangle<int>> repainted;
    TimelineWaveformTiles tiles;
    TimelineWaveformClipPainter painter { cache, service, tiles };
};

TEST_F(TimelineWaveformClipPainterTest, AsksTheVisibleTilesThenPrefetchesOnlyTheTileThatExists)
{
    const auto image = paint(scrolledClip());
    const auto pending = service.pendingRequests();
    // Tiles are 512 px of content wide. Content 600..1100 touches tile 1 (512..1023) and tile 2
    // (from 1024). Of their neighbours tile 0 exists and is prefetched, but tile 3 would start at
    // 1536, past the content's 1200 px.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].identity.tileIndex, 1);
    EXPECT_EQ(pending[0].priority, Priority::Visible);
    EXPECT_EQ(pending[1].identity.tileIndex, 2);
    EXPECT_EQ(pending[1].priority, Priority::Visible);
    EXPECT_EQ(pending[2].identity.tileIndex, 0);
    EXPECT_EQ(pending[2].priority, Priority::Prefetch);
    // The last tile covers just what is left of the content: 1200 - 1024 = 176 px, not the full
    // 512.
    EXPECT_EQ(pending[1].identity.tileWidth, 1200 - 1024);
    // Missing tiles are drawn from the peaks meanwhile.
    EXPECT_GT(image.getPixelAt(250, 20).getAlpha(), 0);
    // Each visible tile waits with the area it covers; the prefetched one has none.
    EXPECT_EQ(tiles.pendingRepaintHintsFor(pending[0].identity).size(), 1u);
    EXPECT_TRUE(tiles.pendingRepaintHintsFor(pending[2].identity).empty());

    // A rendered tile lands in the cache and repaints exactly its hinted area.
    while (service.processNextRequest())
        ;
    // Rendering alone changes nothing on screen: finished tiles reach the cache and set off the
    // repaints in this call. The prefetched tile is stored too, which makes three entries.
    service.deliverCompletedTiles();
    EXPECT_EQ(cache.stats().entries, 3u);
    ASSERT_FALSE(repainted.empty());
    // Tiles 1 and 2 cover -88..424 and 424..600: their hints touch and repaint as one.
    ASSERT_EQ(repainted.size(), 1u);
    // Together the hints span -88..600. The visible rectangle starts at 0, so the left part is cut
    // off, while the right edge goes past the 500 px image because the area is 2000 px wide.
    EXPECT_EQ(repainted.front(), juce::Rectangle<int>(0, 0, 600, 40));
}

TEST_F(TimelineWaveformClipPainterTest, AWorseCachedTileIsDrawnAtOnceAndRefined)
{
    auto clip = scrolledClip();
    // Content pixels 512..1023 draw at x -88..424.
    TimelineWaveformTileIdentity identity;
    // The identity has to equal the one the painter works out for tile 1 of this clip, or the
    // lookup would miss the entry. The fields left out keep their defaults.
    identity.assetId = clip.assetKey;
    identity.sourceLengthSamples = 48000;
    identity.assetLengthSamples = 48000;
    identity.contentWidth = 1200;
    identity.tileIndex = 1;
    identity.tileWidth = 512;
    identity.tileHeight = 40;
    juce::Image white(juce::Image::ARGB, 512, 40, true);
    white.clear(white.getBounds(), juce::Colours::white);
    // The byte count is that of the image, four bytes for each ARGB pixel: 512 * 40 * 4 = 81920.
    // The tile has to rank below what a clip of stride 1 asks for, otherwise no refinement would
    // be queued.
    TimelineWaveformTileRenderResult coarse { identity, { 10, 8 }, white, 512 * 40 * 4, 1 };
    cache.insertOrReplace(coarse);

    const auto image = paint(clip);
    // The mask is filled with the clip colour, over the whole tile height.
    EXPECT_EQ(image.getPixelAt(100, 1), juce::Colours::red);
    // Peaks of half scale do not reach rows 1 and 38, so full red there shows that the cached tile
    // was used and not the fallback.
    EXPECT_EQ(image.getPixelAt(100, 38), juce::Colours::red);
    const auto pending = service.pendingRequests();
    ASSERT_FALSE(pending.empty());
    // Tile 2 is not cached and is requested as well, so the refinement is looked up by its tile
    // index instead of by its place in the queue.
    const auto refine = std::find_if(pending.begin(), pending.end(), [](const auto& p) { return p.identity.tileIndex == 1; });
    ASSERT_NE(refine, pending.end());
    EXPECT_EQ(refine->priority, Priority::Refine);
}

TEST_F(TimelineWaveformClipPainterTest, WhileInteractingNothingIsRequestedAndColumnsAreCoarse)
{
    auto clip = scrolledClip();
    clip.policy = timelineWaveformTilePolicy(true);
    const auto image = paint(clip);
    // The cache is empty here, so the tiles really are missing. It is the policy that keeps them
    // from being requested.
    EXPECT_EQ(service.pendingCount(), 0u);
    // Columns of 8 px: neighbours inside one column look alike, a fine draw would too, so check
    // that the columns are filled rectangles, not 1 px lines with gaps.
    EXPECT_GT(image.getPixelAt(3, 20).getAlpha(), 0);
    // A column starts at x = 0 whether counted from the window or from the clip's edge, as -600 +
    // 75 * 8 = 0. Pixels 3 and 4 therefore share the column 0..7.
    EXPECT_EQ(image.getPixelAt(3, 20), image.getPixelAt(4, 20));
}

TEST_F(TimelineWaveformClipPainterTest, HintsStayAtEightPerTileMergedWithinTwoPixels)
{
    TimelineWaveformTileIdentity identity;
    identity.assetId = "a";
    // The rectangles are 10 px wide with gaps of 10 px, too far apart to merge, so the first eight
    // stay separate. With the list full, 160..170 and 180..190 are joined to the first, which then
    // spans 0..190. The others stay although it now covers them.
    for (int i = 0; i < 10; ++i)
        tiles.addPendingRenderedWaveformTileRepaintHint(identity, { i * 20, 0, 10, 10 });
    auto hints = tiles.pendingRepaintHintsFor(identity);
    ASSERT_EQ(hints.size(), 8u);
    EXPECT_EQ(hints[0], juce::Rectangle<int>(0, 0, 190, 10)) << "the ninth and tenth widen the first";
    // This one starts 1 px below the first hint's bottom edge at 10, within the merging distance,
    // so it extends that hint down to 11 + 5 = 16 and adds no ninth entry.
    tiles.addPendingRenderedWaveformTileRepaintHint(identity, { 41, 11, 5, 5 });
    hints = tiles.pendingRepaintHintsFor(identity);
    ASSERT_EQ(hints.size(), 8u);
    EXPECT_EQ(hints[0], juce::Rectangle<int>(0, 0, 190, 16));
    // x = 5000 lies beyond the 2000 px visible rectangle.
    tiles.addPendingRenderedWaveformTileRepaintHint(identity, { 5000, 0, 10, 10 });
    EXPECT_EQ(tiles.pendingRepaintHintsFor(identity).size(), 8u) << "outside the area: nothing";
}

// The area with audio clips whose assets the test places in the staging folder.
class TimelineTrackAreaWaveformsTest : public nolk::test::TimelineTrackAreaFixture
{
protected:
    // Set in the constructor so that it already holds when the base SetUp runs. The tests then
    // process the tile requests themselves.
    TimelineTrackAreaWaveformsTest() { startWaveformTileWorker = false; }

    void SetUp() override
    {
        nolk::test::TimelineTrackAreaFixture::SetUp();
        clock.advance(1000);
        attachEngine();
        ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, track, domain::AudioTrackChannelMode::stereo));
        // Clips are created on a lane, not on a track, so the lane is found through the route that
        // carries the track's id. A lane id of 0 means none was found.
        for (int index = 0; index < arrangement().getAudioLaneCount(); ++index)
            if (arrangement().getAudioLaneAt(index)->outputRouteId == track)
                lane = arrangement().getAudioLaneAt(index)->audioLaneId;
        ASSERT_NE(lane, 0u);
        settle();
    }

    // Past the 240 ms after the last view change, so that nothing holds the model loads back.
    void settle() { clock.advance(300); }

    // Registers asset `id` at assets/<name> and puts a one-bar-per-second clip of it at bar `bar`.
    std::uint64_t addClip(std::uint64_t id, const std::string& name, int bar, std::int64_t samples = 48000)
    {
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = id;
        metadata.sourceLengthSamples = samples;
        metadata.sourceSampleRate = 48000.0;
        metadata.numChannels = 2;
        // The waveform models are looked up by this id: "one.wav" is found as "asset-one.wav".
        metadata.asset.assetId = "asset-" + name;
        metadata.asset.packageRelativeAssetPath = "assets/" + name;
        EXPECT_TRUE(arrangement().registerAudioAssetMetadata(metadata));
        // Positions are in ticks, 384 to a bar: bar 2 starts at 768. The clip is one bar long and
        // uses the source from 0 to its last sample.
        const auto clip = arrangement().createAudioClip(lane, id, bar * 384, 384, 0, samples);
        EXPECT_NE(clip, 0u);
        announce();
        area->rebuildRows();
        return clip;
    }

    juce::File assetFile(const std::string& name) const
    {
        // The same folder and name as the path that addClip registers. A test that writes a file
        // here gives the clip real audio; one that does not gets a missing asset.
        return session.getStagingRoot().getChildFile("assets").getChildFile(name);
    }

    juce::Image render()
    {
        // Painting does more than produce pixels: it is what queues the model and tile requests,
        // so tests also call this just to move the area's state on.
        juce::Image image(juce::Image::ARGB, area->getWidth(), area->getHeight(), true);
        juce::Graphics g(image);
        area->paintEntireComponent(g, false);
        return image;
    }

    // One round of the area's periodic work. The tests count on a single call serving up to two
    // model requests.
    void tick() { clock.advance(34); }

    // Both ids are filled in by SetUp; 0 stands for no id.
    std::uint64_t track = 0;
    std::uint64_t lane = 0;
};

TEST_F(TimelineTrackAreaWaveformsTest, ModelRequestsAreQueuedOnceAndServedTwoATick)
{
    addClip(1, "one.wav", 0);
    addClip(2, "two.wav", 2);
    addClip(3, "three.wav", 4);
    for (int i = 0; i < 3; ++i)
        render();
    auto& models = area->waveformModelState();
    ASSERT_EQ(models.pendingRequests().size(), 3u) << "one request per asset however often it paints";
    // Three requests take two rounds: two are served now and the third on the next tick. A missing
    // file still uses up its request and still gets a model.
    tick();
    EXPECT_EQ(models.pendingRequests().size(), 1u);
    EXPECT_EQ(models.modelCount(), 2u);
    tick();
    EXPECT_TRUE(models.pendingRequests().empty());
    // The files do not exist: the models say so and the clips show the centre line.
    auto* model = models.modelFor("asset-one.wav");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->state(), audio::WaveformPreviewState::missing);

    const auto image = render();
    const auto canvas = area->canvasBounds();
    const auto row = timelineRowBounds(canvas, area->getRows(), view.scrollY, 0);
    // The band is the row inset by 8 px at both ends. A row at y 100 with height 60 gives 108 + 44
    // / 2 = 130, the middle of the row.
    const int centre = juce::roundToInt(static_cast<float>(row.getY() + 8) + static_cast<float>(row.getHeight() - 16) / 2.0f);
    const int x = canvas.getX() + 40;
    EXPECT_NE(image.getPixelAt(x, centre), image.getPixelAt(x, centre - 5)) << "the centre line";
    EXPECT_EQ(image.getPixelAt(x, centre - 5), image.getPixelAt(x, centre + 5)) << "nothing else";
}

TEST_F(TimelineTrackAreaWaveformsTest, NoModelLoadsWhilePlayingOrJustAfterAScroll)
{
    addClip(1, "one.wav", 0);
    render();
    auto& models = area->waveformModelState();
    ASSERT_EQ(models.pendingRequests().size(), 1u);

    area->notifyViewChanged();
    // 200 ms is still inside the hold that the scroll started; the next 100 ms bring it to 300,
    // past the 240.
    clock.advance(200);
    EXPECT_EQ(models.pendingRequests().size(), 1u) << "within 240 ms of the scroll";
    clock.advance(100);
    EXPECT_TRUE(models.pendingRequests().empty());

    addClip(2, "two.wav", 2);
    render();
    ASSERT_EQ(models.pendingRequests().size(), 1u);
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    engine->playSequencerTransport();
    // The transport command takes effect when the device renders, so a block must run before the
    // engine reports that it is playing. The same goes for the stop below.
    driver.renderBlock(256);
    ASSERT_TRUE(engine->isSequencerTransportPlaying());
    // 500 ms is well past any hold from a view change, so playback is the one thing left that can
    // keep the request waiting.
    clock.advance(500);
    EXPECT_EQ(models.pendingRequests().size(), 1u) << "nothing is served during playback";

    // With the movement switch off a scroll holds nothing back.
    engine->stopSequencerTransport();
    driver.renderBlock(256);
    area->setWaveformLevelOfDetail(false, false, false);
    area->notifyViewChanged();
    // A single 34 ms tick lies far inside the 240 ms, so the request could not have been served if
    // the scroll still held it back.
    tick();
    EXPECT_TRUE(models.pendingRequests().empty());
}

TEST_F(TimelineTrackAreaWaveformsTest, PlaybackWithThePlaySwitchOnDrawsCoarseAndRequestsNothing)
{
    TimelineTrackAreaWaveformProbe probe { *area };
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    engine->playSequencerTransport();
    driver.renderBlock(256);
    ASSERT_TRUE(engine->isSequencerTransportPlaying());
    probe.beginPaint();
    EXPECT_TRUE(probe.policy().requestRenders) << "by default playback alone changes nothing";
    area->setWaveformLevelOfDetail(true, false, true);
    probe.beginPaint();
    EXPECT_FALSE(probe.policy().requestRenders);
    EXPECT_EQ(probe.policy().fallbackQuality, TimelineWaveformFallbackQuality::Coarse);
    EXPECT_GE(timelineWaveformFallbackStride(probe.stride(), probe.policy().fallbackQuality), 8);
}

TEST_F(TimelineTrackAreaWaveformsTest, AReplacedFileDropsTheModelAndTheAssetsTiles)
{
    std::vector<std::string> dropped;
    // A separate set of models, apart from the area's, whose first callback records the keys of
    // the tiles to be dropped.
    TimelineWaveformModels models({ [&](const std::string& key) { dropped.push_back(key); }, {} });
    ResolvedTimelineAudioAssetEntry first;
    first.metadata.asset.assetId = "x";
    first.file = juce::File("/nonexistent/first.wav");
    first.waveformKey = "x|/nonexistent/first.wav";
    ASSERT_NE(models.ensureWaveformModelForResolvedAudioAsset(first, 0), nullptr);
    // A replaced file keeps its asset id but has another path. The waveform key contains the path,
    // so tiles of the old and the new file cannot be mixed up.
    auto second = first;
    second.file = juce::File("/nonexistent/second.wav");
    second.waveformKey = "x|/nonexistent/second.wav";
    models.clearStaleWaveformModelsForResolvedAudioAsset(first);
    EXPECT_TRUE(dropped.empty()) << "the same file keeps its model";
    models.clearStaleWaveformModelsForResolvedAudioAsset(second);
    EXPECT_EQ(models.modelFor("x"), nullptr);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], first.waveformKey) << "the tiles of the old file's key go";
    models.requestWaveformModelForResolvedAudioAsset(second, 2);
    // The second request for the same asset joins the first instead of queuing behind it, and the
    // one that remains asks for level 0.
    models.requestWaveformModelForResolvedAudioAsset(second, 0);
    ASSERT_EQ(models.pendingRequests().size(), 1u);
    EXPECT_EQ(models.pendingRequests()[0].level, 0);
}

TEST_F(TimelineTrackAreaWaveformsTest, ARealAssetIsDrawnFromItsRenderedTiles)
{
    const auto file = assetFile("tone.wav");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numFrames = 48000;
    // One second holds 441 periods, so in a clip narrower than 441 px each column spans at least
    // one whole period and reaches the full 0.5 both ways. That makes the height measured below
    // independent of the column.
    audio.sample = nolk::test::GeneratedAudioFiles::sine(441.0, 48000.0, 0.5f);
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
    addClip(1, "tone.wav", 0);

    // The order matters: the first paint queues the model, the tick starts its load, and the load
    // finishes in the background. A paint with the model ready then queues the tiles, and the last
    // paint finds them in the cache.
    render();
    tick();
    auto* model = area->waveformModelState().modelFor("asset-tone.wav");
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return model->state() == audio::WaveformPreviewState::ready; }));
    render();
    auto& service = area->waveformTileRenderService();
    ASSERT_GT(service.pendingCount(), 0u);
    while (service.processNextRequest())
        ;
    service.deliverCompletedTiles();
    EXPECT_GT(area->waveformTileCache().stats().entries, 0u);

    // The clip spans the first bar; its waveform band is the row minus 8, minus 8 again inside.
    const auto image = render();
    const auto canvas = area->canvasBounds();
    const auto row = timelineRowBounds(canvas, area->getRows(), view.scrollY, 0);
    const float top = static_cast<float>(row.getY() + 8);
    const float height = static_cast<float>(row.getHeight() - 16);
    const float centre = top + height / 2.0f;
    const int x = canvas.getX() + 40;
    const auto colour = area->trackColour(track);
    int lit = 0;
    // -1 means no lit row yet; if nothing is drawn, both height checks fail as well.
    int first = -1;
    int last = -1;
    // Only the waveform band: the clip's outline above and below is in the same colour.
    for (int y = static_cast<int>(top); y < static_cast<int>(top + height); ++y)
    {
        const auto pixel = image.getPixelAt(x, y);
        // The three channel differences are added up and may come to 89, which leaves room for
        // blended edges while the clip's background does not count.
        if (std::abs(pixel.getRed() - colour.getRed()) + std::abs(pixel.getGreen() - colour.getGreen())
                + std::abs(pixel.getBlue() - colour.getBlue())
            < 90)
        {
            ++lit;
            if (first < 0)
                first = y;
            last = y;
        }
    }
    EXPECT_GT(lit, 4);
    // A sine of 0.5 reaches 0.23 of the band's height to each side: about 10 px in a band of 44.
    // The last lit row is inclusive, so its lower edge is last + 1.
    EXPECT_NEAR(first, centre - 0.23f * height, 1.5f);
    EXPECT_NEAR(last + 1, centre + 0.23f * height, 1.5f);
}

TEST(TimelineWaveformBendPreview, TheSplitPartsShowTheirOwnSourceWindows)
{
    // Quiet first half, loud second half; the split at the middle sample now sits a quarter in.
    std::vector<audio::WaveformPeak> peaks(1000, { -0.1f, 0.1f });
    for (std::size_t i = 500; i < 1000; ++i)
        peaks[i] = { -0.9f, 0.9f };
    // Over 200 px the split falls at x = 50. Column 25 is halfway through the left part and shows
    // sample 250; column 120 shows 500 + 70 / 150 * 500, about sample 733.
    const TimelineWaveformBendPreview bend { 0, 100, 0, 1000, 25, 75, 500 };
    TimelineWaveformBendLook look;
    look.colour = juce::Colours::white;
    look.accent = juce::Colours::red;
    juce::Image image(juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g(image);
        EXPECT_TRUE(drawAudioClipBendWaveformPreview(g, { 0.0f, 0.0f, 200.0f, 40.0f }, bend, peaks, 1000, look));
        // With an asset length of 0 the peaks cannot be mapped to samples, so the call reports
        // that it drew nothing.
        EXPECT_FALSE(drawAudioClipBendWaveformPreview(g, { 0.0f, 0.0f, 200.0f, 40.0f }, bend, peaks, 0, look));
    }
    // Counts pixels that are more than half opaque. The tint over the bent part is fainter than
    // that, otherwise the quiet column would count as 40 rows high.
    const auto span = [&](int x) {
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            lit += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        return lit;
    };
    EXPECT_LT(span(25), 8) << "left of the split: the quiet half, squeezed";
    EXPECT_GT(span(120), 25) << "right of it: the loud half";
    EXPECT_GT(image.getPixelAt(25, 2).getAlpha(), 0) << "the bent part is tinted";
    EXPECT_EQ(image.getPixelAt(120, 2).getAlpha(), 0);
}

TEST(TimelineSidebarMeterLevels, RiseAtOnceAndFallByEighteenPercent)
{
    TimelineSidebarMeterLevels levels;
    audio::MixerMeterSnapshot loud;
    loud.pads[3] = { 1.0f, 0.5f };
    EXPECT_TRUE(levels.refresh(loud));
    EXPECT_FLOAT_EQ(levels.levels().pads[3].left, 1.0f);
    // Each step keeps 82 percent of the last value: 1, 0.82, 0.6724, 0.551368.
    const float expected[] = { 0.82f, 0.6724f, 0.551368f };
    for (const float value : expected)
    {
        EXPECT_TRUE(levels.refresh({}));
        EXPECT_NEAR(levels.levels().pads[3].left, value, 1e-5f);
    }
    int ticks = 0;
    // Multiplying by 0.82 alone would not get to exactly 0 within 100 ticks; small values are cut
    // to 0, which ends the loop and lets refresh report that nothing changed.
    while (levels.levels().pads[3].left > 0.0f && ticks < 100)
    {
        levels.refresh({});
        ++ticks;
    }
    EXPECT_EQ(levels.levels().pads[3].left, 0.0f);
    EXPECT_FALSE(levels.refresh({})) << "all dark: no repaint";
    EXPECT_FLOAT_EQ(TimelineSidebarMeterLevels::smoothedValue(0.2f, 0.9f), 0.9f);
    // 0.0011 * 0.82 is 0.0009, small enough to be cut to 0.
    EXPECT_FLOAT_EQ(TimelineSidebarMeterLevels::smoothedValue(0.0011f, 0.0f), 0.0f);
}

TEST(TimelineSidebarMeterLevels, TrackMetersFollowTheirIdsAndDropTheGoneOnes)
{
    TimelineSidebarMeterLevels levels;
    audio::MixerMeterSnapshot first;
    first.audioTracks[0] = { 7, { 1.0f, 1.0f } };
    first.audioTracks[1] = { 8, { 0.5f, 0.5f } };
    first.audioTrackCount = 2;
    levels.refresh(first);
    audio::MixerMeterSnapshot second;
    // Track 7 moves from slot 0 to slot 1. Smoothing by slot would give it 0.5 * 0.82 = 0.41 from
    // track 8 and hand its own 0.82 to track 9; matching by id gives 0.82 and 0.
    second.audioTracks[0] = { 9, { 0.0f, 0.0f } };
    second.audioTracks[1] = { 7, { 0.0f, 0.0f } };
    second.audioTrackCount = 2;
    levels.refresh(second);
    EXPECT_NEAR(levels.audioTrackLevel(7).left, 0.82f, 1e-6f);
    EXPECT_EQ(levels.audioTrackLevel(9).left, 0.0f) << "a new id starts from 0";
    EXPECT_EQ(levels.audioTrackLevel(8).left, 0.0f) << "a track no longer reported is dropped";
    EXPECT_EQ(levels.levels().audioTrackCount, 2);
}

TEST_F(TimelineTrackAreaWaveformsTest, HidingTheAreaWithLitMetersRepaintsOnceAndClearsThem)
{
    TimelineTrackAreaWaveformProbe probe { *area };
    audio::MixerMeterSnapshot lit;
    lit.groups[0] = { 0.7f, 0.7f };
    probe.lightMeters(lit);
    ASSERT_FALSE(area->isShowing());
    // Lighting the meters may have logged repaints of its own, so the log is emptied to count just
    // those of the two ticks.
    repaints.clear();
    tick();
    tick();
    EXPECT_EQ(repaintsOf(probe.meterOverlay()).size(), 1u);
    // Hidden meters are cleared at once and do not fade: two steps of the usual fall would have
    // left 0.7 * 0.6724, about 0.47.
    EXPECT_EQ(area->sidebarMeterLevels().levels().groups[0].left, 0.0f);
}

} // namespace
