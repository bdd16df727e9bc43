// The mixer routing's handover alone: publications numbered in order, the audio side taking the
// newest and adopting each publication once, the publisher kept off the slot the audio side
// holds across the three slots, and whether a routing takes device input.
#include "audio/engine/MixerRoutingHandover.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
namespace
{

// Routings told apart by the master's gain.
class MixerRoutingHandoverTest : public ::testing::Test
{
protected:
    // Publishes a routing with the master at gain; the slot the publication was written into.
    int publish(float gain)
    {
        routing->masterRoute.gain = gain;
        int written = -1;
        handover->publish(*routing, [&written](int slot, PublishedMixerRouting&) { written = slot; });
        return written;
    }

    // Takes the published routing, noting each publication adopted; its master's gain, or -1.
    float take()
    {
        const auto* taken =
            handover->take([this](PublishedMixerRouting& published) { adopted.push_back(published.publication); });
        return taken != nullptr ? taken->masterRoute.gain : -1.0f;
    }

    // Both are large: three routings and one more.
    std::unique_ptr<MixerRoutingHandover> handover = std::make_unique<MixerRoutingHandover>();
    std::unique_ptr<MixerRoutingSnapshot> routing = std::make_unique<MixerRoutingSnapshot>();
    std::vector<std::uint64_t> adopted;
};

TEST_F(MixerRoutingHandoverTest, TheAudioSideTakesTheNewestRoutingAndAdoptsEachPublicationOnce)
{
    EXPECT_EQ(take(), -1.0f) << "nothing published yet";
    EXPECT_EQ(handover->current(), nullptr);
    handover->release();

    publish(0.25f);
    EXPECT_EQ(handover->publicationCount(), 1u);
    EXPECT_EQ(handover->latest().masterRoute.gain, 0.25f);
    EXPECT_EQ(take(), 0.25f);
    EXPECT_EQ(handover->current()->masterRoute.gain, 0.25f);
    EXPECT_EQ(handover->takenPublication(), 1u);
    handover->release();
    EXPECT_EQ(handover->current(), nullptr);

    EXPECT_EQ(take(), 0.25f);
    handover->release();
    EXPECT_EQ(adopted, (std::vector<std::uint64_t> { 1 })) << "taken again, not adopted again";

    handover->forgetApplied(); // what the audio side held was remade
    EXPECT_EQ(take(), 0.25f);
    handover->release();
    EXPECT_EQ(adopted, (std::vector<std::uint64_t> { 1, 1 }));

    publish(0.5f);
    publish(0.75f);
    EXPECT_EQ(take(), 0.75f);
    handover->release();
    EXPECT_EQ(adopted, (std::vector<std::uint64_t> { 1, 1, 3 })) << "a publication never taken is never adopted";
    EXPECT_EQ(handover->takenPublication(), 3u);
}

TEST_F(MixerRoutingHandoverTest, ThePublisherNeverWritesTheSlotTheAudioSideHolds)
{
    publish(1.0f);
    ASSERT_EQ(take(), 1.0f);
    const int held = handover->readingSlot();
    ASSERT_GE(held, 0);

    std::vector<int> written;
    for (int number = 2; number <= 7; ++number)
    {
        const int slot = publish(static_cast<float>(number));
        EXPECT_NE(slot, held) << number;
        EXPECT_EQ(handover->publishedSlot(), slot);
        written.push_back(slot);
    }
    // The two other slots take turns.
    for (std::size_t index = 1; index < written.size(); ++index)
        EXPECT_NE(written[index], written[index - 1]);
    EXPECT_EQ(handover->current()->masterRoute.gain, 1.0f) << "the held routing is left untouched";
    handover->release();

    EXPECT_EQ(take(), 7.0f);
    handover->release();
    EXPECT_EQ(adopted, (std::vector<std::uint64_t> { 1, 7 }));

    // Each slot's routing, as the graph's preparation reads them.
    const auto routings = handover->slotRoutings();
    for (int slot = 0; slot < MixerRoutingHandover::slotCount; ++slot)
        EXPECT_EQ(routings[static_cast<std::size_t>(slot)], &handover->slot(slot).routing);
    EXPECT_EQ(routings[static_cast<std::size_t>(handover->publishedSlot())]->masterRoute.gain, 7.0f);
}

TEST_F(MixerRoutingHandoverTest, ARoutingTakesDeviceInputThroughAPadReturnOrAMonitoredTrack)
{
    struct Case
    {
        const char* name;
        std::function<void(MixerRoutingSnapshot&)> edit;
        bool takesInput;
    };
    const auto track = [](MixerRoutingSnapshot& r, bool monitoring, int channel) {
        r.audioTrackRouteCount = 1;
        r.audioTrackRoutes[0].trackId = 9;
        r.audioTrackRoutes[0].inputMonitoring = monitoring;
        r.audioTrackRoutes[0].inputChannel = channel;
    };
    const Case cases[] = {
        { "nothing routed", [](MixerRoutingSnapshot&) {}, false },
        { "a routed pad with a return channel",
          [](MixerRoutingSnapshot& r) {
              r.padRoutes[5].groupIndex = 1;
              r.padRoutes[5].audioInputChannel = 2;
          },
          true },
        { "a return channel on a pad of no group",
          [](MixerRoutingSnapshot& r) {
              r.padRoutes[5].groupIndex = -1;
              r.padRoutes[5].audioInputChannel = 2;
          },
          false },
        { "a monitored track with an input", [&](MixerRoutingSnapshot& r) { track(r, true, 0); }, true },
        { "a monitored track without an input", [&](MixerRoutingSnapshot& r) { track(r, true, -1); }, false },
        { "a track with an input it does not monitor", [&](MixerRoutingSnapshot& r) { track(r, false, 0); }, false },
        { "a monitored input on a track past the count",
          [&](MixerRoutingSnapshot& r) {
              track(r, true, 0);
              r.audioTrackRouteCount = 0;
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        *routing = MixerRoutingSnapshot {};
        c.edit(*routing);
        EXPECT_EQ(MixerRoutingHandover::needsAudioInput(*routing), c.takesInput);
        handover->publish(*routing, [](int, PublishedMixerRouting&) {});
        EXPECT_EQ(handover->audioInputWanted(), c.takesInput);
    }
}

} // namespace
} // namespace nolk::audio
