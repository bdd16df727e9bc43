/*
 * Checks how far the engine delays each mixer strip so that signals stay aligned when plug-ins
 * report latency. A test gives the test host latencies, adds inserts to a routing snapshot,
 * publishes it and renders blocks. It then compares the engine's reported total with the sample at
 * which an impulse comes out. Routing edits count only once published, whereas the host's latency
 * revision is also changed between recordings without publishing.
 */
#include "audio/engine/MixerInsertProcessorBank.h"
#include "tests/audio/InsertChainTestSupport.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace nolk::audio::test
{
namespace
{

// Latency inserts take host positions from here upwards: a case with two latencies uses 6 and 7.
constexpr int latencyPosition = 6;
constexpr int secondLatencyPosition = 7;
constexpr int compensatedTrackId = 7;

enum class Strip
{
    pad0,
    pad1,
    pad1InGroup1,
    track0,
    group0,
    master
};

// Returns a reference into the snapshot, so inserts added through it change the routing itself.
// Both pad 1 values give the same route; the group is set in addSource(), so pad1InGroup1 as a
// latency strip would not move the pad.
MixerChannelRoute& stripOf(MixerRoutingSnapshot& routing, Strip strip)
{
    switch (strip)
    {
        case Strip::pad0: return routing.padRoutes[0].route;
        case Strip::pad1:
        case Strip::pad1InGroup1: return routing.padRoutes[1].route;
        case Strip::track0: return routing.audioTrackRoutes[0].route;
        case Strip::group0: return routing.groupRoutes[0];
        case Strip::master: return routing.masterRoute;
    }
    // Reached only by a value outside the enumerators; it keeps every path returning a route.
    return routing.masterRoute;
}

struct Latency
{
    Strip strip;
    int samples;
};

struct CompensationCase
{
    const char* name;
    std::vector<Latency> latencies;
    Strip source;
    int expectedTotal;
    // Output sample where the impulse is loudest. The host reports latency without holding the
    // audio back, so pad 0 behind its own 512-sample plug-in still sounds at 0, while pad 1 sounds
    // at 512.
    int expectedDelay;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CompensationCase.
void PrintTo(const CompensationCase& compensationCase, std::ostream* stream)
{
    *stream << compensationCase.name;
}

// An engine with one audio track, pad 1 in group 1, the case's plug-ins reporting latency, and
// an impulse entering the source strip through its own chain.
class DelayCompensation : public InsertEngineTest, public ::testing::WithParamInterface<CompensationCase>
{
protected:
    DelayCompensation()
    {
        routing->audioTrackRouteCount = 1;
        routing->audioTrackRoutes[0].trackId = compensatedTrackId;
    }

    void addLatency(Strip strip, int position, int samples)
    {
        host.setLatency(position, samples);
        addHostedInsert(stripOf(*routing, strip), position);
    }

    void addSource(Strip strip)
    {
        // Without this, pad 1 feeds group 0 and shares that group's latency; in group 1 it has to
        // wait for it.
        if (strip == Strip::pad1InGroup1)
            routing->padRoutes[1].groupIndex = 1;
        // Added after the latency inserts, so on a shared strip the impulse enters behind them.
        addHostedInsert(stripOf(*routing, strip), sourcePosition);
    }
};

// Strips are delayed by what their stage lacks of its slowest chain; the master chain only
// adds to the total.
TEST_P(DelayCompensation, DelaysEachStripToItsStage)
{
    const auto& c = GetParam();
    int position = latencyPosition;
    for (const auto& latency : c.latencies)
        addLatency(latency.strip, position++, latency.samples);
    addSource(c.source);
    publish();
    // The total has to be right from publish() alone; the same check after rendering shows that
    // the audio side arrives at the same value.
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), c.expectedTotal);

    host.armImpulse(sourcePosition);
    const auto out = record(4096);
    EXPECT_EQ(loudestSample(out), c.expectedDelay);
    // Guards the cases that expect position 0, which a silent recording might otherwise satisfy.
    EXPECT_GT(std::abs(out.getSample(0, c.expectedDelay)), 0.3f);
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), c.expectedTotal) << "after the audio thread's map";
}

