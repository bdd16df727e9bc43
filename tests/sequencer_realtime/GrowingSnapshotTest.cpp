/*
 * Checks that a snapshot can be given room for more triggers than it starts with, and that playing
 * such snapshots costs the audio thread no allocation. The first test drives the growth functions
 * directly. The second fills a large and a small snapshot, publishes them in turn and counts heap
 * use around the scheduler's block call only.
 */
#include "PlaybackSnapshotTestHelpers.h"

#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
TEST(GrowingSnapshotTest, GrowsOnlyUpToTheLargestCapacityAndKeepsItsTriggers)
{
    auto snapshot = makeSnapshot();
    ASSERT_EQ(snapshotTriggerCapacity(*snapshot), PatternPlaybackSnapshot::triggerCapacity);
    addNote(*snapshot, { 7, 3, 96, 24 });

    EXPECT_FALSE(growSnapshotTriggerCapacity(*snapshot, PatternPlaybackSnapshot::largestTriggerCapacity + 1));
    EXPECT_EQ(snapshotTriggerCapacity(*snapshot), PatternPlaybackSnapshot::triggerCapacity);
    // A request below the present capacity succeeds and changes nothing; growing never shrinks.
    EXPECT_TRUE(growSnapshotTriggerCapacity(*snapshot, 100)) << "already room";
    EXPECT_EQ(snapshotTriggerCapacity(*snapshot), PatternPlaybackSnapshot::triggerCapacity);

    ASSERT_TRUE(growSnapshotTriggerCapacity(*snapshot, 2 * PatternPlaybackSnapshot::triggerCapacity));
    EXPECT_EQ(snapshotTriggerCapacity(*snapshot), 2 * PatternPlaybackSnapshot::triggerCapacity);
    // Growth must carry over the triggers already stored: the note's on is at index 0 and its off
    // at 96 + 24 = 120.
    EXPECT_EQ(snapshot->triggers[0].eventId, 7u);
    EXPECT_EQ(snapshot->triggers[1].tick, 120);

    // Sets the count by hand to the first capacity, so the next append needs a slot that only the
    // growth provided.
    snapshot->triggerCount = PatternPlaybackSnapshot::triggerCapacity;
    EXPECT_TRUE(appendPlaybackTrigger(*snapshot, PlaybackTrigger {})) << "room past the first capacity";
}

// Grown and new snapshots published in turn: the copies grow the publishing slots on the
// publishing thread, and the audio thread's blocks over the largest of them never allocate.
TEST(GrowingSnapshotTest, PublishingGrownSnapshotsLeavesTheAudioThreadWithoutAllocation)
{
    constexpr std::int64_t length = 384 * 64;
    auto large = makeSnapshot(length);
    const int notes = 3 * PatternPlaybackSnapshot::noteCapacity;
    // A note takes two triggers, its on and its off, hence twice the number of notes.
    ASSERT_TRUE(growSnapshotTriggerCapacity(*large, 2 * notes));
    for (int n = 0; n < notes; ++n)
        addNote(*large, { static_cast<std::uint64_t>(n + 1), n % 128, n % length, 12 });
    finaliseSnapshotTriggers(*large);
    ASSERT_EQ(large->orderCount, 2 * notes);
    auto small = makeSnapshot();
    addNote(*small, { 1, 0, 0, 24 });
    finaliseSnapshotTriggers(*small);

    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    std::array<ScheduledPadEvent, SequencerPlaybackScheduler::maximumEventsPerBlock> events {};
    TransportBlockInfo block;
    block.playing = true;
    // 480 samples at 0.05 ticks each cover 24 ticks, the same span as the block's start and end
    // ticks below.
    block.ticksPerSample = 0.05;
    block.bpm = 120.0;
    block.numSamples = 480;

    nolk::test::AllocationCounter counter;
    std::size_t audioAllocations = 0;
    int lastNoteOns = 0;
    for (int round = 0; round < 6; ++round)
    {
        // Publishing may allocate, so it comes before the counter is reset; only processBlock is
        // measured.
        scheduler->publishPatternSnapshot(round % 2 == 0 ? *large : *small);

        counter.reset();
        block.startTickExact = static_cast<double>(length - 48);
        block.endTickExact = static_cast<double>(length - 24);
        const auto result = scheduler->processBlock(block, events.data(), static_cast<int>(events.size()));
        // Frees count as well, since releasing memory on the audio thread can block just as
        // allocating can.
        audioAllocations += counter.allocations() + counter.deallocations();
        if (round % 2 == 0)
            lastNoteOns = result.count;
    }
    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_GT(lastNoteOns, 0) << "the end of the grown snapshot plays";
}
} // namespace
