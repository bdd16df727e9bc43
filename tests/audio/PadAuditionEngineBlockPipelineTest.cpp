/*
 * Drives the audio callback of PadAuditionEngine block by block with a fake device and checks what
 * each block does with its output, its commands and its counters. A driver starts the engine with
 * the device's setup and then hands it buffers, while a stepping clock decides how long a callback
 * seems to take. Commands end in a recorder in place of the real handlers, so a test can see when
 * they were carried out. Blocks may take a silent, an idle or a mixing path, and the tests tell
 * these apart by the counters, the waiting commands and a mark in the master bus.
 */
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "tests/support/RecordingAudioCommandHandlers.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{

using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::OfflineAudioDriver;
using nolk::test::OfflineDriverBuffers;
using nolk::test::RecordingAudioCommandHandlers;
using nolk::test::SteppingAudioClock;

// Asks for exact zeros and looks only at the first numSamples, since the driver's buffer may be
// longer than the block just rendered.
bool isSilent(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            if (buffer.getSample(channel, i) != 0.0f)
                return false;
    return true;
}

AudioCommand stopFirstPadCommand()
{
    AudioCommand command;
    command.type = AudioCommandType::stopPad;
    command.padTrackId = domain::PadTrackId("pad-track-1-1");
    return command;
}

class PadAuditionEngineBlockPipeline : public testing::Test
{
protected:
    std::shared_ptr<SteppingAudioClock> clock = std::make_shared<SteppingAudioClock>();
    // Built from the clock, so the clock must be declared above it: members are initialised in the
    // order of their declaration.
    std::unique_ptr<PadAuditionEngine> engine = makeEngine(optionsWithClock(clock));
    RecordingAudioCommandHandlers handlers;
    FakeAudioIODevice device { FakeAudioDeviceSetup { 48000.0, 512, 2, 0 } };

    // The recorder belongs to one engine. A test that builds another engine has to set it again.
    void SetUp() override { Access::setCommandHandlers(*engine, &handlers); }
    const AudioEngineDiagnostics& diagnostics() const { return Access::diagnostics(*engine); }
};

TEST_F(PadAuditionEngineBlockPipeline, EveryOutputChannelIsCleared)
{
    OfflineAudioDriver driver(*engine, device, { 2, 0, 512 });
    driver.start();
    // Fills the output before a block is rendered, so silence afterwards shows that the engine
    // cleared it and not that the memory was zero to begin with.
    driver.setOutputFill(0.7f);
    driver.renderBlock(512);
    EXPECT_TRUE(isSilent(driver.output(), 512));

    // Also when the block is answered with silence.
    Access::setReprepareInProgress(*engine, true);
    driver.renderBlock(300);
    EXPECT_TRUE(isSilent(driver.output(), 300));
}

// A block with more channels than the buses, or one that arrives while processing is
// re-prepared, is silent and counted, and its commands wait for the next block that renders.
TEST_F(PadAuditionEngineBlockPipeline, SilentBlocksKeepTheirCommandsForTheNextRenderedBlock)
{
    enum class Cause
    {
        moreChannelsThanBuses,
        reprepareInProgress,
    };
    for (const auto cause : { Cause::moreChannelsThanBuses, Cause::reprepareInProgress })
    {
        SCOPED_TRACE(static_cast<int>(cause));
        // A new engine for each cause, so that the counters start at 0 and the exact counts below
        // hold. The drivers take a reference to it and are therefore made afterwards.
        engine = makeEngine(optionsWithClock(clock));
        handlers.recorded.clear();
        Access::setCommandHandlers(*engine, &handlers);
        OfflineAudioDriver stereo(*engine, device, { 2, 0, 1024 });
        OfflineAudioDriver fourChannels(*engine, device, { 4, 0, 1024 });
        // Only the stereo driver starts the engine, so the buses are prepared for two channels and
        // the block with four has more than they hold.
        stereo.start();

        ASSERT_TRUE(engine->postAudioCommand(stopFirstPadCommand()));
        fourChannels.setOutputFill(0.5f);
        stereo.setOutputFill(0.5f);
        if (cause == Cause::moreChannelsThanBuses)
            fourChannels.renderBlock(512);
        else
        {
            Access::setReprepareInProgress(*engine, true);
            stereo.renderBlock(512);
        }

        EXPECT_EQ(diagnostics().silentBlockCount.load(), 1u);
        // A silent block still counts as a callback.
        EXPECT_EQ(diagnostics().callbackCount.load(), 1u);
        EXPECT_TRUE(isSilent(cause == Cause::moreChannelsThanBuses ? fourChannels.output() : stereo.output(), 512));
        EXPECT_TRUE(handlers.recorded.empty());
        // The command is neither carried out nor dropped: it stays in the queue until the next
        // block that renders.
        EXPECT_EQ(Access::pendingCommandCount(*engine), 1u);

        Access::setReprepareInProgress(*engine, false);
        stereo.renderBlock(512);
        // Still 1: the second block rendered normally and took the waiting command with it.
        EXPECT_EQ(diagnostics().silentBlockCount.load(), 1u);
        EXPECT_EQ(handlers.types(), std::vector<AudioCommandType> { AudioCommandType::stopPad });
        EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
    }
}

