// An offline run prepares, plays and ends its plug-ins on a worker, and the message thread may be
// waiting for that worker meanwhile (the agent server's stop waits for its render jobs to end
// between two blocks). Ending the run must not wait for the message thread then.
#include "tests/desktop/HostedPluginFixture.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nolk::test
{
namespace
{

class OfflinePluginHostWorkerEndTest : public HostedPluginTest
{
protected:
    // The message thread's wait for a worker that serves none of its queue, as a stop's join.
    bool waitWithoutDispatchFor(const std::atomic<bool>& ended)
    {
        std::unique_lock lock(endedLock);
        // Only a guard against the hang this looks for: generous, never a judge of speed.
        return endedChanged.wait_for(lock, std::chrono::seconds(30), [&] { return ended.load(); });
    }

    void announceEnd(std::atomic<bool>& ended)
    {
        const std::lock_guard lock(endedLock);
        ended = true;
        endedChanged.notify_all();
    }

    std::mutex endedLock;
    std::condition_variable endedChanged;
};

TEST_F(OfflinePluginHostWorkerEndTest, RunEndsOnItsWorkerWhileTheMessageThreadWaitsForIt)
{
    struct Case
    {
        const char* name;
        bool releasesFirst; // the renderer's own release at the end of its blocks, then the host goes
    };
    for (const auto& run : { Case { "host destroyed", false }, Case { "released, then destroyed", true } })
    {
        SCOPED_TRACE(run.name);
        log.clear();
        auto offline = host.createOfflineRenderHost();
        ASSERT_NE(offline, nullptr);
        std::atomic<bool> played { false };
        std::atomic<bool> mayEnd { false };
        std::atomic<bool> ended { false };
        std::atomic<float> printedLevel { 0.0f };
        std::thread worker([&] {
            if (offline->prepareExternalPluginInsert(-1, 0, "fx-a", gainState, 0, 48000.0, 512, 2))
            {
                auto printed = filled(2, 512, 0.5f);
                if (offline->processExternalPluginInsert(-1, 0, "fx-a", printed))
                    printedLevel = printed.getSample(0, 511);
            }
            played = true;
            while (! mayEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (run.releasesFirst)
                offline->releaseExternalPluginInserts();
            offline.reset();
            announceEnd(ended);
        });

        // Preparing a plug-in takes the message thread's lock, so it runs while the loop does.
        ASSERT_TRUE(dispatchMessagesUntil([&] { return played.load(); }, std::chrono::seconds(60)));
        EXPECT_EQ(printedLevel.load(), 0.25f);
        mayEnd = true;
        const bool endedWhileWaited = waitWithoutDispatchFor(ended);
        if (! endedWhileWaited) // the worker hangs on the message thread: serve it so the test can end
            dispatchMessagesUntil([&] { return ended.load(); }, std::chrono::seconds(60));
        worker.join();
        EXPECT_TRUE(endedWhileWaited) << "the worker waited for the message thread that waited for it";
        // The live host's message thread destroys what the run left at its next tick.
        const auto finished = [&] {
            return log.linesStartingWith("Nolk Studio VST runtime: release finish offline-run");
        };
        EXPECT_TRUE(dispatchMessagesUntil([&] { return ! finished().empty(); }, std::chrono::seconds(60)));
        EXPECT_EQ(finished(), std::vector<juce::String> {
                                  "Nolk Studio VST runtime: release finish offline-run plugins=1 thread=message" });
    }
}

} // namespace
} // namespace nolk::test
