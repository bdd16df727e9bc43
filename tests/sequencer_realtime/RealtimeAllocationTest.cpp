/*
 * Runs the transport and the scheduler together for 2000 blocks and requires that the heap is not
 * touched. All buffers and the published snapshot are set up before counting starts. Each block
 * then takes the transport's block info, schedules from it and publishes and reads the UI state.
 */
#include "PlaybackSnapshotTestHelpers.h"

#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "sequencer/realtime/SequencerTransport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// The audio thread's share of the sequencer, block after block, over a full snapshot that
// overflows the event buffer: no heap allocation at all.
TEST(RealtimeAllocationTest, AudioThreadBlocksNeverAllocate)
{
    {
        // The counter must see an allocation, or the test below would pass without counting.
        nolk::test::AllocationCounter probe;
        // The volatile pointer keeps the compiler from removing the unused new and delete pair,
        // which it is otherwise allowed to do.
        auto* volatile allocated = new int(7);
        delete allocated;
        ASSERT_GE(probe.allocations(), 1u);
    }

    auto snapshot = makeSnapshot(384 * 2);
    snapshot->humanizePercent = 60;
    snapshot->humanizeWindowTicks = 4;
    for (int pad = 0; pad < PatternPlaybackSnapshot::padCount; ++pad)
        snapshot->padLatencyMs[static_cast<std::size_t>(pad)] = static_cast<std::uint8_t>(pad % 40);
    // Set by hand to match the loop above, where pad % 40 is at most 39.
    snapshot->maxPadLatencyMs = 39;
    // Start ticks step by 3 and wrap at 768, so note 256 is back at tick 0 and notes pile up on
    // the same ticks. Every third note gets a probability of 50.
    for (int n = 0; n < PatternPlaybackSnapshot::noteCapacity; ++n)
        addNote(*snapshot, { static_cast<std::uint64_t>(n + 1), n % 128, (n * 3) % (384 * 2), 12, n % 3 == 0 ? 50 : 0 });
    finaliseSnapshotTriggers(*snapshot);

    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    scheduler->publishPatternSnapshot(*snapshot);
    auto transport = std::make_unique<SequencerTransport>();
    transport->prepare(48000.0);
    transport->setTempoBpm(320.0);
    transport->play();
    auto events = std::make_unique<std::array<ScheduledPadEvent, SequencerPlaybackScheduler::maximumEventsPerBlock>>();

    nolk::test::AllocationCounter counter;
    int scheduled = 0;
    for (int block = 0; block < 2000; ++block)
    {
        // A seek halfway through puts the jump in position under the same count.
        if (block == 1000)
            transport->seekToTick(100);
        // Every seventh block is 4096 samples, sixteen times the others, and so covers far more
        // ticks.
        const auto info = transport->processBlock(block % 7 == 0 ? 4096 : 256);
        scheduled += scheduler->processBlock(info, events->data(), static_cast<int>(events->size())).count;
        transport->publishUiSnapshot(info, block * 0.01, 0.08);
        (void) transport->getUiSnapshot();
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    // These two keep the zero counts meaningful: events were really scheduled, and the overflow
    // path was really taken.
    EXPECT_GT(scheduled, 0);
    EXPECT_GT(scheduler->getOverflowCount(), 0u);
}

} // namespace
