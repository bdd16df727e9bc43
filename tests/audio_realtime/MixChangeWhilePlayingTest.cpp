// A hosted plug-in insert added to the mixer while a pad plays, with the device thread rendering
// all the while: the delay-compensation lines the new routing needs are made on the publishing
// thread and reach the audio thread with the routing, so no block is answered with silence and
// the audio thread neither allocates nor frees. Built for ThreadSanitizer as well: the lines
// pass between the threads through the routing handover alone.
#include "tests/audio/InsertChainTestSupport.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace nolk::audio::test
{
namespace
{

constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 256;
constexpr int pluginLatency = 300;
constexpr int pluginPosition = 4;
constexpr double toneHz = 1000.0; // 48 frames a period: the looped file joins without a step
constexpr float amplitude = 0.5f;
constexpr float loudPeak = 0.25f;
constexpr int blocksAfterTheChange = 200;

// A pad looping a tone, auditioned on an engine whose device is started.
class RoutingChangeWhilePlaying : public ::testing::Test
{
protected:
    RoutingChangeWhilePlaying()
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

    nolk::test::TemporaryFolder folder;
    FakeExternalPluginHost host;
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::unique_ptr<MixerRoutingSnapshot> routing;
};

TEST_F(RoutingChangeWhilePlaying, AHostedInsertAddedWhilePlayingNeverSilencesABlock)
{
    EXPECT_EQ(Access::delayLinesWithMemory(*engine), 0u) << "no hosted insert, no lines";
    const auto silentBefore = Access::diagnostics(*engine).silentBlockCount.load();
    const auto allocationsBefore = nolk::test::AllocationCounter::allocationsWhileRendering()
                                   + nolk::test::MallocCounter::allocationsWhileRendering();
    const auto freesBefore = nolk::test::AllocationCounter::deallocationsWhileRendering()
                             + nolk::test::MallocCounter::deallocationsWhileRendering();

    // The device: renders without pause until it has rendered a while with the new routing.
    std::atomic<int> loudBlocks { 0 };
    std::atomic<int> quietBlocks { 0 };
    std::atomic<std::uint64_t> awaitedPublication { 0 };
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
            const auto awaited = awaitedPublication.load();
            if (awaited != 0 && Access::takenMixerRouting(*engine) >= awaited)
                ++afterTheChange;
            std::this_thread::yield();
        }
    });

    // The message thread: once the pad sounds, the user adds a hosted plug-in to its strip.
    while (loudBlocks.load() < 10 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    addHostedInsert(routing->padRoutes[0].route, pluginPosition);
    engine->publishMixerRoutingSnapshot(*routing, true);
    awaitedPublication.store(Access::mixerRoutingPublications(*engine));
    deviceThread.join();

    EXPECT_GE(loudBlocks.load(), 10 + blocksAfterTheChange);
    EXPECT_EQ(quietBlocks.load(), 0) << "every block since the first played the pad";
    EXPECT_EQ(Access::diagnostics(*engine).silentBlockCount.load(), silentBefore);
    EXPECT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering()
                  + nolk::test::MallocCounter::allocationsWhileRendering(),
              allocationsBefore);
    EXPECT_EQ(nolk::test::AllocationCounter::deallocationsWhileRendering()
                  + nolk::test::MallocCounter::deallocationsWhileRendering(),
              freesBefore);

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

} // namespace
} // namespace nolk::audio::test