// With 512 on pad 0 and 256 on the master, the total is 512 + 256 = 768, yet pad 1 waits only 512.
// Tests are named by index because googletest names cannot hold the spaces and commas of the case
// names.
INSTANTIATE_TEST_SUITE_P(
    Routings, DelayCompensation,
    ::testing::Values(
        CompensationCase { "no latency", {}, Strip::pad1, 0, 0 },
        CompensationCase { "pad plug-in, the pad itself", { { Strip::pad0, 512 } }, Strip::pad0, 512, 0 },
        CompensationCase { "pad plug-in, another pad", { { Strip::pad0, 512 } }, Strip::pad1, 512, 512 },
        CompensationCase { "pad plug-in, a track", { { Strip::pad0, 512 } }, Strip::track0, 512, 512 },
        CompensationCase { "pad and master plug-ins", { { Strip::pad0, 512 }, { Strip::master, 256 } }, Strip::pad1,
                           768, 512 },
        CompensationCase { "master plug-in only", { { Strip::master, 256 } }, Strip::track0, 256, 0 },
        CompensationCase { "group plug-in, its own group", { { Strip::group0, 100 } }, Strip::pad1, 100, 0 },
        CompensationCase { "group plug-in, the other group", { { Strip::group0, 100 } }, Strip::pad1InGroup1, 100,
                           100 },
        CompensationCase { "group plug-in, a track after its fader", { { Strip::group0, 100 } }, Strip::track0, 100,
                           100 },
        CompensationCase { "two plug-ins on one chain add up",
                           { { Strip::pad0, 300 }, { Strip::pad0, 200 } }, Strip::pad1, 500, 500 },
        CompensationCase { "a negative report counts as none", { { Strip::pad0, -400 } }, Strip::pad1, 0, 0 }),
    [](const ::testing::TestParamInfo<CompensationCase>& info) { return "case" + std::to_string(info.index); });

// Reports beyond the limit count as 32768, per insert, per chain and in total.
TEST_F(InsertEngineTest, LatenciesAreCappedAt32768)
{
    host.setLatency(latencyPosition, 100000);
    addHostedInsert(routing->padRoutes[0].route, latencyPosition);
    publish();
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 32768);

    host.setLatency(secondLatencyPosition, 20000);
    addHostedInsert(routing->masterRoute, secondLatencyPosition);
    addHostedInsert(routing->groupRoutes[3], 8);
    host.setLatency(8, 30000);
    publish();
    // Uncapped, the stages would add up to 32768 + 30000 + 20000 = 82768.
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 32768);

    record(blockSize);
    // A successful take has to be paired with the release below, and the delays are read in
    // between.
    const auto* taken = Access::takeMixerRoutingForAudio(*engine);
    ASSERT_NE(taken, nullptr);
    // Source 1 has no latency of its own and lacks all of pad 0's capped 32768; group 0 lacks the
    // 30000 of group 3. The cap on the total does not shorten these delays.
    EXPECT_EQ(Access::sourcePdcDelaySamples(*engine, audioBank(), 1, false), 32768);
    EXPECT_EQ(Access::groupSendPdcDelaySamples(*engine, audioBank(), 0, false), 30000);
    Access::releaseMixerRoutingForAudio(*engine);
}

// googletest does not allow TEST_F and TEST_P in one suite, so the plain tests get their own. They
// must not call GetParam(), as no parameter is set for them.
class LatencyChanges : public DelayCompensation
{
};

// A latency revision that moves empties every line once: the impulse still inside the line
// is lost, and one that enters afterwards comes out as before.
TEST_F(LatencyChanges, ARevisionChangeEmptiesTheLinesOnce)
{
    addLatency(Strip::pad0, latencyPosition, 512);
    addSource(Strip::pad1);
    publish();

    host.armImpulse(sourcePosition);
    // The impulse enters at the start of this block and is due 512 samples later, so it is still
    // in the line when the revision changes.
    record(blockSize);
    // No publish() follows: the render path has to notice the new revision by itself.
    host.setLatencyRevision(2);
    auto out = record(2048);
    EXPECT_EQ(peakOf(out, 0, 0, 2048), 0.0f) << "the delayed impulse was emptied";

    host.armImpulse(sourcePosition);
    // Spans several blocks under the unchanged revision; emptying the lines at each block would
    // lose this impulse too.
    out = record(2048);
    EXPECT_EQ(loudestSample(out), 512);
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 512);

    host.setLatency(latencyPosition, 700); // a new latency under a new revision
    host.setLatencyRevision(3);
    host.armImpulse(sourcePosition);
    out = record(2048);
    // Both the total and the delay follow the new latency without another publish().
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 700);
    EXPECT_EQ(loudestSample(out), 700);
}

