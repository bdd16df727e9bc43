// The hand-over point between the controller that knows the device and engine
// state and whoever reads it.
#include "runtime/PerformanceStatusProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using nolk::runtime::PerformanceStatusProvider;
using nolk::runtime::PerformanceStatusSnapshot;

// Covers the three states of the hand-over: no producer yet, a producer set, and the producer
// taken away again, which brings back the default snapshot.
TEST(PerformanceStatusProviderTest, WithoutAProducerTheStatusIsEmpty)
{
    PerformanceStatusProvider provider;
    const auto status = provider.currentStatus();
    EXPECT_TRUE(status.deviceState.isEmpty() && status.deviceName.isEmpty() && status.deviceError.isEmpty());
    EXPECT_FALSE(status.deviceOpen);
    EXPECT_EQ(status.sampleRate, 0.0);
    EXPECT_EQ(status.bufferSize, 0);
    EXPECT_EQ(status.engineHealth, nolk::audio::AudioEngineHealthSnapshot {});

    provider.setCurrentStatusProvider([] {
        PerformanceStatusSnapshot snapshot;
        snapshot.deviceName = "system";
        return snapshot;
    });
    EXPECT_EQ(provider.currentStatus().deviceName, "system");

    provider.setCurrentStatusProvider({});
    EXPECT_TRUE(provider.currentStatus().deviceName.isEmpty()) << "an empty function removes the producer";
}

TEST(PerformanceStatusProviderTest, TheProducerRunsOutsideTheLock)
{
    PerformanceStatusProvider provider;
    // A producer that replaces itself would deadlock if it were called under the lock.
    provider.setCurrentStatusProvider([&provider] {
        provider.setCurrentStatusProvider([] {
            PerformanceStatusSnapshot snapshot;
            snapshot.bufferSize = 2;
            return snapshot;
        });
        PerformanceStatusSnapshot snapshot;
        snapshot.bufferSize = 1;
        return snapshot;
    });
    // The first read returns 1 from the producer it started with, although that one has already
    // installed its replacement while running. The provider therefore has to keep the running
    // function alive until it returns. The second read meets the replacement and gets 2.
    EXPECT_EQ(provider.currentStatus().bufferSize, 1);
    EXPECT_EQ(provider.currentStatus().bufferSize, 2);
}

TEST(PerformanceStatusProviderTest, ReadersOnOtherThreadsWhileTheProducerChanges)
{
    PerformanceStatusProvider provider;
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread reader([&] {
        while (!stop.load())
        {
            const auto status = provider.currentStatus();
            // A producer writes its round number to both fields, so unequal values would mean a
            // snapshot mixed from two rounds. Zero is what a read sees before the first producer
            // is set.
            EXPECT_TRUE(status.bufferSize == 0 || status.bufferSize == status.outputLatencySamples);
            reads.fetch_add(1);
        }
    });
    // Runs until both conditions are met: 2000 replacements and 100 reads. Without the second, the
    // loop could end before the reader thread had started, and nothing would have overlapped.
    for (int round = 1; round <= 2000 || reads.load() < 100; ++round)
        provider.setCurrentStatusProvider([round] {
            PerformanceStatusSnapshot snapshot;
            snapshot.bufferSize = round;
            snapshot.outputLatencySamples = round;
            return snapshot;
        });
    // Must come before the join, as the reader loops until it sees the flag.
    stop = true;
    reader.join();
}

} // namespace
