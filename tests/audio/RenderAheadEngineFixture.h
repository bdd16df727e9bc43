#pragma once

#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace nolk::audio::test
{

// A render-ahead engine (mode 1) on a 48 kHz stereo fake device, driven block by block from
// the test's thread at the pace a sound card would call it, with a pattern to play.
class RenderAheadEngineTest : public ::testing::Test
{
protected:
    static constexpr double deviceRate = 48000.0;

    RenderAheadEngineTest() : engine(makeEngine(renderAheadOptions())) {}

    static PadAuditionEngineOptions renderAheadOptions()
    {
        PadAuditionEngineOptions options;
        options.mode = PadAuditionEngineOptions::renderAheadMode;
        return options;
    }

    void startDevice(int deviceBlock, int workerBlock, int inputs = 0)
    {
        deviceBlockSize = deviceBlock;
        device = std::make_unique<nolk::test::FakeAudioIODevice>(
            nolk::test::FakeAudioDeviceSetup { deviceRate, deviceBlock, 2, inputs });
        driver = std::make_unique<nolk::test::OfflineAudioDriver>(*engine, *device,
                                                                  nolk::test::OfflineDriverBuffers { 2, inputs, deviceBlock });
        driver->start();
        engine->setRenderAheadProcessBlockSize(workerBlock);
        ASSERT_TRUE(engine->reprepareForProcessBlockSize());
        engine->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), true);
        nextDeadline = std::chrono::steady_clock::now();
    }

    // A constant sample on pad 1 of group 1, hit on every sixteenth of a one-bar pattern
    // (none when empty), then played from tick 0.
    void playPattern(bool withEvents = true)
    {
        ASSERT_TRUE(engine->publishSequencerPad(0, sampleRequest(sampleFile(2400), 2400)));
        const auto patternId = engine->sequencerPatternEngine().createPattern(0, "P");
        ASSERT_NE(patternId, 0u);
        if (withEvents)
            for (std::int64_t tick = 0; tick < 384; tick += 24)
            {
                sequencer::PadEventDefaults defaults;
                defaults.lengthTicks = 12;
                ASSERT_NE(engine->sequencerPatternEngine().addEvent(patternId, 0, tick, defaults), 0u);
            }
        ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
        engine->playSequencerTransportFromTick(0);
    }

    juce::File sampleFile(int frames, float value = 0.5f)
    {
        const auto file = folder.file("constant-" + std::to_string(frames) + ".wav");
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = deviceRate;
        audio.numChannels = 2;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = nolk::test::GeneratedAudioFiles::constant(value);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // One device block, then a wait until the block would have finished playing.
    void renderPaced()
    {
        driver->renderBlock(deviceBlockSize);
        nextDeadline += std::chrono::microseconds(static_cast<long long>(deviceBlockSize * 1e6 / deviceRate));
        std::this_thread::sleep_until(nextDeadline);
    }

    // After the worker lost its permission: lets a block it was rendering finish, and the
    // pace starts again from now.
    void waitForTheWorkerToIdle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (Access::renderAheadWorkerRendering(*engine))
            std::this_thread::yield();
        nextDeadline = std::chrono::steady_clock::now();
    }

    // Paced blocks until render-ahead engages; false when it did not within the limit.
    bool renderUntilEngaged(int limit = 100)
    {
        for (int block = 0; block < limit; ++block)
        {
            renderPaced();
            if (Access::renderAheadEngaged(*engine))
                return true;
        }
        return false;
    }

    float outputPeak() const
    {
        const auto& output = driver->output();
        return output.getMagnitude(0, deviceBlockSize);
    }

    std::uint64_t underruns() const { return Access::diagnostics(*engine).renderAheadUnderruns.load(); }
    std::uint64_t consumed() const { return Access::diagnostics(*engine).renderAheadBlocksConsumed.load(); }
    std::uint64_t rendered() const { return Access::diagnostics(*engine).renderAheadBlocksRendered.load(); }

    nolk::test::TemporaryFolder folder;
    std::unique_ptr<PadAuditionEngine> engine;
    std::unique_ptr<nolk::test::FakeAudioIODevice> device;
    std::unique_ptr<nolk::test::OfflineAudioDriver> driver;
    int deviceBlockSize { 256 };
    std::chrono::steady_clock::time_point nextDeadline;
};

} // namespace nolk::audio::test
