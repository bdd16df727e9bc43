// Mixer and live-effect changes made while a pad plays, with the device thread rendering all the
// while: what a change needs (the delay-compensation lines of a routing with a hosted plug-in, the
// seconds of audio a live effect keeps) is made off the audio thread and reaches it with the
// change, so no block is answered with silence and the audio thread neither allocates nor frees.
// Built for ThreadSanitizer as well: the memory passes between the threads through the routing
// handover and the live rack's slot controls alone.
#include "tests/audio/InsertChainTestSupport.h"
#include "tests/audio/LiveFxProcessorTestAccess.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/audio_realtime/RealtimeDeviceFormat.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace nolk::audio::test
{
namespace
{

constexpr int pluginLatency = 300;
constexpr int pluginPosition = 4;
constexpr double toneHz = 1000.0; // 48 frames a period: the looped file joins without a step
constexpr float amplitude = 0.5f;
constexpr float loudPeak = 0.25f;
constexpr int blocksAfterTheChange = 200;

// A pad looping a tone, auditioned on an engine whose device is started.
class MixChangeWhilePlaying : public ::testing::Test
{
protected:
    MixChangeWhilePlaying()
        : engine(makeEngine()),
          device(nolk::test::FakeAudioDeviceSetup { deviceRate, deviceBlock, 2, 0 }),
          driver(*engine, device, { 2, 0, deviceBlock }),
          routing(makeRouting())
    {
        engine->setExternalPluginInsertProcessor(&host);
        host.setLatency(pluginPosition, pluginLatency);
        driver.start();
        engine->publishMixerRoutingSnapshot(*routing, true);

        const auto file = folder.file("tone.wav");
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = deviceRate;
        audio.numFrames = 4800;
        audio.bitsPerSample = 32;
        audio.sample = nolk::test::GeneratedAudioFiles::sine(toneHz, deviceRate, amplitude);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        auto looping = sampleRequest(file, audio.numFrames);
        looping.loopSettings.loopActive = true;
        EXPECT_EQ(engine->audition(looping), PadAuditionEngine::auditionPosted);
    }

    struct Run
    {
        int loudBlocks { 0 };
        int quietBlocks { 0 }; // after the first loud one
        std::size_t allocations { 0 }; // while rendering
        std::size_t frees { 0 };
    };

    // The device renders without pause; once the pad sounds, `change` runs on this thread (the
    // message thread), and the device goes on until `inEffect` (asked on the device thread after
    // the change) has held for blocksAfterTheChange blocks.
    Run renderAcross(const std::function<void()>& change, const std::function<bool()>& inEffect)
    {
        const auto allocationsBefore = allocationsWhileRendering();
        const auto freesBefore = freesWhileRendering();
        std::atomic<int> loudBlocks { 0 };
        std::atomic<int> quietBlocks { 0 };
        std::atomic<bool> changed { false };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2); // a failure guard only
        std::thread deviceThread([&] {
            int afterTheChange = 0;
            while (afterTheChange < blocksAfterTheChange && std::chrono::steady_clock::now() < giveUp)
            {
                driver.renderBlock(deviceBlock);
                const auto& out = driver.output();
                const bool loud = out.getMagnitude(0, 0, deviceBlock) > loudPeak
                                  && out.getMagnitude(1, 0, deviceBlock) > loudPeak;
                if (loud)
                    loudBlocks.fetch_add(1);
                else if (loudBlocks.load() > 0)
                    quietBlocks.fetch_add(1);
                if (changed.load() && inEffect())
                    ++afterTheChange;
                std::this_thread::yield();
            }
        });

        while (loudBlocks.load() < 10 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        change();
        changed.store(true);
        deviceThread.join();
        return { loudBlocks.load(), quietBlocks.load(), allocationsWhileRendering() - allocationsBefore,
                 freesWhileRendering() - freesBefore };
    }

    static std::size_t allocationsWhileRendering()
    {
        return nolk::test::AllocationCounter::allocationsWhileRendering()
               + nolk::test::MallocCounter::allocationsWhileRendering();
    }
    static std::size_t freesWhileRendering()
    {
        return nolk::test::AllocationCounter::deallocationsWhileRendering()
               + nolk::test::MallocCounter::deallocationsWhileRendering();
    }

    nolk::test::TemporaryFolder folder;
    FakeExternalPluginHost host;
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::unique_ptr<MixerRoutingSnapshot> routing;
};

TEST_F(MixChangeWhilePlaying, AHostedInsertAddedWhilePlayingNeverSilencesABlock)
{
    EXPECT_EQ(Access::delayLinesWithMemory(*engine), 0u) << "no hosted insert, no lines";
    const auto silentBefore = Access::diagnostics(*engine).silentBlockCount.load();

    // The user adds a hosted plug-in to the pad's strip.
    std::uint64_t awaited = 0; // written before the change is flagged, read after
    const auto run = renderAcross(
        [&] {
            addHostedInsert(routing->padRoutes[0].route, pluginPosition);
            engine->publishMixerRoutingSnapshot(*routing, true);
            awaited = Access::mixerRoutingPublications(*engine);
        },
        [&] { return Access::takenMixerRouting(*engine) >= awaited; });

    EXPECT_GE(run.loudBlocks, 10 + blocksAfterTheChange);
    EXPECT_EQ(run.quietBlocks, 0) << "every block since the first played the pad";
    EXPECT_EQ(Access::diagnostics(*engine).silentBlockCount.load(), silentBefore);
    EXPECT_EQ(run.allocations, 0u);
    EXPECT_EQ(run.frees, 0u);

    // The new routing is in effect, with its lines: the pads' strips without the plug-in now
    // wait for it.
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), pluginLatency);
    EXPECT_EQ(Access::delayLinesWithMemory(*engine), 128u + 8u + 2u);
    Access::takeMixerRoutingForAudio(*engine);
    EXPECT_EQ(Access::sourcePdcDelaySamples(*engine, Access::audioInsertBank(*engine), 1, false), pluginLatency);
    EXPECT_EQ(Access::sourcePdcDelaySamples(*engine, Access::audioInsertBank(*engine), 0, false), 0);
    Access::releaseMixerRoutingForAudio(*engine);

    // Taking the plug-in out gives the lines back; the publisher frees them.
    routing->padRoutes[0].route.inserts.count = 0;
    engine->publishMixerRoutingSnapshot(*routing, true);
    driver.renderBlock(deviceBlock);
    EXPECT_EQ(Access::delayLinesWithMemory(*engine), 0u);
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 0);
}

