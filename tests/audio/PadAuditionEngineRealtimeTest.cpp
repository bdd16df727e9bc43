#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "sequencer/realtime/PatternPlaybackSnapshot.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace nolk::audio::test
{
namespace
{

using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::GeneratedSampleFiles;
using nolk::test::OfflineAudioDriver;
using nolk::test::TemporaryFolder;

// A looping bar with a note on a pad every sixteenth, several on the same tick, so blocks
// carry scheduled events and split their pad segments.
std::unique_ptr<sequencer::PatternPlaybackSnapshot> busyBar()
{
    auto snapshot = std::make_unique<sequencer::PatternPlaybackSnapshot>();
    sequencer::resetPlaybackSnapshot(*snapshot);
    snapshot->sourceId = 1;
    snapshot->revision = 1;
    snapshot->playLengthTicks = 384;
    snapshot->loopLengthTicks = 384;
    std::uint64_t eventId = 0;
    for (std::int64_t tick = 0; tick < 384; tick += 24)
        for (int pad = 0; pad < 3; ++pad)
        {
            sequencer::PlaybackTrigger on;
            on.tick = on.noteOnTick = tick;
            on.eventId = ++eventId;
            on.globalPadIndex = static_cast<std::uint8_t>(pad);
            auto off = on;
            off.tick = tick + 12;
            off.noteOn = false;
            sequencer::appendPlaybackTrigger(*snapshot, on);
            sequencer::appendPlaybackTrigger(*snapshot, off);
        }
    sequencer::finaliseSnapshotTriggers(*snapshot);
    return snapshot;
}

AudioCommand realtimeCommand(AudioCommandType type)
{
    AudioCommand command;
    command.type = type;
    command.padTrackId = domain::PadTrackId("pad-track-1-1");
    return command;
}

// The counters must see allocations, or the test below would pass without counting.
TEST(PadAuditionEngineRealtime, TheCountersSeeAVectorAndABuffer)
{
    HeapUseCounter counter;
    std::vector<int> grown;
    grown.resize(256);
    EXPECT_GT(counter.allocations(), 0u);
    EXPECT_EQ(grown.size(), 256u);

    // JUCE allocates past operator new; the sanitizer builds keep that allocator uncounted.
    nolk::test::MallocCounter mallocCounter;
    juce::AudioBuffer<float> buffer(2, 512);
    EXPECT_EQ(buffer.getNumSamples(), 512);
    if (nolk::test::MallocCounter::isCounting())
    {
        EXPECT_GT(mallocCounter.allocations(), 0u);
    }
}

// Blocks rendered on an audio thread while the message thread auditions pads, posts every
// kind of command, moves the transport and publishes patterns: the audio thread neither
// allocates nor frees.
TEST(PadAuditionEngineRealtime, RenderingBlocksNeverAllocatesOrFrees)
{
    TemporaryFolder folder;
    std::vector<juce::File> files;
    for (int n = 0; n < 4; ++n)
    {
        files.push_back(folder.file("sample" + juce::String(n) + ".wav"));
        ASSERT_TRUE(GeneratedSampleFiles::writeNoiseWav(files.back(), 48000.0, 2, 2400, 0.5f, n + 1));
    }

    auto engine = makeEngine();
    FakeAudioIODevice device(FakeAudioDeviceSetup { 48000.0, 256, 2, 0 });
    OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    const auto bar = busyBar();
    Access::scheduler(*engine).publishPatternSnapshot(*bar);
    ASSERT_EQ(engine->audition(sampleRequest(files[0], 2400)), PadAuditionEngine::auditionPosted);

    std::atomic<bool> messageThreadDone { false };
    std::size_t audioAllocations = 0;
    std::size_t audioDeallocations = 0;
    int blocks = 0;
    std::thread audioThread([&] {
        HeapUseCounter counter;
        // Keeps rendering for a while after the message thread is done, so the final
        // play below is heard however the two threads happened to be scheduled.
        int blocksAfterMessageThread = 0;
        while (blocksAfterMessageThread < 50 || blocks < 400)
        {
            const bool messageThreadFinished = messageThreadDone.load();
            driver.renderBlock(blocks % 3 == 0 ? 256 : 100);
            ++blocks;
            if (messageThreadFinished)
                ++blocksAfterMessageThread;
        }
        audioAllocations = counter.allocations();
        audioDeallocations = counter.deallocations();
    });

    const AudioCommandType codes[] = { AudioCommandType::stopPad, AudioCommandType::stopPadTrigger,
                                       AudioCommandType::updateLoopSettings,
                                       AudioCommandType::updateCharacterEngineState,
                                       AudioCommandType::updateVelocityGain, AudioCommandType::instrumentTrackNoteOn,
                                       AudioCommandType::instrumentTrackNoteOff, AudioCommandType::stopInstrumentTrack,
                                       AudioCommandType::releaseAllSequencerVoices,
                                       static_cast<AudioCommandType>(200) };
    auto& transport = Access::transport(*engine);
    for (int round = 0; round < 300; ++round)
    {
        const auto padId = "pad-track-" + std::to_string(1 + round % 8) + "-" + std::to_string(1 + round % 16);
        engine->audition(sampleRequest(files[static_cast<std::size_t>(round % 4)], 2400, padId));
        engine->postAudioCommand(realtimeCommand(codes[round % 10]));
        if (round % 50 == 10)
            transport.play();
        if (round % 50 == 30)
            transport.seekToTick(round);
        if (round % 100 == 99)
        {
            transport.stop();
            engine->killAllAudioNow();
            Access::scheduler(*engine).publishPatternSnapshot(*bar);
        }
    }
    transport.playFromTick(0); // whatever the timing, the last block plays the bar's first events
    messageThreadDone.store(true);
    audioThread.join();

    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_EQ(audioDeallocations, 0u);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
    EXPECT_GT(Access::diagnostics(*engine).maxScheduledEventsSeen.load(), 0);

    // A panic into a full ring, taken by the next block, on this thread.
    for (std::size_t n = 0; n < PadAuditionEngine::commandRingCapacity; ++n)
        ASSERT_TRUE(engine->postAudioCommand(realtimeCommand(AudioCommandType::stopPad)));
    engine->killAllAudioNow();
    ASSERT_TRUE(Access::killAllPending(*engine));
    HeapUseCounter counter;
    driver.renderBlocks(3, 256);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    EXPECT_FALSE(Access::killAllPending(*engine));
}

} // namespace
} // namespace nolk::audio::test
