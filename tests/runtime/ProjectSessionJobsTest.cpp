#include "runtime/ProjectSession.h"
#include "runtime/StagedSessionJob.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace nolk::runtime
{
namespace
{

// Stands in for the plug-in host a RESAMPLE job renders through.
struct PluginHostDouble
{
    std::atomic<int> renderCalls { 0 };
    void render() { ++renderCalls; }
};

// A staged job that records whether it returned from its work by itself.
class ObservedJob : public StagedSessionJob
{
public:
    ObservedJob(std::vector<Stage> stages, std::atomic<bool>& returnedFlag)
        : StagedSessionJob("observed", std::move(stages)), returned(returnedFlag)
    {
    }

    JobStatus runJob() override
    {
        const auto status = StagedSessionJob::runJob();
        returned = true;
        return status;
    }

private:
    std::atomic<bool>& returned;
};

class ProjectSessionJobsTest : public ::testing::Test
{
protected:
    std::unique_ptr<ProjectSession> makeSession()
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        return std::make_unique<ProjectSession>(domain::createDefaultDesktopProject(),
                                                project::ProjectLibraryService { std::move(options) });
    }

    // Submits a three-stage job whose first stage holds until `release` is signalled, then
    // waits until it is inside that stage.
    ObservedJob* submitHeldJob(ProjectSession& session)
    {
        auto job = std::make_unique<ObservedJob>(
            std::vector<StagedSessionJob::Stage> {
                [this] { inFirstStage = true; release.wait(-1); host.render(); },
                [this] { host.render(); },
                [this] { host.render(); },
            },
            returned);
        auto* raw = job.get();
        session.addJob(std::move(job));
        for (int i = 0; i < 60000 && ! inFirstStage; ++i)
            juce::Thread::sleep(1);
        return raw;
    }

    // Waits until `job` has been asked to stop, then lets its current stage finish.
    void releaseOnceAskedToStop(ObservedJob* job)
    {
        for (int i = 0; i < 60000 && ! job->shouldExit(); ++i)
            juce::Thread::sleep(1);
        EXPECT_TRUE(job->shouldExit());
        release.signal();
    }

    nolk::test::TemporaryFolder folder;
    PluginHostDouble host;
    juce::WaitableEvent release { true };
    std::atomic<bool> inFirstStage { false };
    std::atomic<bool> returned { false };
};

TEST_F(ProjectSessionJobsTest, DestroyingTheSessionLetsARunningJobEndAfterItsStage)
{
    auto session = makeSession();
    auto* job = submitHeldJob(*session);
    ASSERT_TRUE(inFirstStage);

    std::atomic<bool> queuedJobRan { false };
    session->addJob(std::make_unique<StagedSessionJob>(
        "queued", std::vector<StagedSessionJob::Stage> { [&] { queuedJobRan = true; } }));

    std::thread destroyer([&] { session.reset(); });
    releaseOnceAskedToStop(job);
    destroyer.join();

    EXPECT_TRUE(returned) << "the job must return by itself, not be killed";
    EXPECT_EQ(host.renderCalls, 1) << "only the stage that was running finishes";
    EXPECT_FALSE(queuedJobRan);
}

TEST_F(ProjectSessionJobsTest, AfterDrainingNoJobTouchesThePluginHost)
{
    auto session = makeSession();
    auto* job = submitHeldJob(*session);
    ASSERT_TRUE(inFirstStage);

    std::thread drainer([&] { session->drainJobs(); });
    releaseOnceAskedToStop(job);
    drainer.join();

    EXPECT_TRUE(returned);
    const int callsAtDrain = host.renderCalls;
    EXPECT_EQ(callsAtDrain, 1);

    // The host may now go; whatever the session does next must not reach it.
    session.reset();
    EXPECT_EQ(host.renderCalls, callsAtDrain);
}

// The pool deletes a finished job only after a drain waiting for it may have returned, so
// whatever the stages hold (files a stopped job still has to delete) goes inside runJob.
TEST_F(ProjectSessionJobsTest, AJobLetsGoOfWhatItsStagesHoldBeforeItReturns)
{
    for (const bool stopFirst : { false, true })
    {
        auto held = std::make_shared<int>(0);
        StagedSessionJob job("holding", { [held] { ++*held; }, [held] { ++*held; } });
        ASSERT_EQ(held.use_count(), 3);
        if (stopFirst)
            job.signalJobShouldExit();

        EXPECT_EQ(job.runJob(), juce::ThreadPoolJob::jobHasFinished);

        EXPECT_EQ(*held, stopFirst ? 0 : 2);
        EXPECT_EQ(held.use_count(), 1) << (stopFirst ? "stopped before its first stage" : "ran every stage");
    }
}

TEST_F(ProjectSessionJobsTest, JobsRunOneAtATimeInSubmissionOrder)
{
    auto session = makeSession();
    std::vector<int> order;
    std::atomic<int> finished { 0 };
    for (int i = 0; i < 5; ++i)
        session->addJob(std::make_unique<StagedSessionJob>(
            "ordered", std::vector<StagedSessionJob::Stage> { [&order, &finished, i] { order.push_back(i); ++finished; } }));

    for (int i = 0; i < 60000 && finished < 5; ++i)
        juce::Thread::sleep(1);
    session->drainJobs();

    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

} // namespace
} // namespace nolk::runtime
