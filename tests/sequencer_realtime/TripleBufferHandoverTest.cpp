#include "sequencer/realtime/TripleBufferHandover.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

using namespace nolk::sequencer;

namespace
{
// Large enough that a copy is many stores, so a torn read would show as mixed stamps.
struct StampedValue
{
    std::array<std::uint64_t, 512> stamps {};

    void stamp(std::uint64_t value) { stamps.fill(value); }
};

using Handover = TripleBufferHandover<StampedValue>;

StampedValue stamped(std::uint64_t value)
{
    StampedValue result;
    result.stamp(value);
    return result;
}

TEST(TripleBufferHandoverTest, ReaderGetsTheLatestPublicationUntilCleared)
{
    auto handover = std::make_unique<Handover>();
    EXPECT_FALSE(handover->read());
    EXPECT_EQ(handover->publishedSlot(), Handover::noSlot);

    handover->publish(stamped(1));
    handover->publish(stamped(2));
    {
        const auto access = handover->read();
        ASSERT_TRUE(access);
        EXPECT_EQ(access->stamps.front(), 2u);
        EXPECT_EQ(handover->readingSlot(), handover->publishedSlot());
    }
    EXPECT_EQ(handover->readingSlot(), Handover::noSlot);

    // Reading does not consume: the next block reads the same value again.
    EXPECT_EQ(handover->read()->stamps.front(), 2u);

    handover->clear();
    EXPECT_FALSE(handover->read());

    // Filling in place, then publishing the chosen slot.
    const int slot = handover->chooseWritableSlot();
    handover->slot(slot).stamp(3);
    handover->publishSlot(slot);
    EXPECT_EQ(handover->read()->stamps.back(), 3u);

    handover->publishSlot(7); // not a slot: ignored
    EXPECT_EQ(handover->publishedSlot(), slot);

    handover->reset();
    EXPECT_FALSE(handover->read());
    EXPECT_EQ(handover->readingSlot(), Handover::noSlot);
}

// The race the handover closes: the writer publishes again and again while the reader holds a
// slot. No publication may land in the held slot, and the value read stays intact.
TEST(TripleBufferHandoverTest, PublishingNeverWritesTheSlotBeingRead)
{
    auto handover = std::make_unique<Handover>();
    handover->publish(stamped(1));

    const auto access = handover->read();
    ASSERT_TRUE(access);
    const int held = handover->readingSlot();
    for (std::uint64_t value = 2; value < 12; ++value)
    {
        const int chosen = handover->chooseWritableSlot();
        EXPECT_NE(chosen, held);
        EXPECT_NE(chosen, handover->publishedSlot());
        handover->publish(stamped(value));
        EXPECT_EQ(access->stamps.front(), 1u);
        EXPECT_EQ(access->stamps.back(), 1u);
    }
}

// Run under ThreadSanitizer in CI: a writer publishes stamped values back to back while the
// reader reads as fast as it can. Every value read must carry one stamp throughout, and the
// stamps read never go back in time.
TEST(TripleBufferHandoverTest, ConcurrentReaderNeverSeesATornOrOlderValue)
{
    constexpr std::uint64_t publications = 20000;
    auto handover = std::make_unique<Handover>();
    std::atomic<bool> writerDone { false };

    std::thread writer([&] {
        auto value = std::make_unique<StampedValue>();
        for (std::uint64_t stamp = 1; stamp <= publications; ++stamp)
        {
            value->stamp(stamp);
            handover->publish(*value);
        }
        writerDone.store(true);
    });

    std::uint64_t lastStamp = 0;
    std::uint64_t reads = 0;
    std::uint64_t tornReads = 0;
    std::uint64_t backwardReads = 0;
    for (;;)
    {
        const bool finished = writerDone.load();
        if (const auto access = handover->read())
        {
            ++reads;
            const auto first = access->stamps.front();
            for (const auto stamp : access->stamps)
                if (stamp != first)
                {
                    ++tornReads;
                    break;
                }
            if (first < lastStamp)
                ++backwardReads;
            lastStamp = first;
        }
        if (finished)
            break;
    }
    writer.join();

    EXPECT_EQ(tornReads, 0u);
    EXPECT_EQ(backwardReads, 0u);
    EXPECT_EQ(lastStamp, publications); // the read after the writer finished sees the last value
    EXPECT_GT(reads, 1u);
}

} // namespace
