// Stress tests of the state the audio thread shares with other threads. CI runs this binary
// under ThreadSanitizer; the checks below also catch inconsistent values without it.
#include "PlaybackSnapshotTestHelpers.h"

#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "sequencer/realtime/SequencerTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// Requests carry ticks that say which kind of request they were posted with, so a block that
// applied one command with another request's tick shows it.
constexpr std::int64_t playFromTickMark = 2;
constexpr std::int64_t seekMark = 6;
constexpr std::int64_t markPeriod = 16;

void postRequest(SequencerTransport& transport, int i)
{
    const std::int64_t base = markPeriod * i;
    switch (i % 5)
    {
        case 0: transport.playFromTick(base + playFromTickMark); break;
        case 1: transport.seekToTick(base + seekMark); break;
        case 2: transport.pause(); break;
        case 3: transport.stop(); break;
        default: transport.play(); break;
    }
}

// What the audio thread publishes to the UI after block k: every field follows from k, so a
// reader can tell a snapshot mixed from two publications.
TransportBlockInfo uiBlockFor(int k)
{
    TransportBlockInfo block;
    block.playing = k % 3 != 0;
    block.endTickExact = 0.25 * k;
    block.bpm = 30.0 + k % 200;
    block.generation = static_cast<std::uint64_t>(k) * 7;
    return block;
}

bool isConsistentUiRead(const TransportUiSnapshot& snapshot)
{
    const int k = static_cast<int>(snapshot.timestampSeconds);
    const auto block = uiBlockFor(k);
    return snapshot.timestampSeconds == k && snapshot.maxExtrapolationSeconds == k + 0.5 && snapshot.playing == block.playing
        && snapshot.tickExact == block.endTickExact && snapshot.generation == block.generation
        && snapshot.ticksPerSecond == (block.playing ? block.bpm * 96.0 / 60.0 : 0.0);
}

TEST(RealtimeConcurrencyTest, EveryAppliedRequestAndEveryUiReadIsConsistent)
{
    constexpr int requests = 20000;
    auto transport = std::make_unique<SequencerTransport>();
    transport->prepare(48000.0);
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> posterStarted { false };
    std::atomic<bool> posterDone { false };
    std::atomic<bool> audioDone { false };
    std::atomic<int> validUiReads { 0 };

    // Two requests per block, posted while the audio thread runs its next one. The poster
    // waits for two more blocks to end: the one running while it posted may have taken the
    // first request already, the next one starts after the posts and so takes the rest,
    // whatever the scheduling. Every thread yields in its loop, so that on a single core
    // each wait ends within a few switches instead of a whole time slice.
    std::thread poster([&] {
        posterStarted.store(true);
        for (int i = 1; i <= requests; ++i)
        {
            postRequest(*transport, i);
            if (i % 2 == 0)
                for (const int seen = blocksDone.load(); blocksDone.load() < seen + 2;)
                    std::this_thread::yield();
            // Halfway, wait for the UI thread to have read something, so a busy machine
            // cannot let the audio thread finish before the UI thread ever runs.
            if (i == requests / 2)
                while (validUiReads.load() == 0)
                    std::this_thread::yield();
        }
        posterDone.store(true);
    });

    std::thread ui([&] {
        std::uint64_t lastSequence = 0;
        int inconsistent = 0, backwards = 0, valid = 0;
        for (; ! audioDone.load(); std::this_thread::yield())
        {
            const auto snapshot = transport->getUiSnapshot();
            if (! snapshot.valid)
                continue;
            ++valid;
            validUiReads.store(valid);
            backwards += snapshot.sequence < lastSequence ? 1 : 0;
            lastSequence = snapshot.sequence;
            inconsistent += isConsistentUiRead(snapshot) ? 0 : 1;
        }
        EXPECT_EQ(inconsistent, 0);
        EXPECT_EQ(backwards, 0);
        EXPECT_GT(valid, 0);
    });

    while (! posterStarted.load())
        std::this_thread::yield();

    int mismatched = 0, repeated = 0, appliedWithTick = 0;
    double previousEnd = 0.0;
    bool previousPlaying = false;
    std::uint64_t previousGeneration = 0;
    std::int64_t lastAppliedTick = 0;
    for (int k = 0; ! posterDone.load(); ++k)
    {
        const auto block = transport->processBlock(64);
        transport->publishUiSnapshot(uiBlockFor(k), static_cast<double>(k), static_cast<double>(k) + 0.5);

        if (block.generation == previousGeneration)
        {
            // Nothing or Play was applied: the position continues.
            mismatched += block.startTickExact != previousEnd || (block.playing != previousPlaying && ! block.playing) ? 1 : 0;
        }
        else
        {
            const double start = block.startTickExact;
            const auto tick = static_cast<std::int64_t>(start);
            // A pause keeps the position, a stop returns to 0; neither plays.
            // A stop joined by a play in the same block plays from 0.
            const bool pauseOrStop = (! block.playing && (start == previousEnd || start == 0.0))
                                     || (block.playing && start == 0.0);
            const bool playFrom = start == std::floor(start) && tick % markPeriod == playFromTickMark && block.playing;
            // A seek keeps the playing state unless a pause, stop or play joined it in the same
            // block; play() after a waiting seek plays from its tick.
            const bool seek = start == std::floor(start) && tick % markPeriod == seekMark;
            if (! pauseOrStop && (playFrom || seek))
            {
                // Posted ticks only grow: an older or equal one was applied twice or late.
                repeated += tick <= lastAppliedTick ? 1 : 0;
                lastAppliedTick = tick;
                ++appliedWithTick;
            }
            else if (! pauseOrStop)
            {
                ++mismatched;
            }
        }
        previousEnd = block.endTickExact;
        previousPlaying = block.playing;
        previousGeneration = block.generation;
        blocksDone.store(k + 1);
        std::this_thread::yield();
    }
    audioDone.store(true);
    poster.join();
    ui.join();

    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_GT(appliedWithTick, requests / 20);
}

