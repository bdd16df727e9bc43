// The waveform tile render service: merging duplicates, a finer quality during a render, the
// bounded queue, viewport epochs and render generations, per-asset cancelling, priority order,
// shutdown (also in the middle of a render) and a random mix of all of them against a real
// worker. Tests wait on events the render hands out or on the service going idle, never on time.
#include "desktop/timeline/TimelineWaveformTileRenderService.h"
#include "tests/support/TestGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace
{
using namespace nolk;
using namespace nolk::desktop;
using Service = TimelineWaveformTileRenderService;
using Priority = Service::Priority;
using Status = Service::RequestStatus;

// Every peak is the same -0.5 to 0.5 swing, so only the number of peaks differs between requests.
// The list is shared and const because a render on another thread may read it while the test goes
// on.
std::shared_ptr<const std::vector<audio::WaveformPeak>> peaksOf(std::size_t count)
{
    return std::make_shared<const std::vector<audio::WaveformPeak>>(count, audio::WaveformPeak { -0.5f, 0.5f });
}

// Builds a request for one tile of an asset. The identity holds the asset, index and size but not
// the quality, so two calls that differ only in quality name the same tile; the upgrade tests
// depend on that. Tiles that differ in asset or index never merge.
TimelineWaveformTileRenderRequest requestFor(const std::string& asset, int index,
                                             TimelineWaveformTileQuality quality = { 100, 2 }, int width = 64)
{
    TimelineWaveformTileRenderRequest request;
    request.identity.assetId = asset;
    request.identity.tileIndex = index;
    request.identity.tileWidth = width;
    request.identity.tileHeight = 16;
    request.quality = quality;
    // The list length is taken from the quality, so the peaks and the quality that describes them
    // always agree.
    request.peaks = peaksOf(quality.peakCount);
    // Each tile starts 512 pixels after the one before, and the content ends where that stretch
    // ends. Index 2 gives a tileX of 1024 and a contentWidth of 1536, so the tile lies inside the
    // clip whatever the index.
    request.contentWidth = 512 * (index + 1);
    request.tileX = 512 * index;
    request.clipX = 0.0f;
    request.clipWidth = static_cast<float>(request.contentWidth);
    request.tileWidth = width;
    request.tileHeight = 16;
    return request;
}

// Collects delivered tiles.
struct Deliveries
{
    // The callback keeps this object's address, so a Deliveries must stay where it was made while
    // the service can still deliver. The list has no lock: the tests read it only after their own
    // call to deliverCompletedTiles().
    explicit Deliveries(Service& service)
    {
        service.setCompletionCallback([this](std::vector<Service::CompletedTile> batch) {
            for (auto& tile : batch)
                tiles.push_back(std::move(tile));
        });
    }
    std::vector<Service::CompletedTile> tiles;
};

using nolk::test::Gate;

// Waits until the worker has nothing pending or running.
void waitUntilIdle(Service& service)
{
    // Pending is read before running. In the other order, a request the worker takes between the
    // two reads would be missed by both, and the service would look idle with a render under way.
    // The answer only holds while nobody adds new requests.
    while (service.pendingCount() != 0 || service.runningCount() != 0)
        std::this_thread::yield();
}

// The service is made without a worker, so nothing renders until the test calls
// processNextRequest(), and the counts between the calls are exact. Three requests for one tile
// must end as one render and one delivery.
TEST(TimelineWaveformTileRenderService, DuplicatesMergeAndRenderOnce)
{
    Service service(128, false);
    Deliveries delivered(service);
    EXPECT_EQ(service.request(requestFor("a", 0), Priority::Prefetch, 1).status, Status::Enqueued);
    const auto again = service.request(requestFor("a", 0), Priority::Prefetch, 1);
    EXPECT_EQ(again.status, Status::AlreadyPending);
    EXPECT_TRUE(again.merged);
    // A more urgent request for a waiting tile lifts the entry already in the queue instead of
    // adding a second, which is why one request is still pending afterwards.
    const auto urgent = service.request(requestFor("a", 0), Priority::Visible, 1);
    EXPECT_EQ(urgent.status, Status::PriorityRaised);
    EXPECT_TRUE(urgent.priorityRaised);
    EXPECT_EQ(service.pendingCount(), 1u);

    // The first call renders the merged entry, and the second finds the queue empty. A duplicate
    // kept by mistake would make the second call return true.
    EXPECT_TRUE(service.processNextRequest());
    EXPECT_FALSE(service.processNextRequest());
    service.deliverCompletedTiles();
    ASSERT_EQ(delivered.tiles.size(), 1u);
    // The tile was first asked for as Prefetch, so this shows that the raised priority travels
    // with the entry all the way to delivery.
    EXPECT_EQ(delivered.tiles[0].priority, static_cast<std::int32_t>(Priority::Visible));
    EXPECT_TRUE(delivered.tiles[0].image.isValid());
}

// Holds the first render at a gate while a request with 200 peaks instead of 100 arrives for the
// same tile. The running render must be told to cancel, a second one must follow on the worker,
// and only the finer tile may be delivered.
TEST(TimelineWaveformTileRenderService, AFinerQualityDuringARenderRendersAgain)
{
    // The gates and counters come before the service so that they are destroyed after it, because
    // the render function on the worker uses them by reference.
    Gate firstStarted;
    Gate releaseFirst;
    std::atomic<int> renders { 0 };
    std::atomic<bool> firstSawCancel { false };
    Service service(128, true, [&](const TimelineWaveformTileRenderRequest& request,
                                   const TimelineWaveformTileRenderControl& control) {
        // fetch_add returns the count before the addition, so only the first render sees 0 and
        // stops at the gate. The second passes straight through, otherwise the test would need a
        // second release.
        if (renders.fetch_add(1) == 0)
        {
            firstStarted.open();
            releaseFirst.wait();
            // Read only once the gate has opened, which is after the upgrading request has
            // returned. The flag must therefore have been raised by that request and not by some
            // later step.
            firstSawCancel = control.cancelFlag->load();
        }
        return renderTimelineWaveformTile(request, control);
    });
    Deliveries delivered(service);

    EXPECT_EQ(service.request(requestFor("a", 0, { 100, 2 }), Priority::Visible, 1).status, Status::Enqueued);
    // Without this wait the finer request could meet a tile that is still pending, and the test
    // would no longer cover an upgrade during a render.
    firstStarted.wait();
    const auto upgraded = service.request(requestFor("a", 0, { 200, 1 }), Priority::Visible, 1);
    EXPECT_EQ(upgraded.status, Status::QualityUpgraded);
    EXPECT_TRUE(upgraded.qualityUpgraded);
    releaseFirst.open();
    // Seeing the second render begin means the idle wait below can't end in the moment between the
    // first render and its replacement.
    while (renders.load() < 2)
        std::this_thread::yield();
    waitUntilIdle(service);
    service.deliverCompletedTiles();
    EXPECT_TRUE(firstSawCancel.load());
    EXPECT_EQ(renders.load(), 2);
    ASSERT_EQ(delivered.tiles.size(), 1u);
    EXPECT_EQ(delivered.tiles[0].quality, (TimelineWaveformTileQuality { 200, 1 }));
}

// The same upgrade without a worker, so the state between the two renders can be looked at. After
// the first render ends, the upgrade must be waiting as exactly one pending request, and nothing
// of the coarser tile may reach the callback.
TEST(TimelineWaveformTileRenderService, TheUpgradedRenderIsTheOneDelivered)
{
    Gate firstStarted;
    Gate releaseFirst;
    Gate secondDone;
    std::atomic<int> renders { 0 };
    Service service(128, false, [&](const TimelineWaveformTileRenderRequest& request,
                                    const TimelineWaveformTileRenderControl& control) {
        if (renders.fetch_add(1) == 0)
        {
            firstStarted.open();
            releaseFirst.wait();
        }
        return renderTimelineWaveformTile(request, control);
    });
    Deliveries delivered(service);
    service.request(requestFor("a", 0, { 100, 2 }), Priority::Visible, 1);
    // The first render runs on a thread of the test; the upgrade arrives while it is held.
    std::thread first([&] { service.processNextRequest(); });
    // The upgrade has to arrive while the tile is being rendered, not while it is queued, so the
    // test waits until the first render is inside the gate.
    firstStarted.wait();
    EXPECT_EQ(service.request(requestFor("a", 0, { 200, 1 }), Priority::Visible, 1).status, Status::QualityUpgraded);
    releaseFirst.open();
    first.join();
    EXPECT_EQ(service.pendingCount(), 1u);
    EXPECT_TRUE(service.processNextRequest());
    service.deliverCompletedTiles();
    ASSERT_EQ(delivered.tiles.size(), 1u);
    EXPECT_EQ(delivered.tiles[0].quality, (TimelineWaveformTileQuality { 200, 1 }));
}

// Indices 0 to 127 fill the 128 places, and index 128 is refused. Index 5 is already queued and
// needs no new place, so asking for it again still succeeds as a merge.
TEST(TimelineWaveformTileRenderService, AFullQueueRefusesNewTilesButStillMerges)
{
    Service service(128, false);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(service.request(requestFor("a", i), Priority::Visible, 1).status, Status::Enqueued);
    const auto refused = service.request(requestFor("a", 128), Priority::Visible, 1);
    EXPECT_EQ(refused.status, Status::QueueFull);
    EXPECT_TRUE(refused.queueFull);
    EXPECT_EQ(service.request(requestFor("a", 5), Priority::Visible, 1).status, Status::AlreadyPending);
    EXPECT_EQ(service.pendingCount(), 128u);

    // A limit of 0 is raised to 1, so even this service can take one tile before it reports a full
    // queue.
    Service single(0, false);
    EXPECT_EQ(single.maxPendingCount(), 1u);
    EXPECT_EQ(single.request(requestFor("a", 0), Priority::Visible, 1).status, Status::Enqueued);
    EXPECT_EQ(single.request(requestFor("a", 1), Priority::Visible, 1).status, Status::QueueFull);
}

// Moving to a new epoch has to act in two places at once: it empties the queue and raises the
// cancel flag of the render in progress. The gate keeps that render running until the epoch has
// moved.
TEST(TimelineWaveformTileRenderService, ANewViewportEpochDropsOlderWorkAndCancelsTheRender)
{
    Gate started;
    Gate release;
    std::atomic<bool> sawCancel { false };
    Service service(128, true, [&](const TimelineWaveformTileRenderRequest& request,
                                   const TimelineWaveformTileRenderControl& control) {
        // Only the tile of this asset stops at the gate; a tile of another asset that reached the
        // worker would render at once and show up in the deliveries.
        if (request.identity.assetId == "held")
        {
            started.open();
            release.wait();
            sawCancel = control.cancelFlag->load();
        }
        return renderTimelineWaveformTile(request, control);
    });
    Deliveries delivered(service);
    service.request(requestFor("held", 0), Priority::Visible, 1);
    started.wait();
    service.request(requestFor("a", 1), Priority::Visible, 1);
    service.request(requestFor("a", 2), Priority::Prefetch, 1);
    // The held tile is running and no longer counts as pending, so only the two later requests are
    // counted here.
    EXPECT_EQ(service.pendingCount(), 2u);
    EXPECT_EQ(service.nextViewportEpoch(), 2u);
    EXPECT_EQ(service.pendingCount(), 0u);
    release.open();
    waitUntilIdle(service);
    service.deliverCompletedTiles();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(delivered.tiles.empty());

    // The same tile at the new epoch is fresh work.
    EXPECT_EQ(service.request(requestFor("a", 1), Priority::Visible, 2).status, Status::Enqueued);
}

// Covers a generation change at two stages: after a tile has finished but before it is delivered,
// and while a request still waits in the queue. Neither tile may come out.
TEST(TimelineWaveformTileRenderService, TilesOfAnOldGenerationAreNeverDelivered)
{
    Service service(128, false);
    Deliveries delivered(service);
    service.request(requestFor("a", 0), Priority::Visible, 1);
    ASSERT_TRUE(service.processNextRequest());
    // Finished, not yet delivered, when the generation moves.
    service.setRenderGeneration(2);
    service.deliverCompletedTiles();
    EXPECT_TRUE(delivered.tiles.empty());

    service.request(requestFor("a", 0), Priority::Visible, 1);
    // The generation was set to 2 above, so the next one is 3. The waiting request belonged to 2
    // and is dropped at once, without being rendered.
    EXPECT_EQ(service.nextRenderGeneration(), 3u);
    EXPECT_EQ(service.pendingCount(), 0u);

    // The dropped request must not block its tile: asking again makes fresh work, which is stamped
    // with generation 3 and delivered.
    service.request(requestFor("a", 0), Priority::Visible, 1);
    ASSERT_TRUE(service.processNextRequest());
    service.deliverCompletedTiles();
    ASSERT_EQ(delivered.tiles.size(), 1u);
    EXPECT_EQ(delivered.tiles[0].renderGeneration, 3u);
}

// Cancelling must reach finished tiles that await delivery as well as queued ones. Tile 9 of both
// assets is rendered first, then x0, x1 and y0 are queued. After x is cancelled, y0 is the one
// pending request and y9 the one delivered tile.
TEST(TimelineWaveformTileRenderService, CancellingAnAssetTouchesOnlyThatAsset)
{
    Service service(128, false);
    Deliveries delivered(service);
    service.request(requestFor("x", 9), Priority::Visible, 1);
    service.request(requestFor("y", 9), Priority::Visible, 1);
    service.processNextRequest();
    service.processNextRequest();
    service.request(requestFor("x", 0), Priority::Visible, 1);
    service.request(requestFor("x", 1), Priority::Visible, 1);
    service.request(requestFor("y", 0), Priority::Visible, 1);

    service.cancelAsset("x");
    EXPECT_EQ(service.pendingCount(), 1u);
    EXPECT_TRUE(service.isPendingOrRunning(requestFor("y", 0).identity));
    service.deliverCompletedTiles();
    ASSERT_EQ(delivered.tiles.size(), 1u);
    EXPECT_EQ(delivered.tiles[0].identity.assetId, "y");
}

// Tiles 0 and 1 are Prefetch, 2 is Refine and 3 is Visible, so they must come out as 3, 2, 0, 1.
// The two equal priorities keep the order in which they were asked for.
TEST(TimelineWaveformTileRenderService, VisibleOvertakesEarlierPrefetchAndEqualsQueueInOrder)
{
    Service service(128, false);
    Deliveries delivered(service);
    service.request(requestFor("a", 0), Priority::Prefetch, 1);
    service.request(requestFor("a", 1), Priority::Prefetch, 1);
    service.request(requestFor("a", 2), Priority::Refine, 1);
    service.request(requestFor("a", 3), Priority::Visible, 1);
    // Nothing is rendered until the whole queue is filled, so the order comes from the priorities
    // and not from timing. Delivery keeps the order of rendering, which lets the checks below see
    // it.
    while (service.processNextRequest())
        ;
    service.deliverCompletedTiles();
    ASSERT_EQ(delivered.tiles.size(), 4u);
    EXPECT_EQ(delivered.tiles[0].identity.tileIndex, 3);
    EXPECT_EQ(delivered.tiles[1].identity.tileIndex, 2);
    EXPECT_EQ(delivered.tiles[2].identity.tileIndex, 0);
    EXPECT_EQ(delivered.tiles[3].identity.tileIndex, 1);
}

// Shutdown is final: calling it twice is allowed, later requests are refused, and start() does not
// bring the worker back.
TEST(TimelineWaveformTileRenderService, AfterShutdownNothingIsTakenOrDelivered)
{
    Service service(128, true);
    Deliveries delivered(service);
    service.shutdown();
    service.shutdown();
    EXPECT_FALSE(service.isWorkerRunning());
    EXPECT_EQ(service.request(requestFor("a", 0), Priority::Visible, 1).status, Status::ShuttingDown);
    service.start();
    EXPECT_FALSE(service.isWorkerRunning());

    // Tiles delivered while no callback is set are discarded, not saved up, so a callback that is
    // set later receives nothing for them.
    Service withoutCallback(128, false);
    withoutCallback.request(requestFor("a", 0), Priority::Visible, 1);
    withoutCallback.processNextRequest();
    withoutCallback.deliverCompletedTiles();
    Deliveries late(withoutCallback);
    withoutCallback.deliverCompletedTiles();
    EXPECT_TRUE(late.tiles.empty());
}

TEST(TimelineWaveformTileRenderService, ShutdownDuringARenderCancelsItAndLeavesNoWorker)
{
    // A full-size tile over a full-size peak list; the render waits until the shutdown has set its
    // flag, so the shutdown always meets it mid-render. A shutdown that joined without cancelling
    // would hang here. How long it takes is a benchmark figure (desktop_waveform_tiles_bench).
    Gate started;
    std::atomic<bool> renderCutShort { false };
    Service service(128, true, [&](const TimelineWaveformTileRenderRequest& request,
                                   const TimelineWaveformTileRenderControl& control) {
        started.open();
        while (!control.cancelFlag->load())
            std::this_thread::yield();
        auto result = renderTimelineWaveformTile(request, control);
        // The cancel flag is already up when the real render begins, so a render that heeds it
        // gives back no valid image. A valid one would mean that it ran all 512000 peaks
        // regardless.
        renderCutShort = !result.image.isValid();
        return result;
    });
    auto request = requestFor("a", 0, { 512000, 1 }, 512);
    request.tileHeight = 64;
    service.request(std::move(request), Priority::Visible, 1);
    started.wait();
    service.shutdown();
    // The worker writes this value, and the shutdown waits for the worker to end, so it is final
    // by the time it is read here.
    EXPECT_TRUE(renderCutShort) << "the render ran on after the shutdown's cancel";
    EXPECT_FALSE(service.isWorkerRunning());
    EXPECT_EQ(service.runningCount(), 0u);
}

// Mixes requests, epoch and generation changes, cancels and deliveries from this thread while the
// worker renders. Whatever the timing, no delivered tile may be out of date, and none may be
// delivered more often than it was accepted.
TEST(TimelineWaveformTileRenderService, RandomWorkNeverDeliversStaleOrDuplicateTiles)
{
    Service service(32, true);
    std::map<std::pair<std::string, int>, int> accepted;
    std::map<std::pair<std::string, int>, int> deliveredCount;
    int stale = 0;
    service.setCompletionCallback([&](std::vector<Service::CompletedTile> batch) {
        for (const auto& tile : batch)
        {
            // A tile's generation must match the current one exactly, while its epoch only has to
            // be no older than the current one.
            if (tile.renderGeneration != service.renderGeneration() || tile.viewportEpoch < service.viewportEpoch())
                ++stale;
            ++deliveredCount[{ tile.identity.assetId, tile.identity.tileIndex }];
        }
    });
    // The fixed seed repeats the same numbers on every run; only the timing against the worker
    // differs.
    std::mt19937 random(97);
    const std::string assets[] = { "x", "y", "z" };
    for (int step = 0; step < 3000; ++step)
    {
        const auto action = random() % 100;
        // Of 100 draws, 80 ask for a tile, 8 move the epoch, 5 move the generation, 3 cancel an
        // asset and 4 deliver.
        if (action < 80)
        {
            // Three assets with 12 tiles each make 36 different tiles for a queue of 32, so both
            // merging and a full queue can occur.
            const auto& asset = assets[random() % 3];
            const int index = static_cast<int>(random() % 12);
            const auto priority = static_cast<Priority>(random() % 3);
            if (service.request(requestFor(asset, index), priority, service.viewportEpoch()).enqueued)
                ++accepted[{ asset, index }];
        }
        else if (action < 88)
        {
            service.nextViewportEpoch();
        }
        else if (action < 93)
        {
            service.setRenderGeneration(service.renderGeneration() + 1);
        }
        else if (action < 96)
        {
            service.cancelAsset(assets[random() % 3]);
        }
        else
        {
            service.deliverCompletedTiles();
        }
    }
    // Lets the last renders finish and delivers them, so that they are counted too.
    waitUntilIdle(service);
    service.deliverCompletedTiles();
    service.shutdown();
    EXPECT_EQ(stale, 0);
    int total = 0;
    for (const auto& [key, count] : deliveredCount)
    {
        // Looking up a tile that was never accepted gives 0, so delivering such a tile fails here
        // as well.
        EXPECT_LE(count, accepted[key]) << key.first << key.second;
        total += count;
    }
    // Without any delivery the checks above would pass on nothing.
    EXPECT_GT(total, 0);
}

} // namespace
