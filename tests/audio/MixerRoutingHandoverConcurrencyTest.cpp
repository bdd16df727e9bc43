#include "tests/audio/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace nolk::audio::test
{
namespace
{

// Long enough that the text lives on the heap, so a slot rewritten under the reader would
// show as a torn or freed text.
std::string stampText(int stamp)
{
    return "routing-publication-number-" + std::to_string(stamp);
}

void stamp(MixerRoutingSnapshot& routing, int number)
{
    const auto value = static_cast<float>(number);
    for (auto& pad : routing.padRoutes)
        pad.route.gain = value;
    for (auto& group : routing.groupRoutes)
        group.gain = value;
    routing.masterRoute.gain = value;
    routing.audioTrackRouteCount = number % 65;
    routing.audioTrackRoutes[63].trackId = static_cast<std::uint64_t>(number);
    routing.masterRoute.inserts.inserts[0].effectId = stampText(number);
}

// True when every stamped field of the routing holds the number.
bool holdsOnly(const MixerRoutingSnapshot& routing, int number)
{
    const auto value = static_cast<float>(number);
    for (const auto& pad : routing.padRoutes)
        if (pad.route.gain != value)
            return false;
    for (const auto& group : routing.groupRoutes)
        if (group.gain != value)
            return false;
    return routing.masterRoute.gain == value && routing.audioTrackRouteCount == number % 65
           && routing.audioTrackRoutes[63].trackId == static_cast<std::uint64_t>(number)
           && routing.masterRoute.inserts.inserts[0].effectId == stampText(number);
}

// One thread publishes numbered routings back to back while another takes the published one,
// checks it twice over, and releases it. A routing taken is never torn or rewritten while
// held, and never older than the one taken before. Run under ThreadSanitizer as well, where
// any unordered access between the two threads is reported.
TEST(MixerRoutingHandoverConcurrency, ATakenRoutingIsWholeNewestAndUntouchedUntilReleased)
{
    constexpr int publications = 120;
    auto engine = makeEngine();
    std::atomic<bool> publisherDone { false };
    std::atomic<int> firstTaken { 0 };
    std::atomic<int> lastPublished { 0 };

    std::thread publisher([&] {
        auto routing = makeRouting();
        for (int number = 1; number <= publications; ++number)
        {
            stamp(*routing, number);
            engine->publishMixerRoutingSnapshot(*routing, false);
            lastPublished.store(number);
            // Halfway, wait for the reader to have taken one, so a busy machine cannot starve it.
            if (number == publications / 2)
                while (firstTaken.load() == 0)
                    std::this_thread::yield();
        }
        publisherDone.store(true);
    });

    int lastTaken = 0;
    int distinct = 0;
    bool consistent = true;
    bool ordered = true;
    while (! publisherDone.load() || lastTaken != publications)
    {
        const auto* routing = Access::takeMixerRoutingForAudio(*engine);
        if (routing == nullptr)
            continue;
        const int number = static_cast<int>(routing->audioTrackRoutes[63].trackId);
        if (number == 0) // the engine's own default routing, published when it was built
        {
            Access::releaseMixerRoutingForAudio(*engine);
            continue;
        }
        firstTaken.store(number);
        // Hold the slot, checking it over and over, while the publisher publishes three more.
        do
        {
            consistent = consistent && holdsOnly(*routing, number);
            std::this_thread::yield();
        } while (consistent && lastPublished.load() < number + 3 && ! publisherDone.load());
        consistent = consistent && holdsOnly(*routing, number);
        Access::releaseMixerRoutingForAudio(*engine);

        ordered = ordered && number >= lastTaken;
        distinct += number != lastTaken ? 1 : 0;
        lastTaken = number;
        if (! consistent || ! ordered)
            break;
    }
    publisher.join();

    EXPECT_TRUE(consistent);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(lastTaken, publications);
    EXPECT_GT(distinct, 1);
    EXPECT_EQ(Access::readingMixerRoutingSlot(*engine), -1);
}

} // namespace
} // namespace nolk::audio::test
