// The worker pool runs queued jobs, runs again the ones that ask for it, drops queued jobs on
// request and, when it goes, waits for a running job however long it takes instead of killing
// its thread (the framework's pool kills after half a second).
#include "platform/JoiningThreadPool.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using nolk::platform::JoiningThreadPool;
using nolk::test::Gate;

struct JobRecord
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> sawExitRequest { false };
    std::atomic<bool> finishedItsWork { false };
    std::atomic<bool> deleted { false };
    std::atomic<bool> knewItself { false };
    Gate started;
};

// Runs `timesToRun` times; when `gate` is given, each run waits for it without looking at
// shouldExit, as a job in the middle of a long write would.
class RecordedJob final : public juce::ThreadPoolJob
{
public:
    RecordedJob(JobRecord& recordToFill, int timesToRun, Gate* gateToAwait = nullptr)
        : juce::ThreadPoolJob("recorded"), record(recordToFill), times(timesToRun), gate(gateToAwait)
    {
    }
    ~RecordedJob() override { record.deleted = true; }

    JobStatus runJob() override
    {
        record.knewItself = JoiningThreadPool::currentJob() == this;
        record.started.open();
        if (gate != nullptr)
            gate->wait();
        record.sawExitRequest = record.sawExitRequest || shouldExit();
        record.finishedItsWork = ++record.runs >= times;
        return record.finishedItsWork ? jobHasFinished : jobNeedsRunningAgain;
    }

private:
    JobRecord& record;
    int times;
    Gate* gate;
};

TEST(JoiningThreadPoolTest, RunsQueuedJobsInOrderAndAgainWhileTheyAsk)
{
    JobRecord again;
    std::vector<int> order;
    Gate allDone;
    {
        JoiningThreadPool pool(1);
        pool.addJob(new RecordedJob(again, 3), true);
        pool.addJob([&] { order.push_back(1); });
        pool.addJob([&] {
            order.push_back(2);
            allDone.open();
        });
        allDone.wait();
        // The job asking to run again is queued behind the other two: removing the queue now
        // would drop it, so wait for its last run.
        for (int i = 0; i < 20000 && !again.deleted; ++i)
            juce::Thread::sleep(1);
    }
    EXPECT_EQ(again.runs, 3);
    EXPECT_TRUE(again.deleted);
    EXPECT_TRUE(again.knewItself) << "a job finds itself as the thread's current job";
    EXPECT_EQ(JoiningThreadPool::currentJob(), nullptr);
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST(JoiningThreadPoolTest, GoingAwayWaitsForARunningJobInsteadOfKillingItsThread)
{
    JobRecord record;
    Gate gate;
    auto pool = std::make_unique<JoiningThreadPool>(2);
    pool->addJob(new RecordedJob(record, 1, &gate), true);
    record.started.wait();

    std::atomic<bool> gone { false };
    std::thread destroyer([&] {
        pool.reset();
        gone = true;
    });
    // Twice what the framework's pool allows before it kills: still waiting, the job intact.
    juce::Thread::sleep(1000);
    EXPECT_FALSE(gone);
    gate.open();
    destroyer.join();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(record.finishedItsWork);
    EXPECT_TRUE(record.sawExitRequest) << "the running job was not asked to exit";
    EXPECT_TRUE(record.deleted);
}

TEST(JoiningThreadPoolTest, RemovingAllJobsDropsTheQueuedOnesAndNeverRunsTheRemovedOneAgain)
{
    JobRecord running, queuedFirst, queuedSecond;
    Gate gate;
    JoiningThreadPool pool(1);
    pool.addJob(new RecordedJob(running, 5, &gate), true);
    pool.addJob(new RecordedJob(queuedFirst, 1), true);
    pool.addJob(new RecordedJob(queuedSecond, 1), true);
    running.started.wait();
    EXPECT_EQ(pool.getNumJobs(), 3);

    // The running job cannot return while the gate is shut: the wait runs out.
    EXPECT_FALSE(pool.removeAllJobs(true, 50));
    EXPECT_TRUE(queuedFirst.deleted);
    EXPECT_TRUE(queuedSecond.deleted);
    EXPECT_EQ(queuedFirst.runs + queuedSecond.runs, 0);

    gate.open();
    EXPECT_TRUE(pool.removeAllJobs(false, -1));
    EXPECT_EQ(running.runs, 1) << "it asked to run again but had been removed";
    EXPECT_TRUE(running.sawExitRequest);
    EXPECT_TRUE(running.deleted);
    EXPECT_EQ(pool.getNumJobs(), 0);
}

// A job that throws (a failed allocation, a library's exception) has finished: it is logged and
// deleted like any finished job, a waiter sees it gone, and the pool's thread runs the next job
// instead of taking the process down.
class ThrowingJob final : public juce::ThreadPoolJob
{
public:
    explicit ThrowingJob(JobRecord& recordToFill) : juce::ThreadPoolJob("throwing"), record(recordToFill) {}
    ~ThrowingJob() override { record.deleted = true; }

    JobStatus runJob() override
    {
        ++record.runs;
        record.started.open();
        throw std::runtime_error("disk gone");
    }

private:
    JobRecord& record;
};

TEST(JoiningThreadPoolTest, AJobThatThrowsIsLoggedAndFinishedAndTheNextJobsStillRun)
{
    nolk::test::CapturingLogger log;
    JobRecord throwing;
    Gate afterwards;
    JoiningThreadPool pool(1);
    auto* job = new ThrowingJob(throwing);
    pool.addJob(job, true);
    pool.addJob([] { throw 42; });
    pool.addJob([&] { afterwards.open(); });

    EXPECT_TRUE(pool.waitForJobToFinish(job, 10000));
    afterwards.wait();
    EXPECT_TRUE(pool.removeAllJobs(false, -1));
    EXPECT_EQ(throwing.runs, 1) << "a job that threw is never run again";
    EXPECT_TRUE(throwing.deleted);
    EXPECT_EQ(pool.getNumJobs(), 0);
    EXPECT_EQ(log.linesStartingWith("worker job failed job=\"throwing\" error=disk gone").size(), 1u);
    EXPECT_EQ(log.linesStartingWith("worker job failed job=\"function job\" error=unknown exception").size(), 1u);
}

} // namespace
