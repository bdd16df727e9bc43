// The service's async-job table and its tool-call history.
#include "McpResultChecks.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <regex>
#include <thread>

namespace nolk::mcp::test
{
namespace
{
// Exercises two records the service keeps: a table of async jobs, looked up by id, and a bounded
// list of recent tool calls. A job is created, read as JSON, then updated to a final status, and
// the tests change the project in between to tell the generation at the start from the one at the
// finish. Jobs begun through beginAsyncJob also own an undo gesture, which has to be cancelled or
// finished before another can open. This list names the members a running job's JSON has, and a
// finished job adds two more.
const juce::StringArray runningJobMembers { "ok",      "jobId",             "operation",       "target",     "status",
                                            "message", "startedGeneration", "modelGeneration", "startedAtMs" };

class McpAsyncJobsTest : public ::testing::Test
{
protected:
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    HeadlessMcpHost host;

    desktop::DesktopMcpService& service() { return host.service(); }
    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    // Adds to the current tempo and doesn't set a fixed one, so a repeated call still asks for a
    // different value and moves the project on.
    void changeProject() { host.session().setSequencerTempoBpm(host.sequencer(), host.sequencer().getSequencerTempoBpm() + 1.0); }

    // Turns the lookup's exception into text that can be compared. "none" means the job exists,
    // and an exception of another type is not caught and fails the test.
    juce::String jobError(const juce::String& id)
    {
        try
        {
            service().asyncJobResult(id);
            return "none";
        }
        catch (const ToolError& error)
        {
            return error.what();
        }
    }
};

TEST_F(McpAsyncJobsTest, ANewJobRunsQueuedAndAnUpdateStampsItsFinish)
{
    // Moves the project on before the job exists, so the started generation is compared with a
    // project that has already been edited.
    changeProject();
    const auto id = service().createAsyncJob("truncate_pad", "GROUP A PAD 1");
    EXPECT_EQ(id, "job-1");

    const auto running = service().asyncJobResult(id);
    EXPECT_EQ(memberNames(running), runningJobMembers);
    EXPECT_TRUE(static_cast<bool>(running["ok"]));
    EXPECT_EQ(running["jobId"].toString(), "job-1");
    EXPECT_EQ(running["operation"].toString(), "truncate_pad");
    EXPECT_EQ(running["target"].toString(), "GROUP A PAD 1");
    EXPECT_EQ(running["status"].toString(), "running");
    EXPECT_EQ(running["message"].toString(), "Queued");
    EXPECT_EQ(static_cast<int>(running["startedGeneration"]), generation());
    EXPECT_EQ(static_cast<int>(running["modelGeneration"]), generation());
    EXPECT_GT(static_cast<juce::int64>(running["startedAtMs"]), 0);

    // Kept from before the next edit: the update must leave the started generation alone and take
    // the new one for the finish.
    const auto started = static_cast<int>(running["startedGeneration"]);
    changeProject();
    service().updateAsyncJob(id, "failed", "The sample could not be read");

    const auto failed = service().asyncJobResult(id);
    // A copy of the running list with the two finish members at the end, so an update may add
    // members but not drop any.
    auto finishedMembers = runningJobMembers;
    finishedMembers.addArray(juce::StringArray { "finishedGeneration", "finishedAtMs" });
    EXPECT_EQ(memberNames(failed), finishedMembers);
    EXPECT_FALSE(static_cast<bool>(failed["ok"]));
    EXPECT_EQ(failed["message"].toString(), "The sample could not be read");
    EXPECT_EQ(static_cast<int>(failed["startedGeneration"]), started);
    EXPECT_EQ(static_cast<int>(failed["finishedGeneration"]), generation());
    EXPECT_GE(static_cast<juce::int64>(failed["finishedAtMs"]), static_cast<juce::int64>(failed["startedAtMs"]));
}

TEST_F(McpAsyncJobsTest, OnlyRunningAndSucceededJobsReadOkButAStartedReplyAlwaysDoes)
{
    const std::vector<std::pair<juce::String, bool>> statuses {
        { "succeeded", true }, { "failed", false }, { "discarded", false }, { "rejected", false }
    };

    for (const auto& [status, ok] : statuses)
    {
        const auto id = service().createAsyncJob("normalize_pad", "GROUP B PAD 2");
        service().updateAsyncJob(id, status, "done");
        EXPECT_EQ(static_cast<bool>(service().asyncJobResult(id)["ok"]), ok) << status;

        // The started reply reports that the job was accepted, so its ok stays true even when the
        // job has already failed. The status member still tells the outcome.
        const auto started = service().asyncJobStartedResult(id);
        EXPECT_TRUE(static_cast<bool>(started["ok"])) << status;
        EXPECT_EQ(memberNames(started)[0], "ok") << status;
        EXPECT_EQ(started["status"].toString(), status);
    }
}

TEST_F(McpAsyncJobsTest, UnknownIdsAreRefusedOrIgnored)
{
    EXPECT_EQ(jobError("job-999"), "Unknown jobId");

    const auto id = service().createAsyncJob("stretch_pad", "GROUP A PAD 3");
    // The whole reply is kept as text, so a stray update to any member would show. Nothing edits
    // the project in between, which would change modelGeneration.
    const auto before = json::toOneLineText(service().asyncJobResult(id));
    service().updateAsyncJob("job-999", "succeeded", "done");
    // Differs from the real id "job-1" only in case, which shows that ids are matched exactly.
    service().updateAsyncJob("JOB-1", "succeeded", "done");
    EXPECT_EQ(jobError("job-999"), "Unknown jobId");
    EXPECT_EQ(json::toOneLineText(service().asyncJobResult(id)), before);
}

TEST_F(McpAsyncJobsTest, AJobStartsOnlyInsideAnUndoGestureAndIdsAreNeverReused)
{
    // Another edit holds the gesture: the job is refused before it exists.
    ASSERT_TRUE(service().getCallbacks().beginProjectUndoGesture("another edit"));
    try
    {
        service().beginAsyncJob("TRUNCATE SAMPLE for GROUP A PAD 1", "truncate_pad", "GROUP A PAD 1");
        // Reached only when beginAsyncJob doesn't throw. Without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "a job started while another gesture was open";
    }
    catch (const ToolError& error)
    {
        EXPECT_STREQ(error.what(), "Could not start undo gesture; another edit may be active");
    }
    // The refused start left no entry behind. It used up no number either, as the next job is
    // still job-1.
    EXPECT_EQ(jobError("job-1"), "Unknown jobId");
    service().getCallbacks().finishProjectUndoGesture();

    // Refused at once by the edit: the gesture is cancelled and the job rejected.
    auto first = service().beginAsyncJob("TRUNCATE SAMPLE for GROUP A PAD 1", "truncate_pad", "GROUP A PAD 1");
    EXPECT_EQ(first.jobId, "job-1");
    EXPECT_TRUE(first.gesture.isOpen());
    // Cancelling the gesture doesn't touch the job's record, so the status has to be set by a
    // separate update.
    first.gesture.cancel();
    service().updateAsyncJob(first.jobId, "rejected", "A destructive edit is already running for this pad");
    EXPECT_EQ(service().asyncJobResult(first.jobId)["status"].toString(), "rejected");

    // The cancel closed the gesture, so the next job can open its own.
    auto second = service().beginAsyncJob("NORMALIZE SAMPLE for GROUP A PAD 1", "normalize_pad", "GROUP A PAD 1");
    // The rejected job keeps its number, so the next one counts on to job-2.
    EXPECT_EQ(second.jobId, "job-2");
    second.gesture.finish();
}

// Adds nothing to the fixture and only gives the history tests a suite name of their own.
class McpToolCallHistoryTest : public McpAsyncJobsTest
{
};

TEST_F(McpToolCallHistoryTest, KeepsTheNewest80CallsWithTheirTimeAndOutcome)
{
    EXPECT_EQ(json::toOneLineText(service().recentToolCallsForDiagnostics()),
              "{\"schemaVersion\": 1, \"entriesNewestLast\": []}");

    // Records one call more than the history holds. Even calls succeed and odd ones fail with a
    // message. The durations pass the 32-bit limit from the third call on, 3,000,000,000 against
    // 2,147,483,647, so a narrower type would spoil them.
    for (int call = 1; call <= 81; ++call)
        service().recordToolCallForDiagnostics("tool-" + juce::String(call), call % 2 == 0,
                                               call % 2 == 0 ? juce::String() : "failure " + juce::String(call),
                                               call * 1000000000LL);

    const auto history = service().recentToolCallsForDiagnostics();
    EXPECT_EQ(memberNames(history), juce::StringArray({ "schemaVersion", "entriesNewestLast" }));
    EXPECT_EQ(static_cast<int>(history["schemaVersion"]), 1);
    const auto* entries = history["entriesNewestLast"].getArray();
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 80);

