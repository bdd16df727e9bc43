#include "audio/engine/MixerInsertProcessorBank.h"
#include "tests/audio/InsertChainTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace nolk::audio::test
{
namespace
{

// The master chain: the host's impulse, then whatever the case adds.
class InsertChainEngine : public InsertEngineTest
{
protected:
    MixerChannelRoute& master() { return routing->masterRoute; }

    juce::AudioBuffer<float> recordImpulse(int frames)
    {
        host.armImpulse(sourcePosition);
        return record(frames);
    }
};

// One delay insert at 44.1 kHz: the dry impulse, then exactly one echo a quarter second
// later at 0.7 of it. (What else reaches the output is the output stage's DC blocker.)
TEST_F(InsertChainEngine, ADelayInsertEchoesAnImpulseOnceAfterItsTime)
{
    addHostedInsert(master(), sourcePosition);
    addBuiltInInsert(master(), 0, InsertEffectType::delay, delayParams(0.25f), "delay");
    publish();

    const auto out = recordImpulse(16384);
    const float dry = out.getSample(0, 0);
    ASSERT_GT(dry, 0.5f);
    EXPECT_NEAR(out.getSample(0, 11025) / dry, 0.7f, 0.005f);
    EXPECT_LT(peakOf(out, 0, 1, 11025), 0.01f);
    EXPECT_LT(peakOf(out, 0, 11026, 16384), 0.01f);
}

// A delay at Mix 0 is skipped once settled: the output is what it is without the insert.
TEST_F(InsertChainEngine, ANeutralInsertLeavesTheOutputAsWithoutIt)
{
    addHostedInsert(master(), sourcePosition);
    publish();
    const auto without = recordImpulse(16384);

    addBuiltInInsert(master(), 0, InsertEffectType::delay, delayParams(0.25f, 0.0f), "delay");
    publish();
    const auto with = recordImpulse(16384);

    for (int index = 0; index < without.getNumSamples(); ++index)
        ASSERT_EQ(with.getSample(0, index), without.getSample(0, index)) << index;
}

// A compressor whose control moves to 0 keeps working while its parameters glide down, then
// is skipped: the master bus after the chain returns exactly to the dry level.
TEST_F(InsertChainEngine, ACompressorMovedToZeroProcessesUntilItsParametersSettle)
{
    host.setLevel(sourcePosition, { 0.5f, 0.5f });
    addHostedInsert(master(), sourcePosition);
    publish();
    record(blockSize);
    const float dry = Access::masterMixBus(*engine).getSample(0, blockSize - 1);

    auto& compressor = addBuiltInInsert(master(), 0, InsertEffectType::comp, { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }, "comp");
    publish();
    record(44100);
    ASSERT_LT(Access::masterMixBus(*engine).getSample(0, blockSize - 1), dry * 0.8f);

    compressor.params[0] = 0.0f;
    publish();
    record(blockSize);
    EXPECT_LT(Access::masterMixBus(*engine).getSample(0, 0), dry * 0.8f) << "still compressing while it glides";
    ASSERT_NE(audioBank().processor(0), nullptr);
    EXPECT_TRUE(audioBank().processor(0)->isSmoothingActive());

    record(44100);
    EXPECT_FALSE(audioBank().processor(0)->isSmoothingActive());
    for (int index = 0; index < blockSize; ++index)
        ASSERT_EQ(Access::masterMixBus(*engine).getSample(0, index), dry) << index;
}

// Chains run in order, internal and hosted inserts alternating on the same buffer: an impulse
// that enters after the delay is not echoed.
TEST_F(InsertChainEngine, InsertsRunInChainOrder)
{
    struct Case
    {
        const char* name;
        bool sourceFirst;
        bool echoed;
    };
    for (const auto& c : { Case { "source then delay", true, true }, Case { "delay then source", false, false } })
    {
        routing = makeRouting();
        if (c.sourceFirst)
            addHostedInsert(master(), sourcePosition);
        addBuiltInInsert(master(), 0, InsertEffectType::delay, delayParams(0.01f), std::string("delay-") + c.name);
        if (! c.sourceFirst)
            addHostedInsert(master(), sourcePosition);
        addHostedInsert(master(), 6); // a second hosted insert after both, passing the signal
        publish();
        const auto out = recordImpulse(2048);
        EXPECT_EQ(peakOf(out, 0, 400, 2048) > 0.3f, c.echoed) << c.name;
    }
}

// Out-of-range processor indices are ignored everywhere; the host sees only valid positions.
TEST_F(InsertChainEngine, ProcessorIndicesOutsideTheBankAreIgnored)
{
    for (const int index : { -1, 32, 1000 })
    {
        addHostedInsert(master(), sourcePosition).processorIndex = index;
        addBuiltInInsert(master(), 0, InsertEffectType::reverb, { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f },
                         "reverb-" + std::to_string(index))
            .processorIndex = index;
    }
    publish();
    const auto out = recordImpulse(2048);

    EXPECT_EQ(host.processCount.load(), 0);
    EXPECT_TRUE(host.preparations().empty());
    EXPECT_EQ(peakOf(out, 0, 0, 2048), 0.0f);
}

// Without a host hosted inserts are skipped and add no latency, yet any chain keeps the
// mixer off its idle path.
TEST_F(InsertChainEngine, WithoutAHostHostedInsertsPassAndReportNoLatency)
{
    host.setLatency(sourcePosition, 512);
    addHostedInsert(routing->padRoutes[0].route, sourcePosition);
    publish();
    record(blockSize);
    ASSERT_EQ(engine->pluginDelayCompensationSamples(), 512);

    engine->setExternalPluginInsertProcessor(nullptr);
    const int processedBefore = host.processCount.load();
    publish();
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 0);
    const auto out = record(2048);
    EXPECT_EQ(host.processCount.load(), processedBefore);
    EXPECT_EQ(peakOf(out, 0, 0, 2048), 0.0f);

    // The mixing path clears the master bus; the idle path leaves a mark in it alone.
    for (const bool withChain : { true, false })
    {
        routing = makeRouting();
        if (withChain)
            addHostedInsert(routing->padRoutes[0].route, sourcePosition);
        publish();
        auto& masterBus = Access::buses(*engine).masterMixBus();
        masterBus.setSample(1, 7, 0.25f);
        record(blockSize);
        EXPECT_EQ(masterBus.getSample(1, 7), withChain ? 0.0f : 0.25f) << "with chain: " << withChain;
    }
}

// The host's lock-skip callback counts into the engine's health counter.
TEST_F(InsertChainEngine, LockSkipsReportedByTheHostAreCounted)
{
    host.setLockSkippedCallback([this] { engine->recordExternalPluginInsertLockSkip(); });
    addHostedInsert(master(), sourcePosition);
    publish();
    host.setLockBusy(true);
    record(3 * blockSize);
    EXPECT_EQ(Access::diagnostics(*engine).externalInsertLockSkipCount.load(), 3u);
}

// A built-in insert's processor holds seconds of memory: only the inserts a routing uses have
// one, made on the publishing thread; one the routing drops goes back, and one added again
// starts from silence. The routing slots' banks never have processors.
TEST_F(InsertChainEngine, OnlyTheBuiltInInsertsInUseHaveProcessors)
{
    const auto processorCount = [this] { return audioBank().processors.heldCount(); };
    publish();
    record(blockSize);
    EXPECT_EQ(processorCount(), 0u);

    addHostedInsert(master(), sourcePosition);
    addBuiltInInsert(master(), 3, InsertEffectType::delay, delayParams(0.05f, 1.0f, 0.6f), "delay");
    addBuiltInInsert(routing->groupRoutes[1], 9, InsertEffectType::reverb, { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f }, "reverb");
    publish();
    EXPECT_EQ(processorCount(), 0u) << "the audio side takes them with the routing";
    const auto echoing = recordImpulse(blockSize * 8);
    EXPECT_EQ(processorCount(), 2u);
    EXPECT_NE(audioBank().processor(3), nullptr);
    EXPECT_NE(audioBank().processor(9), nullptr);
    EXPECT_GT(peakOf(echoing, 0, 1, blockSize * 8), 0.5f) << "the delay echoes";
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(Access::mixerInsertBank(*engine, slot).processors.heldCount(), 0u);

    master().inserts.count = 1; // the delay is taken out
    publish();
    record(blockSize);
    EXPECT_EQ(processorCount(), 1u);
    EXPECT_EQ(audioBank().processor(3), nullptr);

    addBuiltInInsert(master(), 3, InsertEffectType::delay, delayParams(0.05f, 1.0f, 0.6f), "delay");
    publish();
    const auto restarted = record(blockSize * 8);
    EXPECT_EQ(processorCount(), 2u);
    EXPECT_LT(peakOf(restarted, 0, 0, blockSize * 8), 1.0e-6f) << "the delay added again holds no old echo";
}

// Stopping the device releases every hosted insert and unprepares the banks; the next start
// prepares them again and, like every graph preparation, restarts the plug-ins' statistics.
TEST_F(InsertChainEngine, DeviceStopReleasesTheInsertsAndTheNextStartPreparesThemAgain)
{
    addHostedInsert(master(), sourcePosition);
    addBuiltInInsert(master(), 0, InsertEffectType::reverb, { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f }, "reverb");
    publish();
    record(blockSize);
    const auto preparedBeforeStop = host.preparations().size();
    const int resetsBeforeStop = host.metricsResets.load();
    ASSERT_TRUE(audioBank().prepared);

    driver.stop();
    EXPECT_EQ(host.releases.load(), 1);
    EXPECT_FALSE(audioBank().prepared);
    EXPECT_EQ(audioBank().processorIdentity[0], 0u);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_FALSE(Access::mixerInsertBank(*engine, slot).prepared);

    driver.start();
    EXPECT_TRUE(audioBank().prepared);
    EXPECT_EQ(host.metricsResets.load(), resetsBeforeStop + 1);
    const auto calls = host.preparations();
    ASSERT_GT(calls.size(), preparedBeforeStop);
    EXPECT_EQ(calls.back().effectId, "source-5");

    const auto out = recordImpulse(4096);
    EXPECT_GT(peakOf(out, 0, 1, 4096), 0.0f) << "the reverb runs again after the restart";
    EXPECT_NE(audioBank().processorIdentity[0], 0u);
}

// Plug-ins and instruments are prepared on the publishing thread, never on the audio thread,
// which only processes them.
TEST_F(InsertChainEngine, PreparationsNeverRunOnTheAudioThread)
{
    std::thread::id audioThread;
    const auto renderOnAudioThread = [&] {
        std::thread thread([&] {
            audioThread = std::this_thread::get_id();
            driver.renderBlock(blockSize);
        });
        thread.join();
    };

    for (int round = 0; round < 4; ++round)
    {
        routing = makeRouting();
        auto& insert = addHostedInsert(routing->groupRoutes[static_cast<std::size_t>(round % 8)], round);
        insert.effectId = "hosted-" + std::to_string(round);
        insert.identityKey = mixerInsertIdentityKey(insert.effectId, true, insert.pluginState);
        routing->audioTrackRouteCount = 1;
        auto& track = routing->audioTrackRoutes[0];
        track.trackId = 9;
        track.instrumentId = "instrument-" + std::to_string(round);
        track.instrumentPlugin = insert.pluginState;
        publish(true);
        renderOnAudioThread();
        renderOnAudioThread();
    }

    EXPECT_EQ(host.lastProcessThread.load(), audioThread);
    EXPECT_EQ(host.lastProcessBank.load(), 0);
    ASSERT_FALSE(host.preparations().empty());
    for (const auto& call : host.preparations())
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.effectId;
    ASSERT_EQ(host.instrumentPreparations().size(), 4u);
    for (const auto& call : host.instrumentPreparations())
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.effectId;
}

// Only the first 8 channels of a wide bus go through the inserts.
class WideInsertChainEngine : public InsertEngineTest
{
protected:
    WideInsertChainEngine() : InsertEngineTest(48000.0, 256, 10) {}
};

TEST_F(WideInsertChainEngine, InsertsProcessOnlyTheFirstEightChannels)
{
    host.setLevel(sourcePosition, { 0.25f, 0.25f });
    addHostedInsert(routing->masterRoute, sourcePosition);
    publish();
    record(blockSize);
    EXPECT_EQ(host.widestProcessedChannels.load(), 8);
    EXPECT_NE(driver.output().getSample(7, 10), 0.0f);
    EXPECT_EQ(driver.output().getSample(8, 10), 0.0f);
}

} // namespace
} // namespace nolk::audio::test
