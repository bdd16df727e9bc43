// Device inputs heard through the buses of audio tracks that monitor them, and what a routing
// that takes device input changes in the block pipeline.
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace nolk::audio::test
{
namespace
{

constexpr int blockSize = 64;
constexpr int track = 2; // the route's slot, which is also its bus

// Runs the monitoring step by itself through the test access, without a device or a full block. A
// test publishes a routing, calls monitor() once and reads the track's bus afterwards.
class InputMonitoringTest : public ::testing::Test
{
protected:
    InputMonitoringTest()
    {
        engine->prepareMixerBuses(2, blockSize);
        for (int channel = 0; channel < static_cast<int>(inputs.size()); ++channel)
        {
            inputs[static_cast<std::size_t>(channel)].assign(blockSize, static_cast<float>(channel + 1) * 0.1f);
            // The vectors are never resized after this, so the pointers stay valid and a test can
            // overwrite samples in place.
            pointers[static_cast<std::size_t>(channel)] = inputs[static_cast<std::size_t>(channel)].data();
        }
    }

    void publishMonitoredTrack(int inputChannel, int inputChannelCount, bool monitoring = true)
    {
        auto routing = std::make_unique<MixerRoutingSnapshot>();
        // The count has to reach past the slot in use, so slots 0 and 1 are included and keep
        // their default routes.
        routing->audioTrackRouteCount = track + 1;
        auto& route = routing->audioTrackRoutes[track];
        route.trackId = 42;
        route.inputChannel = inputChannel;
        route.inputChannelCount = inputChannelCount;
        route.inputMonitoring = monitoring;
        engine->publishMixerRoutingSnapshot(*routing, true);
    }

    // One monitoring step over the published routing, as a block runs it.
    void monitor(int numInputs, bool busAlreadyHasSignal = false, float busContent = 0.0f)
    {
        // Taking and releasing the routing form a pair around the step. If nothing was published
        // the assertion leaves this helper early, with nothing taken that would need a release.
        ASSERT_NE(Access::takeMixerRoutingForAudio(*engine), nullptr);
        // The flag decides whether the input replaces the bus content or is added to it, so it is
        // cleared first and set again only on request. The bus is filled in both cases, which lets
        // a test tell replacing from adding.
        Access::clearTrackBusSignalFlags(*engine);
        auto& bus = Access::buses(*engine).trackBus(track);
        for (int channel = 0; channel < bus.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill(bus.getWritePointer(channel), busContent, blockSize);
        if (busAlreadyHasSignal)
            Access::setTrackBusHasSignal(*engine, track);
        Access::renderMonitoredAudioTrackInputs(*engine, pointers.data(), numInputs, blockSize);
        Access::releaseMixerRoutingForAudio(*engine);
    }

    float bus(int channel, int sample = 0) { return Access::trackBus(*engine, track).getSample(channel, sample); }

    std::unique_ptr<PadAuditionEngine> engine { makeEngine() };
    std::array<std::vector<float>, 8> inputs;
    std::array<const float*, 8> pointers {};
};

// Input c carries (c + 1) / 10.
TEST_F(InputMonitoringTest, TracksHearTheirInputChannels)
{
    struct Case
    {
        const char* name;
        int inputChannel;
        int channelCount;
        int deviceInputs;
        float left;
        float right;
    };
    // With four device inputs the channels are 0 to 3. A pair starting at 3 therefore has its left
    // side but no channel 4, and the right side must be silent rather than repeat the left.
    const Case cases[] = {
        { "mono input 3 on both channels", 3, 1, 6, 0.4f, 0.4f },
        { "stereo pair 3 and 4", 3, 2, 6, 0.4f, 0.5f },
        { "stereo pair missing its right input", 3, 2, 4, 0.4f, 0.0f },
        { "input beyond the device", 5, 1, 4, 0.0f, 0.0f },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        publishMonitoredTrack(test.inputChannel, test.channelCount);
        monitor(test.deviceInputs, false, 0.9f); // what the bus held before is replaced
        EXPECT_FLOAT_EQ(bus(0, 0), test.left);
        EXPECT_FLOAT_EQ(bus(1, blockSize - 1), test.right);
        // This holds for the input beyond the device too: its silence still replaces the old
        // content and marks the bus.
        EXPECT_TRUE(Access::buses(*engine).trackBusHasSignal[track]);
    }
}

TEST_F(InputMonitoringTest, ATrackThatAlreadyPlayedAClipHearsClipPlusInput)
{
    publishMonitoredTrack(0, 1);
    // The bus starts at 0.25 and input 0 carries 0.1, so adding gives 0.35 on both sides.
    monitor(2, true, 0.25f);
    EXPECT_FLOAT_EQ(bus(0), 0.35f);
    EXPECT_FLOAT_EQ(bus(1), 0.35f);
}

TEST_F(InputMonitoringTest, LoudInputIsLimitedAndNonFiniteInputIsSilenced)
{
    publishMonitoredTrack(0, 1);
    const float values[] = { 10.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // Finite values are clamped to the range from -4 to 4, while infinities become 0 instead of
    // the nearest limit.
    const float expected[] = { 4.0f, -4.0f, 0.0f, 0.0f, 0.0f };
    for (int index = 0; index < 5; ++index)
        inputs[0][static_cast<std::size_t>(index)] = values[index];
    monitor(1);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(bus(0, index), expected[index]) << "input " << values[index];
}

TEST_F(InputMonitoringTest, TracksWithoutMonitoringOrInputAreLeftAlone)
{
    publishMonitoredTrack(0, 1, false);
    // The 0.9 has to survive here, whereas a monitored track would have had it replaced.
    monitor(2, false, 0.9f);
    EXPECT_EQ(bus(0), 0.9f);
    EXPECT_FALSE(Access::buses(*engine).trackBusHasSignal[track]);

    // Monitoring is on this time, but a negative channel means that no input is chosen.
    publishMonitoredTrack(-1, 1);
    monitor(2, false, 0.9f);
    EXPECT_EQ(bus(0), 0.9f);
}

TEST_F(InputMonitoringTest, ARoutingThatTakesInputKeepsTheMixerAwake)
{
    publishMonitoredTrack(1, 1);
    ASSERT_NE(Access::takeMixerRoutingForAudio(*engine), nullptr);
    EXPECT_TRUE(Access::mixerRoutingNeedsAudioInput(*engine, pointers.data(), 2));
    // The idle shortcut has to be refused although nothing else is playing, or the monitored input
    // would not be heard.
    EXPECT_FALSE(Access::canUseFastIdleMixerPath(*engine, pointers.data(), 2));
    // Without device input there is nothing to hear.
    EXPECT_FALSE(Access::mixerRoutingNeedsAudioInput(*engine, nullptr, 0));
    // Released before the next snapshot is published and taken.
    Access::releaseMixerRoutingForAudio(*engine);

    // This snapshot sets no audio track route, so the pad's input channel alone must be enough to
    // ask for device input.
    auto padReturn = std::make_unique<MixerRoutingSnapshot>();
    padReturn->padRoutes[5].groupIndex = 0;
    padReturn->padRoutes[5].audioInputChannel = 0;
    engine->publishMixerRoutingSnapshot(*padReturn, true);
    ASSERT_NE(Access::takeMixerRoutingForAudio(*engine), nullptr);
    EXPECT_TRUE(Access::mixerRoutingNeedsAudioInput(*engine, pointers.data(), 1));
    Access::releaseMixerRoutingForAudio(*engine);
}

} // namespace
} // namespace nolk::audio::test
