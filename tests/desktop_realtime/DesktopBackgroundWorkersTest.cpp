// Quitting never waits for the network and waits for a render only so long: the workers are
// cancelled, let go, and what they hand back later does nothing.
#include "desktop/controller/DesktopBackgroundWorkers.h"

#include "tests/support/MessageLoop.h"
#include "tests/support/TestGate.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace
{
using namespace std::chrono_literals;
using nolk::desktop::DesktopBackgroundWorkers;
using nolk::desktop::DesktopWorkerToken;
using Slot = DesktopBackgroundWorkers::Slot;

using nolk::test::Gate;

// What a stuck job shares with the test: never the workers object itself.
struct StuckJob
{
    // Shared ownership keeps the gate and the flags alive for a job that is still running after
    // the workers, or even the test body, have gone.
    std::shared_ptr<Gate> networkCall = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<bool>> sawCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> completionRan = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    // Copies the shared pointers into the job instead of capturing this, so the job doesn't depend
    // on the struct's lifetime. It can be called more than once, and all jobs made from one struct
    // share its gate and flags.
    DesktopBackgroundWorkers::Job job() const
    {
        return [networkCall = networkCall, sawCancel = sawCancel, completionRan = completionRan,
                ended = ended](const DesktopWorkerToken& token) {
            networkCall->wait();
            // Read only after the gate opens, so it shows whether a cancel arrived while the job
            // was blocked.
            sawCancel->store(token.isCancelled());
            // Posted before the ended flag is set. A test that sees the flag and then dispatches
            // the pending messages has thus given the completion its chance to run.
            token.postCompletion([completionRan] { completionRan->store(true); });
            ended->store(true);
        };
    }
};

class DesktopBackgroundWorkersTest : public ::testing::Test
{
protected:
    // Set up before each test body and torn down after it, so JUCE's message handling outlasts the
    // workers declared in the test.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F(DesktopBackgroundWorkersTest, ACompletionArrivesWhileTheOwnerLives)
{
    DesktopBackgroundWorkers workers;
    StuckJob stuck;
    ASSERT_TRUE(workers.start(Slot::stemSeparation, stuck.job()));
    EXPECT_TRUE(workers.isRunning(Slot::stemSeparation));
    // The first job is still held at the closed gate, so the slot is certain to be occupied.
    EXPECT_FALSE(workers.start(Slot::stemSeparation, stuck.job())) << "one job per slot";

    stuck.networkCall->open();
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return stuck.completionRan->load(); }, 60s));
    EXPECT_FALSE(stuck.sawCancel->load());
    // The completion may run before the job itself has returned, so the slot is polled until it is
    // free instead of being checked at once.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !workers.isRunning(Slot::stemSeparation); }, 60s));
}

TEST_F(DesktopBackgroundWorkersTest, QuittingLetsStuckNetworkCallsGoAndTheirLateCompletionsDoNothing)
{
    StuckJob stem, remoteDelete;
    {
        DesktopBackgroundWorkers workers;
        ASSERT_TRUE(workers.start(Slot::stemSeparation, stem.job()));
        ASSERT_TRUE(workers.start(Slot::remoteDelete, remoteDelete.job()));
        // Destruction returns although both calls still hang: it joins neither.
    }
    // The gates are opened only further down, so a destructor that joined either job would hang
    // and never reach this line.
    EXPECT_FALSE(stem.ended->load());
    EXPECT_FALSE(remoteDelete.ended->load());

    stem.networkCall->open();
    remoteDelete.networkCall->open();
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return stem.ended->load() && remoteDelete.ended->load(); }, 60s));
    // Dispatches whatever the ended jobs posted; without this, a completion still waiting in the
    // queue would look like one that was suppressed.
    ASSERT_TRUE(nolk::test::dispatchPendingMessages());
    EXPECT_TRUE(stem.sawCancel->load());
    EXPECT_FALSE(stem.completionRan->load());
    EXPECT_FALSE(remoteDelete.completionRan->load());
}

TEST_F(DesktopBackgroundWorkersTest, QuittingWaitsForARenderOnlyUpToItsLimit)
{
    StuckJob render;
    {
        // With the gate closed the render cannot finish, so the destructor has to run into this
        // short limit.
        DesktopBackgroundWorkers workers(10ms);
        ASSERT_TRUE(workers.start(Slot::renderExport, render.job()));
    }
    EXPECT_FALSE(render.ended->load()) << "the destructor gave up on the stuck render";

    render.networkCall->open();
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return render.ended->load(); }, 60s));
    ASSERT_TRUE(nolk::test::dispatchPendingMessages());
    EXPECT_TRUE(render.sawCancel->load());
    EXPECT_FALSE(render.completionRan->load());
}

TEST_F(DesktopBackgroundWorkersTest, ARenderThatStopsWhenCancelledIsWaitedFor)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<Gate>();
    {
        // A generous limit: the render stops as soon as it sees the cancel.
        DesktopBackgroundWorkers workers(60s);
        ASSERT_TRUE(workers.start(Slot::renderExport, [ended, started](const DesktopWorkerToken& token) {
            started->open();
            while (!token.isCancelled())
                std::this_thread::yield();
            ended->store(true);
        }));
        // Makes sure the job is running before the destructor cancels it; otherwise the cancel
        // could come before the job had begun.
        started->wait();
    }
    // Read straight after the scope with no further waiting, so the flag is reliably set only if
    // the destructor waited for the job.
    EXPECT_TRUE(ended->load()) << "the destructor returned only after the render had ended";
}

TEST_F(DesktopBackgroundWorkersTest, NothingStartsOnceStopped)
{
    DesktopBackgroundWorkers workers;
    // Stopping is final for this object: a later start is refused even though every slot is empty.
    workers.stopAll();
    EXPECT_FALSE(workers.start(Slot::renderExport, [](const DesktopWorkerToken&) {}));
}

} // namespace
