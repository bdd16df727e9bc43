// The mixer's bus graph alone, without an engine: what reaches the output from a pad's or a
// track's bus through its strips, sends and returns, how a gain change glides, what device
// inputs put into the buses, the output safety stage, and how the strips use the inserts they
// are handed: a fake that delays each line by the samples it reports, so that compensation and
// tails can be followed sample by sample.
#include "audio/engine/MixerGraph.h"

#include "audio/engine/MixerStripInserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace nolk::audio
{
namespace
{

constexpr double graphRate = 48000.0;
// Delays in these tests are chosen against this length: below 64 an impulse can come out in its
// own block, while 100 carries it into the next.
constexpr int graphBlock = 64;
// Room for rounding where gains multiply; soundingFrames also takes anything within it for
// silence.
constexpr float graphTolerance = 1e-6f;

using InsertLine = MixerStripInserts::Line;

// Inserts that run no chain and delay each line by the delay the graph asks it for, keeping
// every frame a line was given. Without runs set the graph sees no inserts at all.
class DelayingStripInserts final : public MixerStripInserts
{
public:
    // The reset of the fixture turns this off again, so a test sets it after each reset or its
    // delays have no effect.
    bool runs { false };
    // Delays by strip index, in samples; a strip without an entry has none.
    std::map<std::size_t, int> padDelays;
    std::map<std::size_t, int> trackDelays;
    std::map<std::size_t, int> groupDelays;
    std::map<std::size_t, int> sendDelays;
    // One value for all tracks, applied on a line of its own apart from each track's source delay.
    int alignmentDelay { 0 };

    bool runsThisBlock() const noexcept override { return runs; }
    void processChain(const MixerInsertChainSnapshot&, juce::AudioBuffer<float>&, int, int) noexcept override {}
    int sourceDelay(std::size_t index, bool isAudioTrack) const noexcept override
    {
        return delayOf(isAudioTrack ? trackDelays : padDelays, index);
    }
    int groupSendDelay(std::size_t index, bool isSend) const noexcept override
    {
        return delayOf(isSend ? sendDelays : groupDelays, index);
    }
    int trackAlignmentDelay() const noexcept override { return alignmentDelay; }
    // Tells the graph that a strip whose bus is silent still has something to play. A line that
    // was not used yet has no history and so no tail; looking it up does not create one.
    bool holdsTail(InsertLine line, int index) const noexcept override
    {
        const auto found = lines.find({ line, index });
        return found != lines.end() && found->second.pending();
    }
    // Delays the block in place by reading the line's whole history the given number of samples
    // back. With a delay of 10 and an impulse at frame 5 of the first block, frame 15 reads index
    // 0 + 15 - 10 = 5 and sounds. The result is true if this block sounds or if signal is still
    // held for a later one.
    bool delayHoldsSignal(InsertLine line, int index, juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                          int samples, bool) noexcept override
    {
        auto& history = lines[{ line, index }];
        history.delay = samples;
        bool out = false;
        for (int channel = 0; channel < std::min(buffer.getNumChannels(), 2); ++channel)
        {
            auto& kept = history.frames[static_cast<std::size_t>(channel)];
            // The length before this block is appended, which makes it the absolute index of the
            // block's first frame.
            const auto first = static_cast<std::ptrdiff_t>(kept.size());
            float* data = buffer.getWritePointer(channel, startSample);
            // The input is kept before the loop writes over it; a delay shorter than the block
            // reads frames of this same block, which would otherwise already be replaced.
            kept.insert(kept.end(), data, data + numSamples);
            for (int frame = 0; frame < numSamples; ++frame)
            {
                // A negative index lies before the first frame the line was given, and sounds as
                // silence.
                const auto from = first + frame - samples;
                data[frame] = from >= 0 ? kept[static_cast<std::size_t>(from)] : 0.0f;
                out = out || data[frame] != 0.0f;
            }
        }
        // Output alone is not enough: an impulse at frame 0 with a delay of 100 leaves this block
        // of 64 silent, yet the line must still count as sounding.
        return out || history.pending();
    }

private:
    struct History
    {
        std::array<std::vector<float>, 2> frames;
        int delay { 0 };
        // Frames given but not yet delayed out hold signal.
        bool pending() const noexcept
        {
            // The left channel answers for both, since the impulses sent through these lines are
            // written to every channel of the bus.
            const auto& kept = frames[0];
            const auto held = static_cast<std::size_t>(delay);
            // The last frames, as many as the delay, have not come out yet. With a delay of 100,
            // after 64 frames all are held and the start is 0; after 128 the start is 28, so an
            // impulse at frame 0 is no longer pending.
            const std::size_t start = kept.size() > held ? kept.size() - held : 0;
            for (std::size_t frame = start; frame < kept.size(); ++frame)
                if (kept[frame] != 0.0f)
                    return true;
            return false;
        }
    };

    static int delayOf(const std::map<std::size_t, int>& delays, std::size_t index) noexcept
    {
        const auto found = delays.find(index);
        return found != delays.end() ? found->second : 0;
    }

    std::map<std::pair<InsertLine, int>, History> lines;
};

class MixerGraphTest : public ::testing::Test
{
protected:
    MixerGraphTest() : output(2, graphBlock) { reset(false); }

    // A new graph and routing: pad 0 into group 0, nothing else.
    void reset(bool protectOutput)
    {
        // A new graph rather than a cleared one, so that no gain on its way to a target and no bus
        // content of the case before reaches the next.
        graph = std::make_unique<MixerGraph>(protectOutput);
        graph->prepare(2, graphBlock);
        *routing = MixerRoutingSnapshot {};
        routing->padRoutes[0].groupIndex = 0;
        // Drops the delays and the kept frames and turns the inserts off.
        inserts = DelayingStripInserts {};
    }

    static void fillBus(juce::AudioBuffer<float>& bus, float level)
    {
        for (int channel = 0; channel < bus.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill(bus.getWritePointer(channel), level, graphBlock);
    }

    // One mixed block with the pad's bus (and whatever setUp wrote) at the given level.
    void mixBlock(float padLevel, const std::function<void(MixerBuses&)>& setUp = {})
    {
        output.clear();
        // The order of the steps follows the signal: buses are filled after beginBlock and before
        // the routing, pads go to their groups, tracks into the mix, then the groups to the
        // output, and the safety stage works on the finished sum. The meters are published last,
        // so that meters() tells of this block.
        graph->beginBlock(graphBlock);
        auto& buses = graph->buses();
        // At level 0 the pad's bus is neither written nor flagged, which is a strip without input,
        // not one that plays zeros. The tail tests depend on this.
        if (padLevel != 0.0f)
        {
            fillBus(buses.padBus(0), padLevel);
            // fillBus writes samples only, so the flags that tell the graph about them are set by
            // hand.
            buses.padBusHasSignal[0] = 1;
            buses.padBusDirty[0] = 1;
        }
        // Runs after the pad's bus is filled and before any routing, so whatever it writes is
        // mixed in the same block.
        if (setUp)
            setUp(buses);
        graph->routePadsToGroups(routing.get(), inserts, 0, graphBlock, graphRate);
        graph->routeTracksToMix(routing.get(), inserts, graphBlock, graphRate);
        graph->mixGroupsToOutput(routing.get(), inserts, output, graphBlock, graphRate);
        graph->applyOutputSafety(output, graphBlock);
        graph->publishBlockMeters();
    }

    // One block in which only a single frame of the pad's or track 0's bus is 1.
    void mixImpulseBlock(bool intoTrack, int frame)
    {
        mixBlock(0.0f, [&](MixerBuses& buses) {
            auto& bus = intoTrack ? buses.trackBus(0) : buses.padBus(0);
            // Only the one frame may sound, so anything the bus still holds is cleared first.
            bus.clear();
            for (int channel = 0; channel < bus.getNumChannels(); ++channel)
                bus.setSample(channel, frame, 1.0f);
            if (intoTrack)
                buses.trackBusHasSignal[0] = 1;
            else
                buses.padBusHasSignal[0] = buses.padBusDirty[0] = 1;
        });
    }

    // To be called after reset, which replaces the whole routing and the track with it.
    void addTrack()
    {
        routing->audioTrackRouteCount = 1;
        routing->audioTrackRoutes[0].trackId = 7;
    }

    // The last frame of the block, where a gliding gain has had the most steps.
    float last(int channel) const { return output.getSample(channel, graphBlock - 1); }

    // The frames of the left output channel that are not silent.
    std::vector<std::pair<int, float>> soundingFrames() const
    {
        std::vector<std::pair<int, float>> frames;
        for (int frame = 0; frame < graphBlock; ++frame)
            if (std::abs(output.getSample(0, frame)) > graphTolerance)
                frames.emplace_back(frame, output.getSample(0, frame));
        return frames;
    }

    DelayingStripInserts inserts;
    std::unique_ptr<MixerGraph> graph;
    std::unique_ptr<MixerRoutingSnapshot> routing = std::make_unique<MixerRoutingSnapshot>();
    juce::AudioBuffer<float> output;
};

// A routing edit and what the output's two channels then hear.
struct HeardCase
{
    const char* name;
    // Applied to the routing of a fresh reset, before the first block is mixed.
    std::function<void(MixerRoutingSnapshot&)> edit;
    float left;
    float right;
};

TEST_F(MixerGraphTest, APadIsHeardThroughItsGroupAndTheMasterAtTheirGains)
{
    // The pad plays at 0.5. Three gains of a half give 0.5 x 0.125 = 0.0625. Pan lowers the far
    // side and leaves the near one at unity: a group at 0.5 to the right halves the left to 0.25
    // and keeps the right at 0.5, and the centre costs nothing.
    const HeardCase cases[] = {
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
              // The routing carries this summary beside the strip's own solo flag, and a test that
              // solos a strip sets both. The track case below sets only a summary, and that is
              // enough to silence the group.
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
        reset(false);
        c.edit(*routing);
        mixBlock(0.5f);
        EXPECT_NEAR(last(0), c.left, graphTolerance);
        EXPECT_NEAR(last(1), c.right, graphTolerance);
        // The master's meter agrees with the output in both channels, so it includes the master's
        // own gain and mute.
        const auto meters = graph->meters();
        EXPECT_NEAR(meters.master.left, c.left, graphTolerance);
        EXPECT_NEAR(meters.master.right, c.right, graphTolerance);
    }
}

TEST_F(MixerGraphTest, SendsFeedTheReturnsAtTheirLevelsAndPans)
{
    // Pad 0 at 0.5 sends half to A and a quarter to B; B returns at half gain. Straight through
    // the group that is 0.5, through A 0.25, through B 0.0625.
    const HeardCase cases[] = {
        { "both returns centred", [](MixerRoutingSnapshot&) {}, 0.8125f, 0.8125f },
        { "return A panned left", [](MixerRoutingSnapshot& r) { r.sendARoute.pan = -1.0f; }, 0.8125f, 0.5625f },
        { "return B half right", [](MixerRoutingSnapshot& r) { r.sendBRoute.pan = 0.5f; }, 0.78125f, 0.8125f },
        { "return A muted", [](MixerRoutingSnapshot& r) { r.sendARoute.muted = true; }, 0.5625f, 0.5625f },
        { "a muted group takes its pads' sends along", [](MixerRoutingSnapshot& r) { r.groupRoutes[0].muted = true; },
          0.0f, 0.0f },
        { "the pad's fader scales what it sends", [](MixerRoutingSnapshot& r) { r.padRoutes[0].route.gain = 0.5f; },
          0.40625f, 0.40625f },
    };
    // With return A panned left the right side loses its 0.25, leaving 0.5625. Return B half right
    // gives 0.03125 on the left, so 0.5 + 0.25 + 0.03125 = 0.78125. Halving the pad's fader halves
    // the direct path and both sends, from 0.8125 to 0.40625.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset(false);
        routing->padRoutes[0].route.sendALevel = 0.5f;
        routing->padRoutes[0].route.sendBLevel = 0.25f;
        routing->sendBRoute.gain = 0.5f;
        c.edit(*routing);
        mixBlock(0.5f);
        EXPECT_NEAR(last(0), c.left, graphTolerance);
        EXPECT_NEAR(last(1), c.right, graphTolerance);
    }

    // The first case once more, this time for the meters along the way. Return B shows 0.5 x 0.25
    // x 0.5 = 0.0625, so its meter includes the return's own gain.
    reset(false);
    routing->padRoutes[0].route.sendALevel = 0.5f;
    routing->padRoutes[0].route.sendBLevel = 0.25f;
    routing->sendBRoute.gain = 0.5f;
    mixBlock(0.5f);
    const auto meters = graph->meters();
    EXPECT_NEAR(meters.pads[0].left, 0.5f, graphTolerance);
    EXPECT_NEAR(meters.groups[0].left, 0.5f, graphTolerance);
    EXPECT_NEAR(meters.sendA.left, 0.25f, graphTolerance);
    EXPECT_NEAR(meters.sendB.right, 0.0625f, graphTolerance);
}

TEST_F(MixerGraphTest, AStageWithoutRoutingMixesNothing)
{
    output.clear();
    graph->beginBlock(graphBlock);
    fillBus(graph->buses().padBus(0), 0.5f);
    graph->buses().padBusHasSignal[0] = 1;
    // The pad's bus is filled and flagged, so the silence that follows comes from the missing
    // routing and not from a missing signal.
    graph->routePadsToGroups(nullptr, inserts, 0, graphBlock, graphRate);
    graph->routeTracksToMix(nullptr, inserts, graphBlock, graphRate);
    graph->mixGroupsToOutput(nullptr, inserts, output, graphBlock, graphRate);
    EXPECT_TRUE(graph->buses().groupBusDirty[0] == 0);
    EXPECT_EQ(output.getMagnitude(0, graphBlock), 0.0f);
}

TEST_F(MixerGraphTest, AMutedTrackShowsWhatReachesItsFaderAndIsNotHeard)
{
    struct Case
    {
        const char* name;
        bool muted;
        float gain;
        float meter;
        float heard;
    };
    // Both tracks play 0.25 at a gain of 0.5. The muted one keeps that gain so that the two
    // readings differ: 0.25 before the fader, 0.125 after it.
    const Case cases[] = {
        { "a track at half gain meters after its fader", false, 0.5f, 0.125f, 0.125f },
        { "a muted track meters before its fader", true, 0.5f, 0.25f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset(false);
        addTrack();
        routing->audioTrackRoutes[0].route.muted = c.muted;
        routing->audioTrackRoutes[0].route.gain = c.gain;
        // Sets the strips at their gains at once, so that the levels read below are not those of a
        // glide.
        graph->primeSmoothing(*routing);
        mixBlock(0.0f, [](MixerBuses& buses) {
            fillBus(buses.trackBus(0), 0.25f);
            buses.trackBusHasSignal[0] = 1;
        });
        EXPECT_NEAR(graph->meters().audioTracks[0].peak.left, c.meter, graphTolerance);
        EXPECT_NEAR(last(0), c.heard, graphTolerance);
    }
}

TEST_F(MixerGraphTest, EachStripIsDelayedByTheCompensationOfItsLine)
{
    struct Case
    {
        const char* name;
        bool intoTrack;
        std::function<void(DelayingStripInserts&)> delays;
        int heardAt;
    };
    // The impulse goes in at frame 5 and is heard at 5 plus the delays on its way: 5 + 10 + 7 = 22
    // through pad and group, 5 + 3 + 20 = 28 for a track with its alignment. All stay below 64,
    // within the block. The cases that expect 5 give a delay to some other line, which must not be
    // picked up by index alone.
    const Case cases[] = {
        { "no compensation", false, [](DelayingStripInserts&) {}, 5 },
        { "the pad's source delay", false, [](DelayingStripInserts& d) { d.padDelays[0] = 10; }, 15 },
        { "another pad's delay leaves it", false, [](DelayingStripInserts& d) { d.padDelays[1] = 10; }, 5 },
        { "the group's delay adds to it", false,
          [](DelayingStripInserts& d) {
              d.padDelays[0] = 10;
              d.groupDelays[0] = 7;
          },
          22 },
        { "a send return's delay is not the group's", false, [](DelayingStripInserts& d) { d.sendDelays[0] = 9; }, 5 },
        { "a track's source delay", true, [](DelayingStripInserts& d) { d.trackDelays[0] = 3; }, 8 },
        { "a pad's delay is not the track's", true, [](DelayingStripInserts& d) { d.padDelays[0] = 3; }, 5 },
        { "a track waits for the slowest bus after its fader", true,
          [](DelayingStripInserts& d) {
              d.trackDelays[0] = 3;
              d.alignmentDelay = 20;
          },
          28 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset(false);
        addTrack();
        // Set after the reset, which turned the inserts off.
        inserts.runs = true;
        c.delays(inserts);
        mixImpulseBlock(c.intoTrack, 5);
        const std::vector<std::pair<int, float>> expected { { c.heardAt, 1.0f } };
        EXPECT_EQ(soundingFrames(), expected);
    }

    // A send return is delayed on its own line: the direct path and the return arrive apart.
    reset(false);
    inserts.runs = true;
    routing->padRoutes[0].route.sendALevel = 0.5f;
    inserts.sendDelays[0] = 9;
    mixImpulseBlock(false, 5);
    // The direct path is not delayed and stays at frame 5; the return follows at 5 + 9 = 14 with
    // half the level, the share the pad sends.
    const std::vector<std::pair<int, float>> expected { { 5, 1.0f }, { 14, 0.5f } };
    EXPECT_EQ(soundingFrames(), expected);
}

TEST_F(MixerGraphTest, ADelayedStripSoundsOutItsTailAfterItsInputStops)
{
    // A delay of 100 puts an impulse at frame 0 of one block into frame 36 of the next, a block
    // in which the strip's bus is silent.
    struct Case
    {
        const char* name;
        bool intoTrack;
        std::function<void(DelayingStripInserts&)> delay;
    };
    const Case cases[] = {
        { "a pad's line", false, [](DelayingStripInserts& d) { d.padDelays[0] = 100; } },
        { "a group's line", false, [](DelayingStripInserts& d) { d.groupDelays[0] = 100; } },
        { "a track's source line", true, [](DelayingStripInserts& d) { d.trackDelays[0] = 100; } },
        { "a track's alignment line", true, [](DelayingStripInserts& d) { d.alignmentDelay = 100; } },
    };
    // Full level, and the only sounding frame: the tail comes out once and passes each gain at
    // unity.
    const std::vector<std::pair<int, float>> tail { { 36, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset(false);
        addTrack();
        inserts.runs = true;
        c.delay(inserts);
        mixImpulseBlock(c.intoTrack, 0);
        EXPECT_TRUE(soundingFrames().empty());
        // Nothing is written into any bus here. The strip is heard only if the graph goes by the
        // signal its line still holds.
        mixBlock(0.0f);
        EXPECT_EQ(soundingFrames(), tail);
    }

    // A send return's tail, fed by the pad's send only.
    reset(false);
    inserts.runs = true;
    routing->padRoutes[0].route.sendALevel = 0.5f;
    inserts.sendDelays[0] = 100;
    mixImpulseBlock(false, 0);
    mixBlock(0.0f);
    // The direct path already sounded in the first block, so the second holds only the return, at
    // the send level of a half.
    const std::vector<std::pair<int, float>> sendTail { { 36, 0.5f } };
    EXPECT_EQ(soundingFrames(), sendTail);
}

TEST_F(MixerGraphTest, AGainChangeGlidesUntilTheSmoothingIsPrimed)
{
    // Lets the pad play at unity first, so that the change below has a gain to glide from.
    mixBlock(0.5f);
    ASSERT_NEAR(last(0), 0.5f, graphTolerance);

    routing->padRoutes[0].route.gain = 0.0f;
    mixBlock(0.5f);
    const float coefficient = MixerGraph::smoothingCoefficient(graphRate);
    // Each frame moves the gain by the coefficient's share of what is left. From 1 towards 0 the
    // first step gives 1 - coefficient, times the level of 0.5.
    EXPECT_NEAR(output.getSample(0, 0), 0.5f * (1.0f - coefficient), graphTolerance); // one step down
    EXPECT_GT(last(0), 0.0f);
    // The glide goes on downwards through the block but is not finished at its end.
    EXPECT_LT(last(0), output.getSample(0, 0));

    // Puts the smoothed gains at their targets, so the next block is exactly silent from its first
    // frame.
    graph->primeSmoothing(*routing);
    mixBlock(0.5f);
    EXPECT_EQ(output.getMagnitude(0, graphBlock), 0.0f);

    // A coefficient of 1 covers the whole distance in a single step.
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
    // A single input feeds both sides of the track. Input numbers count from 0, so channel 1 is
    // the second pointer in the array; its neighbours are silent, and reading the wrong one would
    // be heard as silence.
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
                // This flag separates the first two cases: with it the input is added, 0.5 + 0.25
                // = 0.75, and without it the input takes the place of what the bus holds.
                buses.trackBusHasSignal[0] = 1;
            }
            // Called from within the block, after the bus is written and before the tracks are
            // routed; later it would miss this block's mix.
            graph->monitorTrackInputs(routing.get(), inputs, 3, graphBlock);
        });
        // A mono pair's one input reaches both channels, through the track's strip.
        EXPECT_NEAR(last(0), c.heard * 0.5f, graphTolerance);
        // The track's gain of a half applies to the sum, so a bus at 0.75 is heard at 0.375, and
        // the input held at 4 at 2.
        EXPECT_NEAR(last(1), c.heard * 0.5f, graphTolerance);
        EXPECT_EQ(graph->meters().audioTracks[0].trackId, 7u);
    }

    // A MIDI instrument's audio returns on inputs 1 and 2 into its pad's stereo bus.
    *routing = MixerRoutingSnapshot {};
    routing->padRoutes[3].groupIndex = 0;
    // The first of two neighbouring inputs: this one goes to the left of the pad's bus and the
    // next to the right. The two levels differ so that swapped or merged channels would show.
    routing->padRoutes[3].audioInputChannel = 1;
    graph->prepare(2, graphBlock);
    std::array<float, graphBlock> first {};
    std::array<float, graphBlock> second {};
    first.fill(0.125f);
    second.fill(0.25f);
    const float* inputs[] = { nullptr, first.data(), second.data() };
    // No pad level is given and no flag is set by hand, so the return itself has to mark pad 3's
    // bus as sounding for the routing to take it.
    mixBlock(0.0f, [&](MixerBuses&) { graph->mixPadAudioReturns(routing.get(), inputs, 3, 0, graphBlock); });
    EXPECT_NEAR(last(0), 0.125f, graphTolerance);
    EXPECT_NEAR(last(1), 0.25f, graphTolerance);
}

TEST_F(MixerGraphTest, TheSafetyStageKeepsAnOverloadedMixFromFullScaleUnlessAFileIsPrinted)
{
    struct Case
    {
        const char* name;
        bool protectOutput;
        float most; // exclusive for the protected output, exact for the file
    };
    const Case cases[] = {
        { "the device's output is held below full scale", true, 1.0f },
        { "a file gets the mix as it is", false, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset(c.protectOutput);
        // Twice full scale with every strip at unity, so only the safety stage can bring it down.
        // For a file the 2.0 must arrive unchanged, in the samples as in the master's meter.
        mixBlock(2.0f);
        if (c.protectOutput)
        {
            // The whole block is checked, not just its end: no frame may reach full scale, and how
            // far below it the stage stays is left open.
            EXPECT_LT(output.getMagnitude(0, graphBlock), c.most);
            EXPECT_LT(graph->meters().master.left, c.most);
        }
        else
        {
            EXPECT_NEAR(last(0), c.most, graphTolerance);
            EXPECT_NEAR(graph->meters().master.left, c.most, graphTolerance);
        }
    }
}

} // namespace
} // namespace nolk::audio