    // Requires exactly three digits of milliseconds and a zone, either Z or an offset with a
    // colon. The match covers the whole text, so nothing may follow.
    const std::regex isoWithMilliseconds(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}))");
    for (int index = 0; index < 80; ++index)
    {
        const auto& entry = (*entries)[index];
        // Call 1 was pushed out by call 81, so index 0 holds call 2 and index 79 holds call 81.
        const int call = index + 2;
        EXPECT_EQ(memberNames(entry),
                  juce::StringArray({ "toolName", "completedAt", "succeeded", "errorMessage", "durationMs" }));
        EXPECT_EQ(entry["toolName"].toString(), "tool-" + juce::String(call));
        EXPECT_EQ(static_cast<bool>(entry["succeeded"]), call % 2 == 0);
        EXPECT_EQ(entry["errorMessage"].toString(), call % 2 == 0 ? juce::String() : "failure " + juce::String(call));
        EXPECT_EQ(static_cast<juce::int64>(entry["durationMs"]), call * 1000000000LL);
        EXPECT_TRUE(std::regex_match(entry["completedAt"].toString().toStdString(), isoWithMilliseconds))
            << entry["completedAt"].toString();
    }
}

TEST_F(McpToolCallHistoryTest, WorkersRecordWhileTheMessageThreadCopies)
{
    // The workers record 8 times 300, or 2400 calls, far more than the 80 kept, so old entries are
    // being dropped while the copies are taken.
    constexpr int workers = 8;
    constexpr int callsPerWorker = 300;
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;

    for (int worker = 0; worker < workers; ++worker)
        threads.emplace_back([this, worker, &finished] {
            for (int call = 0; call < callsPerWorker; ++call)
                service().recordToolCallForDiagnostics("worker-" + juce::String(worker), true, {}, call);
            ++finished;
        });

    int copies = 0;
    // The body runs before the test of the counter, so at least one copy is taken even if the
    // workers finish at once.
    do
    {
        const auto history = service().recentToolCallsForDiagnostics();
        const auto* entries = history["entriesNewestLast"].getArray();
        ASSERT_NE(entries, nullptr);
        // The limit must hold in every copy, including those taken in the middle of an insertion,
        // and not just at the end.
        EXPECT_LE(entries->size(), 80);
        for (const auto& entry : *entries)
            EXPECT_TRUE(entry["toolName"].toString().startsWith("worker-"));
        ++copies;
    } while (finished.load() < workers);

    // Joining comes before the last read, so all calls are recorded by then and the history must
    // be exactly full.
    for (auto& thread : threads)
        thread.join();

    EXPECT_GT(copies, 0);
    const auto history = service().recentToolCallsForDiagnostics();
    const auto* entries = history["entriesNewestLast"].getArray();
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->size(), 80);
}

} // namespace
} // namespace nolk::mcp::test