// With nothing to play the block takes the idle path and leaves every bus alone; a playing
// transport takes the mixing path, which clears the master bus before writing into it.
TEST_F(PadAuditionEngineBlockPipeline, IdleBlocksWriteNoBus)
{
    OfflineAudioDriver driver(*engine, device);
    driver.start();
    auto& master = Access::buses(*engine).masterMixBus();
    master.setSample(1, 7, 0.25f); // a mark the idle path must not touch

    driver.renderBlocks(4, 512);
    // The mark survives four blocks while the output is silent, so the output was cleared without
    // going through the master bus.
    EXPECT_EQ(master.getSample(1, 7), 0.25f);
    EXPECT_TRUE(isSilent(driver.output(), 512));

    Access::transport(*engine).play();
    driver.renderBlock(512);
    // The mark is gone after one block of a playing transport, although there is nothing to hear:
    // the mixing path clears the bus whatever it mixes.
    EXPECT_EQ(master.getSample(1, 7), 0.0f);
    EXPECT_TRUE(Access::transport(*engine).isPlaying());
}

struct TimingCase
{
    double sampleRate;
    double clockStepSeconds;
    std::uint64_t expectedMisses;
};

TEST_F(PadAuditionEngineBlockPipeline, CallbacksLongerThanTheirBlockAreDeadlineMisses)
{
    const TimingCase cases[] = {
        { 48000.0, 1.0, 5 },    // each callback takes a second for 10.7 ms of audio
        { 48000.0, 0.0001, 0 }, // well within the block
        { 48000.0, 0.0, 0 },
        { 0.0, 1.0, 0 },        // without a sample rate nothing counts as late
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, clock step " << c.clockStepSeconds);
        // Set before the driver starts, as the engine learns the rate when it is started with the
        // device.
        device.setSetup({ c.sampleRate, 512, 2, 0 });
        clock->setStep(c.clockStepSeconds);
        OfflineAudioDriver driver(*engine, device);
        driver.start();
        driver.renderBlocks(5, 512);
        EXPECT_EQ(diagnostics().deadlineMissCount.load(), c.expectedMisses);
        // The engine is the same for all four cases, so exactly 5 also shows that the counting
        // begins anew with each start.
        EXPECT_EQ(diagnostics().timedCallbackCount.load(), 5u);
        if (c.clockStepSeconds >= 1.0)
        {
            EXPECT_GE(diagnostics().maxCallbackMicros.load(), 1000000u);
        }
    }
}

TEST_F(PadAuditionEngineBlockPipeline, CountsAndTimesEveryCallback)
{
    OfflineAudioDriver driver(*engine, device);
    driver.start();
    driver.renderBlocks(100, 512);

    EXPECT_EQ(diagnostics().callbackCount.load(), 100u);
    EXPECT_EQ(diagnostics().timedCallbackCount.load(), 100u);
    EXPECT_EQ(diagnostics().lastCallbackBlockSize.load(), 512);
    // 512 frames at 48000 Hz last 10666.67 microseconds, rounded to 10667.
    EXPECT_EQ(diagnostics().lastBlockDeadlineMicros.load(), 10667u);
    EXPECT_EQ(diagnostics().deadlineMissCount.load(), 0u);
    EXPECT_EQ(diagnostics().silentBlockCount.load(), 0u);

    driver.stop();
    // Stopping clears the values that describe the last block, so a stopped engine does not report
    // an old block size or deadline.
    EXPECT_EQ(diagnostics().lastCallbackBlockSize.load(), 0);
    EXPECT_EQ(diagnostics().lastBlockDeadlineMicros.load(), 0u);
}

// A wrapper of 32 or more device channels would allocate its channel list: such devices are
// rendered into memory prepared when they start.
TEST_F(PadAuditionEngineBlockPipeline, DevicesWithManyOutputsRenderWithoutAllocating)
{
    device.setSetup({ 48000.0, 256, 40, 0 });
    OfflineAudioDriver driver(*engine, device, { 40, 0, 256 });
    driver.start();
    ASSERT_TRUE(engine->postAudioCommand(stopFirstPadCommand()));
    // The recorder stores what it gets and could allocate, which would be counted as the engine's
    // doing. The command posted above is therefore consumed without a handler.
    Access::setCommandHandlers(*engine, nullptr);
    driver.setOutputFill(0.3f);

    // Created after the start and the post, so only the rendering itself is measured. The first
    // ten blocks take the idle path and the ten after play() the mixing path.
    HeapUseCounter counter;
    driver.renderBlocks(10, 256);
    Access::transport(*engine).play();
    driver.renderBlocks(10, 256);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);

    EXPECT_TRUE(isSilent(driver.output(), 256));
    // Forty channels are no reason for a silent block here, unlike the four channels earlier,
    // because the engine was started with a device that has forty.
    EXPECT_EQ(diagnostics().silentBlockCount.load(), 0u);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
}

} // namespace
} // namespace nolk::audio::test