// A pad that stops feeding its line keeps sounding its delayed signal for exactly its delay,
// then its strip reports no signal and is no longer mixed.
TEST_F(LatencyChanges, AStoppedPadSoundsItsTailForExactlyItsDelay)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("burst.wav"); // one block long
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(file, deviceRate, 1, 512, 2000.0, 0.8f));
    addLatency(Strip::pad0, latencyPosition, 512);
    routing->padRoutes[0].groupIndex = 1;
    publish();
    record(blockSize);

    auto request = sampleRequest(file, 512, "pad-track-1-2");
    // File and device share one rate, so the 512 frames last exactly one block.
    request.sampleMetadata.sampleRate = deviceRate;
    ASSERT_EQ(engine->audition(request), PadAuditionEngine::auditionPosted);

    std::vector<bool> padMixed;
    juce::AudioBuffer<float> out(1, 4 * blockSize);
    // Rendered block by block because the pad's state is read after each. Block 0 feeds the line,
    // block 1 plays the delayed burst, and blocks 2 and 3 have nothing left.
    for (int block = 0; block < 4; ++block)
    {
        driver.renderBlock(blockSize);
        out.copyFrom(0, block * blockSize, driver.output(), 0, 0, blockSize);
        padMixed.push_back(Access::padBusWritten(*engine, 1));
    }
    EXPECT_EQ(padMixed, (std::vector<bool> { true, true, false, false })) << "the voice, its 512-sample tail, then nothing";
    EXPECT_EQ(peakOf(out, 0, 0, 512), 0.0f) << "nothing comes out before the delay";
    // Looks only at the first 64 samples after the delay, so a tail that starts late fails as
    // well.
    EXPECT_GT(peakOf(out, 0, 512, 576), 0.05f);
}

// Rendering with inserts and delay lines, and taking routings with new insert identities,
// allocates nothing on the audio thread.
TEST_F(LatencyChanges, RenderingAndNewIdentitiesAllocateNothing)
{
    addLatency(Strip::pad0, latencyPosition, 512);
    addLatency(Strip::group0, secondLatencyPosition, 100);
    addSource(Strip::track0);
    addBuiltInInsert(routing->masterRoute, 0, InsertEffectType::reverb, { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f }, "reverb");
    addBuiltInInsert(routing->groupRoutes[1], 1, InsertEffectType::delay, delayParams(0.3f), "delay");
    publish();
    record(4 * blockSize);

    const std::array<InsertEffectType, 6> types { InsertEffectType::tapeDelay, InsertEffectType::flanger,
                                                  InsertEffectType::phaser, InsertEffectType::comp,
                                                  InsertEffectType::eqMid, InsertEffectType::vinylSim };
    for (std::size_t round = 0; round < types.size(); ++round)
    {
        // The master's last insert, at first the reverb, is rewritten in place each round, so the
        // chain keeps its length.
        auto& insert = routing->masterRoute.inserts.inserts[static_cast<std::size_t>(routing->masterRoute.inserts.count - 1)];
        insert.effectType = static_cast<std::uint8_t>(types[round]);
        insert.effectId = "master-" + std::to_string(round);
        // The key is derived from the id, so it is computed after the id changes.
        insert.identityKey = mixerInsertIdentityKey(insert.effectId, false, insert.pluginState);
        // Differs in each round, 10 to 15, so the counted blocks also cover a revision change.
        host.setLatencyRevision(10 + round);
        publish(round % 2 == 0);
        host.armImpulse(sourcePosition);

        // Starts after publish(), so only rendering is counted, including the block that takes
        // over the new routing.
        HeapUseCounter counter;
        driver.renderBlocks(3, blockSize);
        EXPECT_EQ(counter.allocations(), 0u) << round;
        EXPECT_EQ(counter.deallocations(), 0u) << round;
    }
}

} // namespace
} // namespace nolk::audio::test
