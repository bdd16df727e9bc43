#include "tests/audio/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace nolk::audio::test
{
namespace
{

constexpr float tolerance = 1e-6f;

// The mix bus and a strip's bus as the block left them, at its first and last sample.
void expectBusHolds(const juce::AudioBuffer<float>& bus, float left, float right, int numSamples, const char* what)
{
    SCOPED_TRACE(what);
    for (const int index : { 0, numSamples - 1 })
    {
        EXPECT_NEAR(bus.getSample(0, index), left, tolerance);
        EXPECT_NEAR(bus.getSample(1, index), right, tolerance);
    }
}

void expectPeak(const MixerStereoPeak& peak, float left, float right, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(peak.left, left, tolerance);
    EXPECT_NEAR(peak.right, right, tolerance);
}

// Pads 1 and 2 of group 1 and pad 1 of group 2 each carry their own level and send it all to
// send A; group 2 carries a level of its own; two audio tracks carry theirs and send them to
// send A too. The levels are powers of two apart, so every sum shows who is in it.
struct SoloMuteCase
{
    const char* name;
    std::function<void(MixerRoutingSnapshot&)> edit;
    std::array<float, 3> pads; // pad 0, pad 1, pad 16
    std::array<float, 2> groups;
    std::array<float, 2> tracks;
    float sendA;
    float mixBus;
};

void PrintTo(const SoloMuteCase& row, std::ostream* out)
{
    *out << row.name;
}


class MixerSoloAndMute : public MixerEngineTest, public ::testing::WithParamInterface<SoloMuteCase>
{
};

TEST_P(MixerSoloAndMute, SilenceWhatTheRulesSilence)
{
    const auto& row = GetParam();
    auto& r = *routing;
    const int pads[] = { 0, 1, 16 };
    const float padLevels[] = { 0.01f, 0.02f, 0.04f };
    for (int n = 0; n < 3; ++n)
    {
        auto& pad = r.padRoutes[static_cast<std::size_t>(pads[n])];
        pad.groupIndex = pads[n] / 16;
        pad.route.sendALevel = 1.0f;
        feed(pad.route, n, padLevels[n]);
    }
    feed(r.groupRoutes[1], 3, 0.32f);
    r.audioTrackRouteCount = 2;
    r.audioTrackRoutes[0].trackId = 11;
    r.audioTrackRoutes[1].trackId = 12;
    for (int track = 0; track < 2; ++track)
    {
        auto& route = r.audioTrackRoutes[static_cast<std::size_t>(track)].route;
        route.sendALevel = 1.0f;
        feed(route, 4 + track, track == 0 ? 0.08f : 0.16f);
    }
    row.edit(r);
    publish();

    const auto meters = renderAndMeter();

    for (int n = 0; n < 3; ++n)
        expectPeak(meters.pads[static_cast<std::size_t>(pads[n])], row.pads[static_cast<std::size_t>(n)],
                   row.pads[static_cast<std::size_t>(n)], "pad " + std::to_string(pads[n]));
    for (std::size_t group = 0; group < 2; ++group)
        expectPeak(meters.groups[group], row.groups[group], row.groups[group], "group " + std::to_string(group));
    ASSERT_EQ(meters.audioTrackCount, 2);
    for (std::size_t track = 0; track < 2; ++track)
        expectPeak(meters.audioTracks[track].peak, row.tracks[track], row.tracks[track],
                   "track " + std::to_string(track));
    expectPeak(meters.sendA, row.sendA, row.sendA, "send A return");
    expectPeak(meters.sendB, 0.0f, 0.0f, "send B return");
    expectBusHolds(buses().masterMixBus(), row.mixBus, row.mixBus, blockSize, "mix bus");
}

void soloPad(MixerRoutingSnapshot& r)
{
    r.padRoutes[0].route.soloed = true;
    r.anyPadSoloed = true;
}
void soloGroup(MixerRoutingSnapshot& r)
{
    r.groupRoutes[0].soloed = true;
    r.anyGroupSoloed = true;
}
void soloTrack(MixerRoutingSnapshot& r)
{
    r.audioTrackRoutes[0].route.soloed = true;
    r.anyAudioTrackSoloed = true;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerSoloAndMute,
    ::testing::Values(
        SoloMuteCase { "nothingSoloedOrMuted", [](MixerRoutingSnapshot&) {}, { 0.01f, 0.02f, 0.04f },
                       { 0.03f, 0.36f }, { 0.08f, 0.16f }, 0.31f, 0.94f },
        // The soloed pad alone of all pads, no track; every group and return stays audible.
        SoloMuteCase { "padSoloed", soloPad, { 0.01f, 0.0f, 0.0f }, { 0.01f, 0.32f }, { 0.0f, 0.0f }, 0.01f,
                       0.34f },
        // Pads play into every group, but the silenced group takes its pads' sends along.
        SoloMuteCase { "groupSoloed", soloGroup, { 0.01f, 0.02f, 0.04f }, { 0.03f, 0.0f }, { 0.0f, 0.0f }, 0.03f,
                       0.06f },
        SoloMuteCase { "trackSoloed", soloTrack, { 0.01f, 0.02f, 0.04f }, { 0.0f, 0.0f }, { 0.08f, 0.0f }, 0.08f,
                       0.16f },
        // A muted group's pads still feed its bus but not the sends.
        SoloMuteCase { "groupMuted", [](MixerRoutingSnapshot& r) { r.groupRoutes[0].muted = true; },
                       { 0.01f, 0.02f, 0.04f }, { 0.0f, 0.36f }, { 0.08f, 0.16f }, 0.28f, 0.88f },
        // A muted track meters what reaches its fader and adds nothing anywhere.
        SoloMuteCase { "trackMuted", [](MixerRoutingSnapshot& r) { r.audioTrackRoutes[0].route.muted = true; },
                       { 0.01f, 0.02f, 0.04f }, { 0.03f, 0.36f }, { 0.08f, 0.16f }, 0.23f, 0.78f },
        SoloMuteCase { "padMuted", [](MixerRoutingSnapshot& r) { r.padRoutes[1].route.muted = true; },
                       { 0.01f, 0.0f, 0.04f }, { 0.01f, 0.36f }, { 0.08f, 0.16f }, 0.29f, 0.90f }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerEngineTest, APadInAMutedGroupStillFillsTheGroupBus)
{
    feed(routing->padRoutes[0].route, 0, 0.25f);
    routing->padRoutes[0].route.sendALevel = 1.0f;
    routing->groupRoutes[0].muted = true;
    publish();

    const auto meters = renderAndMeter();
    expectBusHolds(buses().groupBus(0), 0.25f, 0.25f, blockSize, "group bus");
    expectPeak(meters.groups[0], 0.0f, 0.0f, "group");
    EXPECT_EQ(buses().sendBusDirty[0], 0);
    EXPECT_FALSE(buses().masterMixBusActive);
}

// One pad at level 0.5 and gain 0.8 into group 1: its pan, its sends and the group's pan.
struct PanAndSendCase
{
    const char* name;
    float padPan;
    float sendA;
    float sendB;
    float groupPan;
    float sendAReturnPan;
    MixerStereoPeak pad;
    MixerStereoPeak group;
    MixerStereoPeak sendAReturn;
};

void PrintTo(const PanAndSendCase& row, std::ostream* out)
{
    *out << row.name;
}


class MixerPanAndSends : public MixerEngineTest, public ::testing::WithParamInterface<PanAndSendCase>
{
};

TEST_P(MixerPanAndSends, FollowTheBalanceLawAndClampTheLevels)
{
    const auto& row = GetParam();
    auto& pad = routing->padRoutes[0].route;
    feed(pad, 0, 0.5f);
    pad.gain = 0.8f;
    pad.pan = row.padPan;
    pad.sendALevel = row.sendA;
    pad.sendBLevel = row.sendB;
    routing->groupRoutes[0].pan = row.groupPan;
    routing->sendARoute.pan = row.sendAReturnPan;
    publish();

    const auto meters = renderAndMeter();
    expectPeak(meters.pads[0], row.pad.left, row.pad.right, "pad");
    expectPeak(meters.groups[0], row.group.left, row.group.right, "group");
    expectPeak(meters.sendA, row.sendAReturn.left, row.sendAReturn.right, "send A return");
    expectPeak(meters.sendB, 0.0f, 0.0f, "send B return");
    EXPECT_EQ(buses().sendBusDirty[0] != 0, row.sendA > 0.0f);
    EXPECT_EQ(buses().sendBusDirty[1], 0); // never fed, never cleared
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerPanAndSends,
    ::testing::Values(
        PanAndSendCase { "centre", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, { 0.4f, 0.4f }, { 0.4f, 0.4f }, { 0.0f, 0.0f } },
        PanAndSendCase { "hardLeft", -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, { 0.4f, 0.0f }, { 0.4f, 0.0f }, { 0.0f, 0.0f } },
        PanAndSendCase { "halfRight", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, { 0.2f, 0.4f }, { 0.2f, 0.4f }, { 0.0f, 0.0f } },
        PanAndSendCase { "panBeyondRightClamps", 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, { 0.0f, 0.4f }, { 0.0f, 0.4f },
                         { 0.0f, 0.0f } },
        PanAndSendCase { "groupPannedHalfRight", 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, { 0.4f, 0.4f }, { 0.2f, 0.4f },
                         { 0.0f, 0.0f } },
        // Sends clamp to 0..1; a negative one feeds nothing.
        PanAndSendCase { "sendAboveOneFeedsAtOne", 0.0f, 1.2f, -0.5f, 0.0f, 0.0f, { 0.4f, 0.4f }, { 0.4f, 0.4f },
                         { 0.4f, 0.4f } },
        // Sends are taken after the fader and the pan.
        PanAndSendCase { "sendIsPostPan", -1.0f, 0.5f, 0.0f, 0.0f, 0.0f, { 0.4f, 0.0f }, { 0.4f, 0.0f },
                         { 0.2f, 0.0f } },
        PanAndSendCase { "returnPannedLeft", 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, { 0.4f, 0.4f }, { 0.4f, 0.4f },
                         { 0.4f, 0.0f } }),
    [](const auto& info) { return std::string(info.param.name); });

class MixerMonoOutput : public MixerEngineTest
{
protected:
    MixerMonoOutput() : MixerEngineTest(1) {}
};

// With one output channel the buses keep two channels: pads keep their pan there, while
// groups, returns and the master take channel 0 unpanned and meter both sides alike.
TEST_F(MixerMonoOutput, GroupsReturnsAndMasterMixChannelZeroUnpanned)
{
    auto& pad = routing->padRoutes[0].route;
    feed(pad, 0, 0.5f);
    pad.pan = -1.0f;
    pad.sendALevel = 1.0f;
    routing->groupRoutes[0].gain = 0.5f;
    routing->groupRoutes[0].pan = 0.5f;
    routing->sendARoute.pan = -1.0f;
    routing->masterRoute.pan = 1.0f;
    publish();

    const auto meters = renderAndMeter();
    ASSERT_EQ(buses().channels(), 2);
    expectPeak(meters.pads[0], 0.5f, 0.0f, "pad");
    expectPeak(meters.groups[0], 0.25f, 0.25f, "group");
    expectPeak(meters.sendA, 0.5f, 0.5f, "send A return");
    EXPECT_NEAR(buses().masterMixBus().getSample(0, 0), 0.75f, tolerance);

    const auto& output = driver.output();
    ASSERT_EQ(output.getNumChannels(), 1);
    EXPECT_NEAR(output.getSample(0, 0), 0.75f * OutputSafetyStage::trimGain, tolerance);
    EXPECT_EQ(meters.master.left, meters.master.right);
    EXPECT_EQ(meters.master.left, output.getMagnitude(0, 0, blockSize));
}

// A gain change between two routings glides by one pole of 14 ms; a transport jump and the
// idle path set the new gains at once.
TEST_F(MixerEngineTest, GainChangesGlideExceptAfterAJumpOrWhileIdle)
{
    const float k = static_cast<float>(1.0 - std::exp(-1.0 / (deviceRate * 0.014)));
    EXPECT_EQ(Access::mixerRouteSmoothingCoefficient(*engine), k);

    feed(routing->padRoutes[0].route, 0, 0.5f);
    publish();
    driver.renderBlock(blockSize); // heard for the first time: no fade in
    expectBusHolds(buses().groupBus(0), 0.5f, 0.5f, blockSize, "first block");

    routing->padRoutes[0].route.gain = 0.5f;
    publish();
    driver.renderBlock(blockSize);
    for (const int index : { 0, 1, 100, blockSize - 1 })
    {
        const float gain = 0.5f + 0.5f * static_cast<float>(std::pow(1.0 - k, index + 1));
        EXPECT_NEAR(buses().groupBus(0).getSample(0, index), 0.5f * gain, 1e-5f) << "sample " << index;
        EXPECT_NEAR(buses().groupBus(0).getSample(1, index), 0.5f * gain, 1e-5f) << "sample " << index;
    }

    routing->padRoutes[0].route.gain = 0.25f;
    publish();
    Access::transport(*engine).seekToTick(0);
    driver.renderBlock(blockSize);
    expectBusHolds(buses().groupBus(0), 0.125f, 0.125f, blockSize, "after a seek");

    // Without inserts nothing keeps the mixer awake: the idle block takes the new gain.
    auto quiet = makeRouting();
    quiet->padRoutes[0].route.gain = 1.0f;
    engine->publishMixerRoutingSnapshot(*quiet, false);
    driver.renderBlock(blockSize);
    routing->padRoutes[0].route.gain = 1.0f;
    publish();
    driver.renderBlock(blockSize);
    expectBusHolds(buses().groupBus(0), 0.5f, 0.5f, blockSize, "after the idle path");
}

// Only strips with signal, inserts or a tail are mixed, and only written buses are cleared.
TEST_F(MixerEngineTest, SilentStripsAreSkippedAndOnlyDirtyBusesCleared)
{
    // Pad 4 holds audio that no voice wrote this block: it is not the pad's signal.
    auto& stale = buses().padBus(3);
    stale.setSample(0, 10, 0.7f);
    stale.setSample(1, 10, 0.7f);
    feed(routing->padRoutes[0].route, 0, 0.5f);
    publish();

    auto meters = renderAndMeter();
    expectPeak(meters.pads[3], 0.0f, 0.0f, "pad without signal");
    expectBusHolds(buses().groupBus(0), 0.5f, 0.5f, blockSize, "group bus");
    EXPECT_EQ(buses().padBusDirty[0], 1);
    EXPECT_EQ(buses().padBusDirty[3], 0);
    EXPECT_EQ(buses().groupBusDirty[0], 1);
    for (int group = 1; group < MixerBuses::groupBusCount; ++group)
        EXPECT_EQ(buses().groupBusDirty[static_cast<std::size_t>(group)], 0) << "group " << group;
    for (const auto dirty : buses().trackBusDirty)
        EXPECT_EQ(dirty, 0);
    EXPECT_EQ(buses().sendBusDirty[0] + buses().sendBusDirty[1], 0);

    // Pad 1 goes quiet while pad 6 plays: pad 1's bus is cleared, pad 4's left as it was.
    routing = makeRouting();
    feed(routing->padRoutes[5].route, 1, 0.25f);
    publish();
    meters = renderAndMeter();
    EXPECT_EQ(buses().padBus(0).getMagnitude(0, blockSize), 0.0f);
    EXPECT_EQ(buses().padBusDirty[0], 0);
    EXPECT_EQ(buses().padBus(3).getSample(0, 10), 0.7f);
    EXPECT_EQ(buses().padBus(3).getSample(1, 10), 0.7f);
    expectPeak(meters.pads[0], 0.0f, 0.0f, "quiet pad");
    expectPeak(meters.pads[5], 0.25f, 0.25f, "playing pad");
    expectBusHolds(buses().groupBus(0), 0.25f, 0.25f, blockSize, "group bus, second block");
}

// A bus written over a whole block and cleared for a shorter one (the last piece of a device
// block longer than the graph) holds nothing of the longer block when it is next written.
TEST(MixerBuses, ADirtyBusClearedForAShorterBlockKeepsNothingOfTheLongerOne)
{
    MixerBuses buses;
    buses.prepare(2, 64);
    for (auto* bus : { &buses.padBus(2), &buses.groupBus(1), &buses.trackBus(3), &buses.sendBus(0) })
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(bus->getWritePointer(channel), 0.5f, 64);
    buses.padBusDirty[2] = buses.groupBusDirty[1] = buses.trackBusDirty[3] = buses.sendBusDirty[0] = 1;

    buses.clearDirty(28);

    for (const auto* bus : { &buses.padBus(2), &buses.groupBus(1), &buses.trackBus(3), &buses.sendBus(0) })
        EXPECT_EQ(bus->getMagnitude(0, 64), 0.0f);
    EXPECT_EQ(buses.padBusDirty[2] + buses.groupBusDirty[1] + buses.trackBusDirty[3] + buses.sendBusDirty[0], 0);
}

TEST_F(MixerEngineTest, UnroutedPadsAndEmptyTrackRoutesAreNotMixed)
{
    feed(routing->padRoutes[0].route, 0, 0.5f);
    routing->padRoutes[0].groupIndex = 8;
    routing->audioTrackRouteCount = 2;
    routing->audioTrackRoutes[0].trackId = 0; // an empty route, though the count covers it
    feed(routing->audioTrackRoutes[0].route, 1, 0.5f);
    routing->audioTrackRoutes[1].trackId = 9;
    feed(routing->audioTrackRoutes[1].route, 2, 0.125f);
    publish();

    const auto meters = renderAndMeter();
    expectPeak(meters.pads[0], 0.0f, 0.0f, "unrouted pad");
    EXPECT_EQ(buses().groupBusDirty[0], 0);
    EXPECT_EQ(buses().trackBusDirty[0], 0);
    // The published meters list only tracks with an id.
    ASSERT_EQ(meters.audioTrackCount, 1);
    EXPECT_EQ(meters.audioTracks[0].trackId, 9u);
    expectPeak(meters.audioTracks[0].peak, 0.125f, 0.125f, "track");
    expectBusHolds(buses().masterMixBus(), 0.125f, 0.125f, blockSize, "mix bus");
}

// Published meters list the tracks with an id, fall to zero on an idle block and stay zero
// once the device stops.
TEST_F(MixerEngineTest, MetersCountOnlyTracksWithAnIdAndClearWhenTheDeviceStops)
{
    routing->audioTrackRouteCount = 3;
    const std::uint64_t ids[] = { 5, 0, 7 };
    for (int track = 0; track < 3; ++track)
    {
        auto& route = routing->audioTrackRoutes[static_cast<std::size_t>(track)];
        route.trackId = ids[track];
        feed(route.route, track, 0.125f * static_cast<float>(track + 1));
    }
    publish();

    auto meters = renderAndMeter();
    ASSERT_EQ(meters.audioTrackCount, 2);
    EXPECT_EQ(meters.audioTracks[0].trackId, 5u);
    expectPeak(meters.audioTracks[0].peak, 0.125f, 0.125f, "first track");
    EXPECT_EQ(meters.audioTracks[1].trackId, 7u);
    expectPeak(meters.audioTracks[1].peak, 0.375f, 0.375f, "third track");
    EXPECT_EQ(meters.audioTracks[2], MixerAudioTrackMeter {});
    EXPECT_GT(meters.master.left, 0.0f);

    driver.stop();
    EXPECT_EQ(engine->currentMixerMeters(), MixerMeterSnapshot {});

    driver.start();
    renderAndMeter();
    publishQuietRouting();
    EXPECT_EQ(renderAndMeter(), MixerMeterSnapshot {}); // the idle path
}

} // namespace
} // namespace nolk::audio::test