// The message thread publishes new snapshots while the audio thread schedules: every block
// reads one snapshot, whole, never an older one after a newer one.
TEST(RealtimeConcurrencyTest, EveryBlockSchedulesFromOneWholeSnapshot)
{
    constexpr std::uint64_t publications = 300;
    constexpr std::uint64_t idsPerRevision = 100000;
    constexpr int notes = 64;
    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    std::atomic<bool> writerDone { false };

    std::thread writer([&] {
        auto snapshot = makeSnapshot();
        for (int n = 0; n < notes; ++n)
            addNote(*snapshot, { 1, n % 128, n * 6, 3 });
        finaliseSnapshotTriggers(*snapshot);
        for (std::uint64_t revision = 1; revision <= publications; ++revision)
        {
            snapshot->revision = revision;
            for (int i = 0; i < snapshot->triggerCount; ++i)
                snapshot->triggers[static_cast<std::size_t>(i)].eventId = revision * idsPerRevision + static_cast<std::uint64_t>(i / 2);
            scheduler->publishPatternSnapshot(*snapshot);
        }
        writerDone.store(true);
    });

    std::vector<ScheduledPadEvent> events(SequencerPlaybackScheduler::maximumEventsPerBlock);
    int foreign = 0, backwards = 0, blocks = 0;
    std::uint64_t lastRevision = 0;
    for (bool finished = false; ! finished; ++blocks)
    {
        finished = writerDone.load();
        TransportBlockInfo block;
        block.playing = true;
        block.startTickExact = 24.0 * blocks;
        block.endTickExact = 24.0 * blocks + 384.0;
        block.ticksPerSample = 0.5;
        block.bpm = 120.0;
        block.numSamples = 768;
        const auto result = scheduler->processBlock(block, events.data(), static_cast<int>(events.size()));
        if (result.revision == 0)
            continue;
        backwards += result.revision < lastRevision ? 1 : 0;
        lastRevision = result.revision;
        for (int i = 0; i < result.count; ++i)
            foreign += events[static_cast<std::size_t>(i)].eventId / idsPerRevision != result.revision ? 1 : 0;
        EXPECT_EQ(result.count, 2 * notes);
    }
    writer.join();

    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(lastRevision, publications);
}

} // namespace
