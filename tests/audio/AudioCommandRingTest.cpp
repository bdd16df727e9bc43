#include "audio/engine/AudioCommandRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nolk::audio
{
namespace
{

// A command whose copy is not a single word, so a torn copy would show in the text.
struct TestCommand
{
    int producer { -1 };
    std::uint64_t sequence { 0 };
    std::string text;
};

TestCommand commandFor(int producer, std::uint64_t sequence)
{
    return { producer, sequence, "producer " + std::to_string(producer) + " command " + std::to_string(sequence) };
}

TEST(AudioCommandRing, HoldsCapacityCommandsAndRefusesMore)
{
    AudioCommandRing<TestCommand, 4> ring;
    for (std::uint64_t n = 0; n < 4; ++n)
        EXPECT_TRUE(ring.post(commandFor(0, n)));
    EXPECT_FALSE(ring.post(commandFor(0, 4)));
    EXPECT_EQ(ring.pendingCount(), 4u);

    std::vector<std::uint64_t> seen;
    EXPECT_EQ(ring.drain([&](const TestCommand& command) {
        seen.push_back(command.sequence);
        return seen.size() < 2;
    }),
              1u);
    EXPECT_EQ(seen, (std::vector<std::uint64_t> { 0, 1 }));
    EXPECT_EQ(ring.consumedCount(), 1u);

    // One slot is free again; the wrapped slot keeps the order.
    EXPECT_TRUE(ring.post(commandFor(0, 4)));
    EXPECT_FALSE(ring.post(commandFor(0, 5)));
    seen.clear();
    ring.drain([&](const TestCommand& command) {
        seen.push_back(command.sequence);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::uint64_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(ring.pendingCount(), 0u);
}

TEST(AudioCommandRing, DiscardDropsEverythingPostedSoFar)
{
    AudioCommandRing<TestCommand, 8> ring;
    ring.post(commandFor(0, 0));
    ring.post(commandFor(0, 1));
    ring.discardPending();
    ring.post(commandFor(0, 2));

    std::vector<std::uint64_t> seen;
    ring.drain([&](const TestCommand& command) {
        seen.push_back(command.sequence);
        return true;
    });
    EXPECT_EQ(seen, std::vector<std::uint64_t> { 2 });
}

// Several producers post at once while one consumer drains: every command arrives exactly
// once, whole, and in each producer's order. Run under the thread sanitizer too.
// A command that counts how many of its kind live, and can be told to fail its copy.
struct CountedCommand
{
    static inline int alive = 0;
    static inline bool failCopies = false;

    std::uint64_t sequence { 0 };

    explicit CountedCommand(std::uint64_t n) : sequence(n) { ++alive; }
    CountedCommand(const CountedCommand& other) : sequence(other.sequence)
    {
        if (failCopies)
            throw std::runtime_error("copy failed");
        ++alive;
    }
    CountedCommand& operator=(const CountedCommand&) = default;
    ~CountedCommand() { --alive; }
};

// Slots are built by the first command into each and only assigned after that; a copy that
// fails leaves its slot unbuilt and nothing posted; the ring ends what it built, and only that.
TEST(AudioCommandRing, BuildsEachSlotOnFirstUseAndEndsOnlyThoseBuilt)
{
    CountedCommand::alive = 0;
    {
        AudioCommandRing<CountedCommand, 4> ring;
        EXPECT_EQ(CountedCommand::alive, 0) << "no slot is built up front";

        CountedCommand::failCopies = true;
        EXPECT_THROW(ring.post(CountedCommand(0)), std::runtime_error);
        CountedCommand::failCopies = false;
        EXPECT_EQ(ring.postedCount(), 0u);
        EXPECT_EQ(CountedCommand::alive, 0);

        for (std::uint64_t n = 1; n <= 3; ++n)
            ASSERT_TRUE(ring.post(CountedCommand(n)));
        EXPECT_EQ(CountedCommand::alive, 3);
        std::vector<std::uint64_t> seen;
        ring.drain([&](const CountedCommand& command) {
            seen.push_back(command.sequence);
            return true;
        });
        for (std::uint64_t n = 4; n <= 6; ++n)
            ASSERT_TRUE(ring.post(CountedCommand(n))) << "the second pass reuses built slots";
        EXPECT_EQ(CountedCommand::alive, 4);
        ring.drain([&](const CountedCommand& command) {
            seen.push_back(command.sequence);
            return true;
        });
        EXPECT_EQ(seen, (std::vector<std::uint64_t> { 1, 2, 3, 4, 5, 6 }));
    }
    EXPECT_EQ(CountedCommand::alive, 0);
}

TEST(AudioCommandRing, SeveralProducersLoseNothing)
{
    constexpr int producerCount = 4;
    constexpr std::uint64_t commandsPerProducer = 20000;
    AudioCommandRing<TestCommand, 64> ring;

    std::atomic<bool> producersDone { false };
    std::vector<std::uint64_t> nextExpected(producerCount, 0);
    std::uint64_t received = 0;
    int faults = 0;

    std::thread consumer([&] {
        const auto consume = [&](const TestCommand& command) {
            const bool known = command.producer >= 0 && command.producer < producerCount;
            if (! known || command.sequence != nextExpected[static_cast<std::size_t>(command.producer)]
                || command.text != commandFor(command.producer, command.sequence).text)
                ++faults;
            if (known)
                nextExpected[static_cast<std::size_t>(command.producer)] = command.sequence + 1;
            ++received;
            return true;
        };
        while (! producersDone.load(std::memory_order_acquire))
            if (ring.drain(consume) == 0)
                std::this_thread::yield();
        ring.drain(consume);
    });

    std::vector<std::thread> producers;
    for (int producer = 0; producer < producerCount; ++producer)
        producers.emplace_back([&ring, producer] {
            for (std::uint64_t sequence = 0; sequence < commandsPerProducer; ++sequence)
            {
                const auto command = commandFor(producer, sequence);
                while (! ring.post(command))
                    std::this_thread::yield();
            }
        });
    for (auto& producer : producers)
        producer.join();
    producersDone.store(true, std::memory_order_release);
    consumer.join();

    EXPECT_EQ(faults, 0);
    EXPECT_EQ(received, producerCount * commandsPerProducer);
    for (const auto next : nextExpected)
        EXPECT_EQ(next, commandsPerProducer);
    EXPECT_EQ(ring.pendingCount(), 0u);
}

} // namespace
} // namespace nolk::audio
