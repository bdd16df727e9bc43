#pragma once

#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace nolk::audio::test
{

// A render-ahead engine (mode 1) on a 48 kHz stereo fake device, with a pattern to play. The
// engine has no worker thread: the test renders the device's blocks and runs the worker's
// steps itself, in the order it chooses, so no check depends on how threads are scheduled.
class RenderAheadEngineTest : public ::testing::Test
{
protected:
    using Step = Access::RenderAheadWorkerStep;

    static constexpr double deviceRate = 48000.0;

    RenderAheadEngineTest() : engine(makeEngine(renderAheadOptions())) {}

    static PadAuditionEngineOptions renderAheadOptions()
    {
        PadAuditionEngineOptions options;
        options.mode = PadAuditionEngineOptions::renderAheadMode;
        options.renderAheadWorkerThread = false;
        return options;
    }

    // Starts the device; a worker block of 0 leaves the engine rendering every block directly.
    void startDevice(int deviceBlock, int workerBlock, int inputs = 0)
    {
        deviceBlockSize = deviceBlock;
        device = std::make_unique<nolk::test::FakeAudioIODevice>(
            nolk::test::FakeAudioDeviceSetup { deviceRate, deviceBlock, 2, inputs });
        driver = std::make_unique<nolk::test::OfflineAudioDriver>(*engine, *device,
                                                                  nolk::test::OfflineDriverBuffers { 2, inputs, deviceBlock });
        driver->start();
        engine->setRenderAheadProcessBlockSize(workerBlock);
        if (workerBlock > 0)
        {
            ASSERT_TRUE(engine->reprepareForProcessBlockSize());
        }
        engine->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), true);
    }

    // A constant sample on pad 1 of group 1, hit on every sixteenth of a one-bar pattern
    // (none when empty), then played from tick 0.
    void playPattern(bool withEvents = true) { playPatternOn(*engine, withEvents); }

    void playPatternOn(PadAuditionEngine& target, bool withEvents)
    {
        ASSERT_TRUE(target.publishSequencerPad(0, sampleRequest(sampleFile(2400), 2400)));
        const auto patternId = target.sequencerPatternEngine().createPattern(0, "P");
        ASSERT_NE(patternId, 0u);
        if (withEvents)
            for (std::int64_t tick = 0; tick < 384; tick += 24)
            {
                sequencer::PadEventDefaults defaults;
                defaults.lengthTicks = 12;
                ASSERT_NE(target.sequencerPatternEngine().addEvent(patternId, 0, tick, defaults), 0u);
            }
        ASSERT_TRUE(target.setSequencerPlaybackPatternId(patternId));
        target.playSequencerTransportFromTick(0);
    }

    // The pattern as a second engine like this one plays it when it renders every block
    // directly: one block of firstBlock frames, then blocks of blockSize. With the device's
    // first block and the worker's block size, the stream the two render between them.
    juce::AudioBuffer<float> directRecording(int frames, int firstBlock, int blockSize)
    {
        auto direct = makeEngine(renderAheadOptions());
        nolk::test::FakeAudioIODevice directDevice({ deviceRate, blockSize, 2, 0 });
        nolk::test::OfflineAudioDriver directDriver(*direct, directDevice, { 2, 0, blockSize });
        directDriver.start();
        direct->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), true);
        playPatternOn(*direct, true);
        juce::AudioBuffer<float> recording(2, frames);
        for (int start = 0; start < frames;)
        {
            const int length = std::min(start == 0 ? firstBlock : blockSize, frames - start);
            directDriver.renderBlock(length);
            for (int channel = 0; channel < 2; ++channel)
                recording.copyFrom(channel, start, directDriver.output(), channel, 0, length);
            start += length;
        }
        return recording;
    }

    juce::File sampleFile(int frames, float value = 0.5f)
    {
        const auto file = folder.file("constant-" + std::to_string(frames) + ".wav");
        if (file.existsAsFile())
            return file;
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = deviceRate;
        audio.numChannels = 2;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = nolk::test::GeneratedAudioFiles::constant(value);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // The worker as if it were never late: steps until it has a block ready or may not
    // render. Returns the blocks it put into the FIFO.
    int keepAhead()
    {
        int rendered = 0;
        for (int step = 0; step < 8; ++step)
            switch (Access::stepRenderAheadWorker(*engine))
            {
                case Step::rendered: ++rendered; break;
                case Step::discarded: break;
                case Step::waiting:
                case Step::ahead: return rendered;
            }
        ADD_FAILURE() << "the worker never settled";
        return rendered;
    }

    // One device block, then the worker catches up.
    void renderBlock()
    {
        driver->renderBlock(deviceBlockSize);
        keepAhead();
    }

    // Blocks until render-ahead engages; false when it did not within the limit.
    bool renderUntilEngaged(int limit = 100)
    {
        for (int block = 0; block < limit; ++block)
        {
            renderBlock();
            if (Access::renderAheadEngaged(*engine))
                return true;
        }
        return false;
    }

    // Whether the callback's recording holds the samples of the expected one, frame by frame.
    static ::testing::AssertionResult sameStream(const juce::AudioBuffer<float>& heard,
                                                 const juce::AudioBuffer<float>& expected)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < heard.getNumSamples(); ++frame)
                if (heard.getSample(channel, frame) != expected.getSample(channel, frame))
                    return ::testing::AssertionFailure() << "channel " << channel << ", frame " << frame << ": "
                                                         << heard.getSample(channel, frame) << " instead of "
                                                         << expected.getSample(channel, frame);
        return ::testing::AssertionSuccess();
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
};

} // namespace nolk::audio::test