// A live effect that keeps seconds of audio, chosen and switched on while the pad plays: its
// slot's memory is made on the message thread before the rack may run the effect.
TEST_F(MixChangeWhilePlaying, ALiveEffectSwitchedOnWhilePlayingGetsItsMemoryOffTheAudioThread)
{
    constexpr int slot = 2;
    EXPECT_EQ(live::LiveFxProcessorTestAccess::effectsWithMemory(Access::liveEffects(*engine), slot), 0);
    const auto silentBefore = Access::diagnostics(*engine).silentBlockCount.load();

    const auto run = renderAcross(
        [&] {
            engine->setLiveEffectType(slot, live::LiveEffectType::DubDelay);
            engine->setLiveEffectActive(slot, true);
        },
        [] { return true; });

    EXPECT_GT(run.quietBlocks, 0) << "the fully wet dub delay runs: the tone comes back only as its echo";
    EXPECT_EQ(Access::diagnostics(*engine).silentBlockCount.load(), silentBefore);
    EXPECT_EQ(run.allocations, 0u);
    EXPECT_EQ(run.frees, 0u);
    EXPECT_EQ(live::LiveFxProcessorTestAccess::effectsWithMemory(Access::liveEffects(*engine), slot), 1);
}

} // namespace
} // namespace nolk::audio::test
