/*
 * Takes the engine through device start, stop and restart and checks its buses, sample rate,
 * voices and pending commands at each stage. A start sizes the buses from the device and adopts
 * its rate; a stop empties them and drops whatever was still queued. Some tests call the device
 * callbacks directly, while the stop test goes through the offline driver so that blocks can be
 * rendered between the stages. Heap counters show that bus memory is kept for reuse when the buses
 * shrink.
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
using nolk::test::RecordingAudioCommandHandlers;

AudioCommand stopPadCommand(const std::string& padId)
{
    AudioCommand command;
    command.type = AudioCommandType::stopPad;
    command.padTrackId = domain::PadTrackId(padId);
    return command;
}

// The inputs are what the device reports; the expected values are what the buses must have after
// the start.
struct DeviceStartCase
{
    std::int32_t mode;
    int activeOutputs;
    int bufferSize;
    int expectedChannels;
    int expectedBlockSize;
};

TEST(PadAuditionEngineDeviceLifecycle, StartSizesTheBusesForTheDevice)
{
    // Channels are raised to at least two and the block size to at least one: 1 output with a
    // buffer of 256 gives 2 by 256, and 2 outputs with a buffer of -5 give 2 by 1. Six outputs
    // pass through unchanged.
    const DeviceStartCase cases[] = {
        { 0, 1, 256, 2, 256 }, // one output still gives a stereo mix
        { 0, 0, 256, 2, 256 },
        { 0, 2, 0, 2, 1 },     // a device without a buffer size gets one sample
        { 0, 6, 128, 6, 128 },
        { 2, 2, -5, 2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.activeOutputs << " outputs, buffer "
                                        << c.bufferSize);
        PadAuditionEngineOptions options;
        options.mode = c.mode;
        auto engine = makeEngine(options);
        // A rate of 96000 differs from the fresh engine's 44100, so the check below proves the
        // device's rate was adopted.
        FakeAudioIODevice device({ 96000.0, c.bufferSize, c.activeOutputs, 0 });
        engine->audioDeviceAboutToStart(&device);

        EXPECT_EQ(Access::buses(*engine).channels(), c.expectedChannels);
        EXPECT_EQ(Access::buses(*engine).blockSize(), c.expectedBlockSize);
        // The master bus shows the channel count and a pad bus with a high index the block size,
        // so the buffers themselves are checked as well as the stored figures.
        EXPECT_EQ(Access::buses(*engine).masterMixBus().getNumChannels(), c.expectedChannels);
        EXPECT_EQ(Access::buses(*engine).padBus(127).getNumSamples(), c.expectedBlockSize);
        EXPECT_DOUBLE_EQ(Access::sampleRate(*engine), 96000.0);
        engine->audioDeviceStopped();
    }
}

TEST(PadAuditionEngineDeviceLifecycle, NullDeviceChangesNothing)
{
    auto engine = makeEngine();
    engine->audioDeviceAboutToStart(nullptr);
    EXPECT_EQ(Access::buses(*engine).channels(), 0);
    EXPECT_DOUBLE_EQ(Access::sampleRate(*engine), 44100.0);

    FakeAudioIODevice device({ 48000.0, 512, 2, 0 });
    engine->audioDeviceAboutToStart(&device);
    // A null device after a real start must not undo it: the buses and the rate of the running
    // device stay.
    engine->audioDeviceAboutToStart(nullptr);
    EXPECT_EQ(Access::buses(*engine).channels(), 2);
    EXPECT_EQ(Access::buses(*engine).blockSize(), 512);
    EXPECT_DOUBLE_EQ(Access::sampleRate(*engine), 48000.0);
}

// Bus memory survives a stop and shrinking, so the next start at the same size is free.
TEST(PadAuditionEngineDeviceLifecycle, RepreparingSameSizeBusesAfterAStopAllocatesNothing)
{
    auto engine = makeEngine();
    {
        // This counter has its own scope, so the first growth is not mixed with the measurement
        // further down.
        HeapUseCounter growing;
        engine->prepareMixerBuses(2, 512);
        // Where allocations are not counted, the figure says nothing and the check is skipped.
        if (nolk::test::MallocCounter::isCounting())
        {
            ASSERT_GT(growing.allocations(), 0u);
        }
    }
    // Shrinks to nothing, as a stop does, and then grows to half the first block size. Neither
    // step may give the memory back, or the return to 512 below would have to allocate.
    engine->prepareMixerBuses(0, 0);
    engine->prepareMixerBuses(2, 256);

    HeapUseCounter counter;
    engine->prepareMixerBuses(2, 512);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    // Track and send buses must have the full size again, so the absence of allocations does not
    // come from skipped work.
    EXPECT_EQ(Access::buses(*engine).trackBus(63).getNumSamples(), 512);
    EXPECT_EQ(Access::buses(*engine).sendBus(1).getNumChannels(), 2);
}

// A stop empties the buses and forgets every pending command; a restart runs only what is
// posted after it.
TEST(PadAuditionEngineDeviceLifecycle, StopEmptiesBusesAndDiscardsPendingCommands)
{
    auto engine = makeEngine();
    RecordingAudioCommandHandlers handlers;
    Access::setCommandHandlers(*engine, &handlers);
    FakeAudioIODevice device({ 48000.0, 512, 2, 0 });
    OfflineAudioDriver driver(*engine, device);

    driver.start();
    driver.renderBlock(512);
    // Posted after the last rendered block, so all three are still pending when the device stops.
    for (const auto* pad : { "pad-track-1-1", "pad-track-1-2", "pad-track-1-3" })
        ASSERT_TRUE(engine->postAudioCommand(stopPadCommand(pad)));
    driver.stop();

    EXPECT_EQ(Access::buses(*engine).channels(), 0);
    EXPECT_EQ(Access::buses(*engine).blockSize(), 0);
    EXPECT_EQ(Access::buses(*engine).groupBus(7).getNumSamples(), 0);
    EXPECT_EQ(Access::activeVoiceCount(*engine), 0u);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);

    // A block without a running device finds no buses: silent, counted, nothing run.
    driver.renderBlock(512);
    // Exactly one silent block is counted, so the block rendered before the stop was not silent.
    EXPECT_EQ(Access::diagnostics(*engine).silentBlockCount.load(), 1u);

    driver.start();
    // Several blocks are rendered so that a leftover command would have had time to show up.
    driver.renderBlocks(3, 512);
    EXPECT_TRUE(handlers.recorded.empty());

    // The ring still works after the discard, and a new pad id makes sure the recorded command is
    // not one of the three old ones.
    ASSERT_TRUE(engine->postAudioCommand(stopPadCommand("pad-track-2-1")));
    driver.renderBlock(512);
    ASSERT_EQ(handlers.recorded.size(), 1u);
    EXPECT_EQ(handlers.recorded[0].padTrackId, "pad-track-2-1");
}

} // namespace
} // namespace nolk::audio::test
