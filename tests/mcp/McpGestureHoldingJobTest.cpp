// Background jobs under the project undo gesture, on the controller's own gesture and undo
// history: one step for a job that succeeds, none otherwise, and no edit of anyone else lands
// in the job's step while it runs.
#include "McpControllerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "domain/PadTrackId.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpGestureHoldingJob.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <optional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using desktop::McpGestureHoldingJob;
using Names = std::vector<juce::String>;
using Calls = std::vector<std::string>;

// Drives gesture-holding jobs against a real undo history and checks what each ending leaves in
// the history, the project and the job record. After `begin`, a job either hands out its
// completion, answers with `startedResult` and is completed later, or ends at once through
// `refusedResult`. A completion with "succeeded" records one undo step, while the other endings
// tested here cancel the gesture. `hooks->calls` shows which gesture calls were made, and the job
// record is read back from the service by id.
constexpr const char* refusedGesture = "Could not start undo gesture; another edit may be active";

class McpGestureHoldingJobTest : public ::testing::Test
{
protected:
    McpGestureHoldingJobTest() { hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer()); }

    McpGestureHoldingJob beginTruncate()
    {
        return McpGestureHoldingJob::begin(host.service(), "TRUNCATE SAMPLE for GROUP A PAD 1", "truncate_pad",
                                           "GROUP A PAD 1");
    }

    // Stands in for what the job's work stores in the project.
    void renameFirstPad(const juce::String& name)
    {
        // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(host.session().renamePadTrack(domain::PadTrackId { domain::GroupId { 1 }, 1 }, name));
    }

    juce::String record(const juce::String& id) { return json::toOneLineText(host.service().asyncJobResult(id)); }
    // Narrowed to int to compare directly with the `finishedGeneration` read from the JSON record.
    int generation() { return static_cast<int>(host.session().getModelGeneration()); }

    // The undo history records only on the message thread.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    // Declared before `host` because the installer takes this pointer by reference while `host` is
    // being built. It is still null then, and the constructor body fills it once the session and
    // sequencer exist.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
};

TEST_F(McpGestureHoldingJobTest, ARunningJobRefusesEveryOtherEditAndItsSuccessIsOneStep)
{
    auto job = beginTruncate();
    const auto completion = job.completion();
    const auto started = job.startedResult();
    EXPECT_EQ(started["jobId"].toString(), "job-1");
    EXPECT_EQ(started["status"].toString(), "running");
    EXPECT_TRUE(static_cast<bool>(started["ok"]));

    // Nothing else opens a gesture while the job holds it, and a refused job uses up no id.
    EXPECT_EQ(messageOf([&] { host.service().beginProjectEdit("Change PITCH"); }), refusedGesture);
    // The hold covers sequencer edits and further jobs as well as project edits.
    EXPECT_EQ(messageOf([&] { host.service().beginSequencerEdit("Add PATTERN"); }), refusedGesture);
    EXPECT_EQ(messageOf([&] { beginTruncate(); }), refusedGesture);
    // Looking up the next id shows that the refused `beginTruncate` left no record behind.
    EXPECT_EQ(messageOf([&] { host.service().asyncJobResult("job-2"); }), "Unknown jobId");

    // The rename happens while the gesture is open, so the completion has a change to record as
    // the job's step.
    renameFirstPad("CUT");
    completion("succeeded", "TRUNCATE completed");

    EXPECT_EQ(hooks->undoService.visibleUndoNames(), (Names { "TRUNCATE SAMPLE for GROUP A PAD 1" }));
    const auto finished = host.service().asyncJobResult("job-1");
    EXPECT_EQ(finished["status"].toString(), "succeeded");
    EXPECT_EQ(finished["message"].toString(), "TRUNCATE completed");
    // The record was written after the step was recorded.
    EXPECT_EQ(static_cast<int>(finished["finishedGeneration"]), generation());

    // The gesture is free again; the next job is job-2.
    auto next = beginTruncate();
    EXPECT_EQ(next.jobId(), "job-2");
    // Ending this job as refused frees the gesture, which the project edit below depends on.
    next.refusedResult("rejected", "Pad is not eligible for truncate");
    EXPECT_NO_THROW(host.service().beginProjectEdit("Change PITCH").cancel());
}

