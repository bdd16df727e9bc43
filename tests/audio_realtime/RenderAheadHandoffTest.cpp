// The hand-off of the processing graph between the device callback, the render-ahead worker
// and re-preparation on the message thread, run with all three at full tilt. Built for
// ThreadSanitizer: any access to the graph that two threads make without ordering fails the run.
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio_realtime/RealtimeDeviceFormat.h"
#include "tests/support/DeviceThread.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

namespace nolk::audio::test
{
namespace
{

using Access = PadAuditionEngineTestAccess;

std::unique_ptr<PadAuditionEngine> makeRenderAheadEngine()
{
    PadAuditionEngineOptions options;
    options.mode = PadAuditionEngineOptions::renderAheadMode;
    auto engine = std::make_unique<PadAuditionEngine>(std::move(options));
    Access::drainAudioCommands(*engine, true);
    return engine;
}

// A pattern hitting a constant sample on every sixteenth, playing.
void playPattern(PadAuditionEngine& engine, const juce::File& file)
{
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = deviceRate;
    audio.numFrames = 2400;
    audio.bitsPerSample = 32;
    audio.sample = nolk::test::GeneratedAudioFiles::constant(0.5f);
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));

    PadAuditionRequest request;
    request.padTrackId = domain::PadTrackId("pad-track-1-1");
    request.sampleFile = file;
    request.sampleMetadata.lengthInSamples = 2400;
    request.sampleMetadata.sampleRate = deviceRate;
    ASSERT_TRUE(engine.publishSequencerPad(0, request));
    const auto patternId = engine.sequencerPatternEngine().createPattern(0, "P");
    for (std::int64_t tick = 0; tick < 384; tick += 24)
    {
        sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = 12;
        engine.sequencerPatternEngine().addEvent(patternId, 0, tick, defaults);
    }
    ASSERT_TRUE(engine.setSequencerPlaybackPatternId(patternId));
    engine.playSequencerTransportFromTick(0);
}

AudioCommand commandOf(AudioCommandType type, PadTriggerSource source = PadTriggerSource::manual)
{
    AudioCommand command;
    command.type = type;
    command.padTrackId = domain::PadTrackId("pad-track-1-1");
    command.trigger.source = source;
    return command;
}

TEST(RenderAheadHandoff, ReprepareAndCommandsWhileCallbackAndWorkerRunNeverRenderTwice)
{
    nolk::test::TemporaryFolder folder;
    auto engine = makeRenderAheadEngine();
    nolk::test::FakeAudioIODevice device({ deviceRate, deviceBlock, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, deviceBlock });
    driver.start();
    engine->setRenderAheadProcessBlockSize(2048);
    ASSERT_TRUE(engine->reprepareForProcessBlockSize());
    engine->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), true);
    playPattern(*engine, folder.file("constant.wav"));

    nolk::test::DeviceThread deviceThread(driver, deviceBlock);
    const auto consumedBlocks = [&] { return Access::diagnostics(*engine).renderAheadBlocksConsumed.load(); };

    // The message thread: new worker block sizes with their re-preparation, and commands the
    // worker takes itself; now and then a manual one, which sends the callback back to direct
    // rendering for a while.
    const std::array<int, 5> sizes { 512, 2048, 1024, 4096, 0 };
    const std::array<AudioCommand, 2> workerCommands { commandOf(AudioCommandType::triggerPad,
                                                                 PadTriggerSource::sequencer),
                                                       commandOf(AudioCommandType::releaseAllSequencerVoices) };
    constexpr int rounds = 12;
    int engagedRounds = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const int size = sizes[static_cast<std::size_t>(round) % sizes.size()];
        engine->setRenderAheadProcessBlockSize(size);
        // A re-preparation gives up on a render that does not end soon; it is asked again.
        int attempts = 1;
        while (! engine->reprepareForProcessBlockSize())
            ASSERT_LT(++attempts, 100) << "round " << round;
        for (int post = 0; post < 20; ++post)
        {
            for (const auto& command : workerCommands)
                engine->postAudioCommand(command);
            if (round % 6 == 5 && post == 10)
                engine->postAudioCommand(commandOf(AudioCommandType::stopPad));
            ASSERT_TRUE(deviceThread.waitForBlocks(round % 3 == 0 ? 4 : 1));
        }
        // A size above the device block engages render-ahead: the callback plays the worker's
        // blocks before the size changes again. The new size resets the counter.
        if (size > deviceBlock)
        {
            ASSERT_TRUE(nolk::test::yieldUntil([&] { return consumedBlocks() > 0; })) << "round " << round;
            ++engagedRounds;
        }
    }
    deviceThread.stop();

    EXPECT_EQ(engagedRounds, 10);
    EXPECT_EQ(Access::graphRendersPeak(*engine), 1);
    // The worker may still be filling its queue when the device stops; once the queue is full
    // it rests, and every render it began has left the count.
    EXPECT_TRUE(nolk::test::yieldUntil([&] { return Access::renderCallsInFlight(*engine) == 0; }, std::chrono::seconds(30)))
        << Access::renderCallsInFlight(*engine);
}

} // namespace
} // namespace nolk::audio::test
