#pragma once

#include "tests/support/OfflineAudioDriver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace nolk::test
{

// Spins until the condition holds, yielding to the other threads. The limit measures
// nothing: it only ends a test that would otherwise hang, far beyond what a loaded machine
// needs.
template <typename Condition>
bool yieldUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(120))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A device calling back on a thread of its own, unpaced: block after block through an offline
// driver, each followed by the optional check, until stopped or destroyed. Tests that race
// another thread against the callback wait for blocks, never for time.
class DeviceThread
{
public:
    DeviceThread(OfflineAudioDriver& driver, int blockSize, std::function<void()> afterEachBlock = {})
        : thread([this, &driver, blockSize, check = std::move(afterEachBlock)] {
              while (running.load())
              {
                  driver.renderBlock(blockSize);
                  if (check)
                      check();
                  blocksRendered.fetch_add(1);
                  std::this_thread::yield();
              }
          })
    {
    }
    ~DeviceThread() { stop(); }

    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // Waits until count more blocks have ended; false only when the limit ran out.
    bool waitForBlocks(std::uint64_t count) const
    {
        const auto target = blocksRendered.load() + count;
        return yieldUntil([&] { return blocksRendered.load() >= target; });
    }

    void stop()
    {
        running.store(false);
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> running { true };
    std::atomic<std::uint64_t> blocksRendered { 0 };
    std::thread thread;
};

} // namespace nolk::test