TEST_F(McpGestureHoldingJobTest, AJobThatDoesNotSucceedRecordsNoStepAndKeepsWhatTheProjectHolds)
{
    for (const auto* status : { "failed", "discarded" })
    {
        SCOPED_TRACE(status);
        // The hooks outlive each pass; without clearing, the second pass would compare four logged
        // calls with the expected two.
        hooks->calls.clear();
        auto job = beginTruncate();
        const auto completion = job.completion();
        job.startedResult();
        // The pad takes the status as its name, so the second pass expects "discarded" and cannot
        // succeed on the "failed" left by the first.
        renameFirstPad(status);
        completion(status, "Render failed");

        // Dropped, not restored: the job's own code decides what the project keeps.
        EXPECT_EQ(hooks->calls, (Calls { "begin TRUNCATE SAMPLE for GROUP A PAD 1", "cancel" }));
        EXPECT_EQ(host.session().findPadTrack(domain::PadTrackId { domain::GroupId { 1 }, 1 })->name(),
                  std::string(status));
        const auto result = host.service().asyncJobResult(job.jobId());
        EXPECT_EQ(result["status"].toString(), status);
        EXPECT_EQ(result["message"].toString(), "Render failed");
        EXPECT_FALSE(static_cast<bool>(result["ok"]));
    }
    EXPECT_TRUE(hooks->undoService.visibleUndoNames().empty());
}

TEST_F(McpGestureHoldingJobTest, ARefusedRequestAnswersTheFinishedRecordAndFreesTheGesture)
{
    struct Case
    {
        const char* status;
        const char* message;
        bool ok;
    };
    // Even a refusal with status "succeeded" cancels the gesture: there was nothing to truncate,
    // so the answer is ok but no undo step is due.
    for (const auto& [status, message, ok] : { Case { "succeeded", "Nothing to truncate", true },
                                               Case { "rejected", "A destructive edit is already running for this pad",
                                                      false } })
    {
        hooks->calls.clear();
        auto job = beginTruncate();
        const auto answer = job.refusedResult(status, message);
        EXPECT_EQ(answer["status"].toString(), status);
        EXPECT_EQ(answer["message"].toString(), message);
        EXPECT_EQ(static_cast<bool>(answer["ok"]), ok);
        EXPECT_TRUE(answer.hasProperty("finishedAtMs"));
        EXPECT_EQ(hooks->calls, (Calls { "begin TRUNCATE SAMPLE for GROUP A PAD 1", "cancel" }));
    }
    EXPECT_TRUE(hooks->undoService.visibleUndoNames().empty());
}

TEST_F(McpGestureHoldingJobTest, AJobWhoseRequestThrewDoesNotKeepTheGesture)
{
    // Kept outside the try block because the job is destroyed when the exception leaves it, while
    // its record is still looked up afterwards.
    juce::String id;
    try
    {
        auto job = beginTruncate();
        id = job.jobId();
        throw std::runtime_error("request failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(hooks->calls, (Calls { "begin TRUNCATE SAMPLE for GROUP A PAD 1", "cancel" }));
    // Neither `startedResult` nor `refusedResult` was reached, so destroying the job has to cancel
    // the gesture and mark the record as failed.
    EXPECT_EQ(host.service().asyncJobResult(id)["status"].toString(), "failed");
    EXPECT_NO_THROW(host.service().beginProjectEdit("Change PITCH").cancel());
}

TEST(McpGestureHoldingJobLifetimeTest, ACompletionDeliveredAfterTheServiceIsGoneDoesNothing)
{
    juce::MessageManager::getInstance();
    auto host = std::make_unique<HeadlessMcpHost>();
    // Holds the completion beyond the inner block, so that it outlives both the job and the host.
    std::optional<desktop::McpJobCompletion> completion;
    {
        auto job = McpGestureHoldingJob::begin(host->service(), "NORMALIZE SAMPLE for GROUP A PAD 1", "normalize_pad",
                                               "GROUP A PAD 1");
        completion = job.completion();
        job.startedResult();
    }
    // Shared between the queued message and the wait below, so the flag stays alive for whichever
    // of them ends last.
    auto delivered = std::make_shared<bool>(false);
    // This only queues the call. Nothing is dispatched until the wait at the end, so
    // `host.reset()` runs first and the completion finds the service gone.
    juce::MessageManager::callAsync([completion, delivered] {
        (*completion)("succeeded", "NORMALIZE completed");
        *delivered = true;
    });
    host.reset();
    // The flag is set after the completion returns, so seeing it true proves that the call came
    // back. The 30 seconds are only an upper limit for the wait.
    EXPECT_TRUE(nolk::test::dispatchMessagesUntil([delivered] { return *delivered; }, std::chrono::seconds(30)));
}

} // namespace
} // namespace nolk::mcp::test
