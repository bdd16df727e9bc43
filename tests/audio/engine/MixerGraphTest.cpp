// The mixer's bus graph alone, without an engine: what reaches the output from a pad's bus
// through its strips, sends and returns, how a gain change glides, what device inputs put into
// the buses, and the output safety stage. No insert runs: the insert stage is never prepared.
#include "audio/engine/MixerGraph.h"

#include "audio/engine/MixerInsertStage.h"
#include "sequencer/realtime/SequencerTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace nolk::audio
{
namespace
{

constexpr double graphRate = 48000.0;
constexpr int graphBlock = 64;
constexpr float graphTolerance = 1e-6f;

class MixerGraphTest : public ::testing::Test
{
protected:
    explicit MixerGraphTest(bool protectOutput = false)
        : graph(std::make_unique<MixerGraph>(protectOutput)), output(2, graphBlock)
    {
        graph->prepare(2, graphBlock);
        routing->padRoutes[0].groupIndex = 0;
    }

    // One mixed block with the pad's bus (and whatever setUp wrote) at the given level.
    void mixBlock(float padLevel, const std::function<void(MixerBuses&)>& setUp = {})
    {
        output.clear();
        graph->beginBlock(graphBlock);
        auto& buses = graph->buses();
        if (padLevel != 0.0f)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill(buses.padBus(0).getWritePointer(channel), padLevel, graphBlock);
            buses.padBusHasSignal[0] = 1;
            buses.padBusDirty[0] = 1;
        }
        if (setUp)
            setUp(buses);
        graph->routePadsToGroups(routing.get(), inserts, 0, graphBlock, graphRate);
        graph->routeTracksToMix(routing.get(), inserts, graphBlock, graphRate);
        graph->mixGroupsToOutput(routing.get(), inserts, output, graphBlock, graphRate);
        graph->applyOutputSafety(output, graphBlock);
        graph->publishBlockMeters();
    }

    float last(int channel) const { return output.getSample(channel, graphBlock - 1); }

    sequencer::SequencerTransport transport;
    MixerInsertStage inserts { transport };
    std::unique_ptr<MixerGraph> graph;
    std::unique_ptr<MixerRoutingSnapshot> routing = std::make_unique<MixerRoutingSnapshot>();
    juce::AudioBuffer<float> output;
};

TEST_F(MixerGraphTest, APadIsHeardThroughItsGroupAndTheMasterAtTheirGains)
{
    struct Case
    {
        const char* name;
        std::function<void(MixerRoutingSnapshot&)> edit;
        float left;
        float right;
    };
    const Case cases[] = {
        { "every strip at unity", [](MixerRoutingSnapshot&) {}, 0.5f, 0.5f },
        { "the three gains multiply",
          [](MixerRoutingSnapshot& r) {
              r.padRoutes[0].route.gain = 0.5f;
              r.groupRoutes[0].gain = 0.5f;
              r.masterRoute.gain = 0.5f;
          },
          0.0625f, 0.0625f },
        { "a pad panned left", [](MixerRoutingSnapshot& r) { r.padRoutes[0].route.pan = -1.0f; }, 0.5f, 0.0f },
        { "a group half right", [](MixerRoutingSnapshot& r) { r.groupRoutes[0].pan = 0.5f; }, 0.25f, 0.5f },
        { "a muted pad", [](MixerRoutingSnapshot& r) { r.padRoutes[0].route.muted = true; }, 0.0f, 0.0f },
        { "a muted group", [](MixerRoutingSnapshot& r) { r.groupRoutes[0].muted = true; }, 0.0f, 0.0f },
        { "a muted master", [](MixerRoutingSnapshot& r) { r.masterRoute.muted = true; }, 0.0f, 0.0f },
        { "another pad soloed",
          [](MixerRoutingSnapshot& r) {
              r.padRoutes[1].route.soloed = true;
              r.anyPadSoloed = true;
          },
          0.0f, 0.0f },
        { "the pad soloed itself",
          [](MixerRoutingSnapshot& r) {
              r.padRoutes[0].route.soloed = true;
              r.anyPadSoloed = true;
          },
          0.5f, 0.5f },
        { "a track soloed silences the group", [](MixerRoutingSnapshot& r) { r.anyAudioTrackSoloed = true; }, 0.0f,
          0.0f },
        { "a pad of no group", [](MixerRoutingSnapshot& r) { r.padRoutes[0].groupIndex = -1; }, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        graph->prepare(2, graphBlock);
        *routing = MixerRoutingSnapshot {};
        routing->padRoutes[0].groupIndex = 0;
        c.edit(*routing);
        mixBlock(0.5f);
        EXPECT_NEAR(last(0), c.left, graphTolerance);
        EXPECT_NEAR(last(1), c.right, graphTolerance);
        const auto meters = graph->meters();
        EXPECT_NEAR(meters.master.left, c.left, graphTolerance);
        EXPECT_NEAR(meters.master.right, c.right, graphTolerance);
    }
}

TEST_F(MixerGraphTest, SendsFeedTheReturnsAtTheirLevelsAndAStageWithoutRoutingMixesNothing)
{
    routing->padRoutes[0].route.sendALevel = 0.5f;
    routing->padRoutes[0].route.sendBLevel = 0.25f;
    routing->sendBRoute.gain = 0.5f;
    mixBlock(0.5f);
    // 0.5 direct, 0.5 x 0.5 through send A, 0.5 x 0.25 x 0.5 through send B.
    EXPECT_NEAR(last(0), 0.8125f, graphTolerance);
    EXPECT_NEAR(last(1), 0.8125f, graphTolerance);
    const auto meters = graph->meters();
    EXPECT_NEAR(meters.pads[0].left, 0.5f, graphTolerance);
    EXPECT_NEAR(meters.groups[0].left, 0.5f, graphTolerance);
    EXPECT_NEAR(meters.sendA.left, 0.25f, graphTolerance);
    EXPECT_NEAR(meters.sendB.right, 0.0625f, graphTolerance);

    // A muted group takes its pads' sends along.
    routing->groupRoutes[0].muted = true;
    graph->primeSmoothing(*routing);
    mixBlock(0.5f);
    EXPECT_EQ(last(0), 0.0f);

    output.clear();
    graph->beginBlock(graphBlock);
    graph->routePadsToGroups(nullptr, inserts, 0, graphBlock, graphRate);
    graph->mixGroupsToOutput(nullptr, inserts, output, graphBlock, graphRate);
    EXPECT_TRUE(graph->buses().groupBusDirty[0] == 0);
    EXPECT_EQ(output.getMagnitude(0, graphBlock), 0.0f);
}

TEST_F(MixerGraphTest, AGainChangeGlidesUntilTheSmoothingIsPrimed)
{
    mixBlock(0.5f);
    ASSERT_NEAR(last(0), 0.5f, graphTolerance);

    routing->padRoutes[0].route.gain = 0.0f;
    mixBlock(0.5f);
    const float coefficient = MixerGraph::smoothingCoefficient(graphRate);
    EXPECT_NEAR(output.getSample(0, 0), 0.5f * (1.0f - coefficient), graphTolerance); // one step down
    EXPECT_GT(last(0), 0.0f);
    EXPECT_LT(last(0), output.getSample(0, 0));

    graph->primeSmoothing(*routing);
    mixBlock(0.5f);
    EXPECT_EQ(output.getMagnitude(0, graphBlock), 0.0f);

    EXPECT_FLOAT_EQ(MixerGraph::smoothingCoefficient(0.0), 1.0f); // no rate: no glide
}

TEST_F(MixerGraphTest, DeviceInputsReachTheBusesThatTakeThem)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float input;
        bool busAlreadyPlayed; // clips or an instrument wrote 0.5 first
        float heard;
    };
    const Case cases[] = {
        { "the input replaces the bus", 0.25f, false, 0.25f },
        { "the input joins what played", 0.25f, true, 0.75f },
        { "a loud input is held at 4", 9.0f, false, 4.0f },
        { "a NaN input is silence", nan, false, 0.0f },
    };
    auto& track = routing->audioTrackRoutes[0];
    routing->audioTrackRouteCount = 1;
    track.trackId = 7;
    track.inputMonitoring = true;
    track.inputChannel = 1;
    track.inputChannelCount = 1;
    track.route.gain = 0.5f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        graph->prepare(2, graphBlock);
        std::array<float, graphBlock> silence {};
        std::array<float, graphBlock> signal {};
        signal.fill(c.input);
        const float* inputs[] = { silence.data(), signal.data(), silence.data() };
        mixBlock(0.0f, [&](MixerBuses& buses) {
            if (c.busAlreadyPlayed)
            {
                buses.trackBus(0).clear();
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill(buses.trackBus(0).getWritePointer(channel), 0.5f, graphBlock);
                buses.trackBusHasSignal[0] = 1;
            }
            graph->monitorTrackInputs(routing.get(), inputs, 3, graphBlock);
        });
        // A mono pair's one input reaches both channels, through the track's strip.
        EXPECT_NEAR(last(0), c.heard * 0.5f, graphTolerance);
        EXPECT_NEAR(last(1), c.heard * 0.5f, graphTolerance);
        EXPECT_EQ(graph->meters().audioTracks[0].trackId, 7u);
    }

    // A MIDI instrument's audio returns on inputs 1 and 2 into its pad's stereo bus.
    *routing = MixerRoutingSnapshot {};
    routing->padRoutes[3].groupIndex = 0;
    routing->padRoutes[3].audioInputChannel = 1;
    graph->prepare(2, graphBlock);
    std::array<float, graphBlock> first {};
    std::array<float, graphBlock> second {};
    first.fill(0.125f);
    second.fill(0.25f);
    const float* inputs[] = { nullptr, first.data(), second.data() };
    mixBlock(0.0f, [&](MixerBuses&) { graph->mixPadAudioReturns(routing.get(), inputs, 3, 0, graphBlock); });
    EXPECT_NEAR(last(0), 0.125f, graphTolerance);
    EXPECT_NEAR(last(1), 0.25f, graphTolerance);
}

class ProtectedMixerGraphTest : public MixerGraphTest
{
protected:
    ProtectedMixerGraphTest() : MixerGraphTest(true) {}
};

TEST_F(ProtectedMixerGraphTest, TheSafetyStageKeepsAnOverloadedMixFromFullScale)
{
    mixBlock(2.0f);
    EXPECT_LT(output.getMagnitude(0, graphBlock), 1.0f);
    EXPECT_LT(graph->meters().master.left, 1.0f);

    MixerGraphTest::graph = std::make_unique<MixerGraph>(false);
    graph->prepare(2, graphBlock);
    mixBlock(2.0f);
    EXPECT_NEAR(last(0), 2.0f, graphTolerance); // a file gets the mix as it is
}

} // namespace
} // namespace nolk::audio
