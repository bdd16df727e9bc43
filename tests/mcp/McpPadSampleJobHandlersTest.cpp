// The pad sample job tools with the real session, its job body and generated samples: a job
// holds the project undo gesture until its completion, is one step when it succeeds, and
// nothing an agent does meanwhile slips into that step.
#include "McpPadSampleFixture.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "mcp/tools/McpPadSampleJobHandlers.h"
#include "mcp/tools/McpPadSampleParameterHandlers.h"
#include "runtime/PadSampleEditJobBody.h"
#include "tests/support/MessageLoop.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;
using Calls = std::vector<std::string>;
using HandlerFactory = ToolHandler (*)(desktop::DesktopMcpService&);

// The pitch, tempo and truncate tools all answer a running job with this text, so the refusal
// comes from the one project gesture and not from a check on the pad.
constexpr const char* refusedSampleJobGesture = "Could not start undo gesture; another edit may be active";

juce::var pad(int groupIndex, int padIndex)
{
    return json::object({ { "groupIndex", groupIndex }, { "padIndex", padIndex } });
}

// A juce::var taken by value still shares its DynamicObject, so the property also lands in the
// caller's object. Callers here pass a newly built pad(...) each time. The argument must hold an
// object, because getDynamicObject() returns null otherwise.
juce::var with(juce::var arguments, const juce::Identifier& name, const juce::var& value)
{
    arguments.getDynamicObject()->setProperty(name, value);
    return arguments;
}

// Runs the job tools against pad A1, which SetUp loads with a sample and narrows to its middle
// half. A test starts a job through start(), which notes its id, and follows it through status()
// and waitForJob(). TearDown goes through the noted ids again, so a test that stops early at an
// ASSERT still has its job waited for.
class McpPadSampleJobHandlersTest : public McpPadSampleFixture
{
protected:
    void SetUp() override
    {
        // Installed before any tool runs, so that jobs started by the tests do their real work on
        // the samples.
        host.session().setPadSampleJobBody(std::make_shared<runtime::PadSampleEditJobBody>());
        loadSample(1, 1, 44100, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
        // The region 0.25 to 0.75 is half of 44100 frames, so a truncate has work to do and must
        // leave 22050. Without the region there would be nothing to cut, and the tool would answer
        // at once.
        ASSERT_TRUE(host.session().setPadSampleRegion(padId(1, 1), { 0.25, 0.75 }));
    }

    // No job may outlive its test: each one is waited for here at the latest.
    void TearDown() override
    {
        // A job the test has already waited for satisfies the wait on its first check, so
        // repeating the ids costs next to nothing.
        for (const auto& id : startedJobs)
            waitForJob(id);
        std::cout << "[ longest job ] " << longestJobMs << " ms" << std::endl;
    }

    // Builds the handler anew from its factory for each call and passes the arguments through
    // fresh first.
    juce::var call(HandlerFactory make, juce::var arguments) { return make(host.service())(fresh(std::move(arguments))); }

    juce::var start(HandlerFactory make, juce::var arguments)
    {
        auto answer = call(make, std::move(arguments));
        // Noted after the call has returned, so a start that is refused with an error leaves no id
        // for TearDown to wait on.
        startedJobs.push_back(answer["jobId"].toString());
        return answer;
    }

    juce::var status(const juce::String& id)
    {
        return handlers::getJobStatus(host.service())(json::object({ { "jobId", id } }));
    }

    // Delivers messages until the job has left "running"; the limit only guards against a hang.
    juce::var waitForJob(const juce::String& id)
    {
        // A time-out is reported with EXPECT, since ASSERT needs a function that returns void. The
        // function therefore goes on and returns the record even when the job is still running.
        EXPECT_TRUE(nolk::test::dispatchMessagesUntil([&] { return status(id)["status"].toString() != "running"; },
                                                      std::chrono::seconds(60)))
            << id;
        const auto record = status(id);
        // A running record has no finishedAtMs, so after a time-out the duration is left out of
        // the maximum instead of being worked out from a missing value.
        if (record.hasProperty("finishedAtMs"))
            longestJobMs = std::max(longestJobMs, static_cast<juce::int64>(record["finishedAtMs"])
                                                      - static_cast<juce::int64>(record["startedAtMs"]));
        return record;
    }

    std::vector<juce::String> startedJobs;
    juce::int64 longestJobMs = 0;
};

TEST_F(McpPadSampleJobHandlersTest, ATruncateAnswersAtOnceAndBecomesOneStepWhenItSucceeds)
{
    const auto started = start(handlers::truncatePad, pad(1, 1));
    // The lists are compared element by element, so the order of the members counts too. The
    // finished fields must be absent while the job is running.
    EXPECT_EQ(memberNames(started), juce::StringArray({ "ok", "jobId", "operation", "target", "status", "message",
                                                        "startedGeneration", "modelGeneration", "startedAtMs" }));
    EXPECT_EQ(started["jobId"].toString(), "job-1");
    EXPECT_EQ(started["operation"].toString(), "truncate_pad");
    EXPECT_EQ(started["target"].toString(), "GROUP A PAD 1");
    EXPECT_EQ(started["status"].toString(), "running");
    EXPECT_EQ(started["message"].toString(), "Queued");
    EXPECT_TRUE(static_cast<bool>(started["ok"]));

    // Ids count up from job-1 for each test's own host, so the id can be written out here.
    const auto finished = waitForJob("job-1");
    EXPECT_EQ(finished["status"].toString(), "succeeded");
    EXPECT_EQ(finished["message"].toString(), "TRUNCATE completed");
    EXPECT_TRUE(static_cast<bool>(finished["ok"]));
    EXPECT_EQ(static_cast<int>(finished["finishedGeneration"]), generation());
    EXPECT_GT(static_cast<juce::int64>(finished["finishedAtMs"]), 0);
    // 0.75 - 0.25 of 44100 frames is 22050.
    EXPECT_EQ(sampleOf(1, 1)->metadata.lengthInSamples, 22050);
    EXPECT_EQ(undoNames(), (Names { "TRUNCATE SAMPLE for GROUP A PAD 1" }));
    // One begin and one finish: the gesture opened for the start is the same one that the
    // completion closes.
    EXPECT_EQ(hooks->calls, (Calls { "begin TRUNCATE SAMPLE for GROUP A PAD 1", "finish" }));
}

TEST_F(McpPadSampleJobHandlersTest, WhileAJobRunsEveryOtherEditIsRefusedAndItsStepUndoesOnlyItsEdit)
{
    // The second pad gets a region of its own to cut. A pad with nothing to truncate would not
    // show that the refusal is about the running job.
    loadSample(1, 3, 44100);
    ASSERT_TRUE(host.session().setPadSampleRegion(padId(1, 3), { 0.0, 0.5 }));
    // The test delivers no messages of its own from here until waitForJob, so the edits below are
    // asked for while the job still counts as running.
    start(handlers::truncatePad, pad(1, 1));
    // Baseline for the refused pitch of 7: it must not show up after the job, nor after the undo.
    const auto pitchBefore = sampleOf(1, 1)->playback.pitchSemitones;

    EXPECT_EQ(messageOf([&] { call(handlers::setPadPitch, with(pad(1, 1), "semitones", 7)); }), refusedSampleJobGesture);
    EXPECT_EQ(messageOf([&] { call(handlers::setPadSampleBpm, with(pad(1, 1), "bpm", 100.0)); }), refusedSampleJobGesture);
    // Another pad changes nothing: job tools run one at a time, and the refused one uses no id.
    EXPECT_EQ(messageOf([&] { call(handlers::truncatePad, pad(1, 3)); }), refusedSampleJobGesture);
    // The refused truncate would have been job-2. The id stays unknown here, and the start at the
    // end of the test receives it.
    EXPECT_EQ(messageOf([&] { status("job-2"); }), "Unknown jobId");

    EXPECT_EQ(waitForJob("job-1")["status"].toString(), "succeeded");
    EXPECT_EQ(sampleOf(1, 1)->playback.pitchSemitones, pitchBefore);
    EXPECT_EQ(undoNames(), (Names { "TRUNCATE SAMPLE for GROUP A PAD 1" }));

    ASSERT_TRUE(hooks->undoService.undo());
    // Length and region have to come back together. The old region on a truncated sample, or the
    // reverse, would play a different part of the sound.
    EXPECT_EQ(sampleOf(1, 1)->metadata.lengthInSamples, 44100);
    EXPECT_EQ(sampleOf(1, 1)->playback.region, (domain::SampleRegion { 0.25, 0.75 }));
    EXPECT_EQ(sampleOf(1, 1)->playback.pitchSemitones, pitchBefore);

    // The gesture is free again.
    EXPECT_EQ(start(handlers::truncatePad, pad(1, 3))["jobId"].toString(), "job-2");
}

TEST_F(McpPadSampleJobHandlersTest, RequestsTheSessionAnswersAtOnceLeaveNoStep)
{
    loadSample(1, 2, 4410); // its region spans the whole sample
    // The pad editor's own truncate keeps pad A1 busy.
    ASSERT_EQ(host.session().requestPadSampleTruncate(padId(1, 1), nullptr, {}),
              runtime::PadSampleEditRequestStatus::started);

    struct Case
    {
        HandlerFactory tool;
        juce::var arguments;
        const char* status;
        const char* message;
        bool ok;
    };
    // The first case succeeds without any work and the others are rejected because the pad is
    // busy. All of them come back as ordinary answers with a status, not as tool errors.
    const std::vector<Case> cases {
        { handlers::truncatePad, pad(1, 2), "succeeded", "Nothing to truncate", true },
        { handlers::truncatePad, pad(1, 1), "rejected", "A destructive edit is already running for this pad", false },
        { handlers::stretchPad, with(pad(1, 1), "targetBeats", 4.0), "rejected",
          "A destructive edit is already running for this pad", false },
        { handlers::analyzePadSample, pad(1, 1), "rejected", "A sample edit is already running for this pad", false },
    };
    for (const auto& [tool, arguments, expectedStatus, message, ok] : cases)
    {
        SCOPED_TRACE(message);
        // Cleared for each case, so that the count of two below covers this call alone.
        hooks->calls.clear();
        const auto answer = call(tool, arguments);
        EXPECT_EQ(answer["status"].toString(), expectedStatus);
        EXPECT_EQ(answer["message"].toString(), message);
        EXPECT_EQ(static_cast<bool>(answer["ok"]), ok);
        // A start that is settled at once answers with a finished record, so a client need not
        // poll for it.
        EXPECT_TRUE(answer.hasProperty("finishedAtMs"));
        ASSERT_EQ(hooks->calls.size(), 2u) << hooks->calls.front();
        // The gesture is opened before the session is asked and then cancelled. Even the case that
        // reports succeeded therefore leaves no undo step.
        EXPECT_EQ(hooks->calls.back(), "cancel");
    }
    EXPECT_TRUE(undoNames().empty());
    EXPECT_EQ(sampleOf(1, 2)->metadata.lengthInSamples, 4410);
    // The direct request has no job id, so TearDown does not know of it and the test has to wait
    // for it here.
    nolk::test::dispatchMessagesUntil([&] { return ! host.session().isPadDestructiveEditInProgress(padId(1, 1)); },
                                      std::chrono::seconds(60));
}

TEST_F(McpPadSampleJobHandlersTest, AnAnalysisIsAJobToo)
{
    start(handlers::analyzePadSample, pad(1, 1));
    const auto finished = waitForJob("job-1");
    EXPECT_EQ(finished["operation"].toString(), "analyze_pad_sample");
    EXPECT_EQ(finished["status"].toString(), "succeeded") << juce::JSON::toString(finished);
    EXPECT_EQ(finished["message"].toString(), "ANALYZE completed");
    // The result is written to the sample itself, which is why an analysis takes an undo step like
    // the edits do.
    EXPECT_TRUE(sampleOf(1, 1)->analysis.has_value());
    EXPECT_EQ(undoNames(), (Names { "Analyze sample for GROUP A PAD 1" }));
}

TEST_F(McpPadSampleJobHandlersTest, ADiscardedJobRecordsNoStepAndReadsTheDefaultMessage)
{
    start(handlers::truncatePad, pad(1, 1));
    // The project moves on under the job (as an edit of the pad editor would).
    ASSERT_TRUE(host.session().renamePadTrack(padId(1, 2), "MOVED ON"));

    const auto finished = waitForJob("job-1");
    EXPECT_EQ(finished["status"].toString(), "discarded");
    // The message reads the same as after a success, so a client has to go by status or ok to tell
    // the two apart.
    EXPECT_EQ(finished["message"].toString(), "TRUNCATE completed");
    EXPECT_FALSE(static_cast<bool>(finished["ok"]));
    EXPECT_EQ(sampleOf(1, 1)->metadata.lengthInSamples, 44100);
    EXPECT_TRUE(undoNames().empty());
    // The gesture was opened at the start as usual. The discard closes it with cancel where a
    // success would finish it.
    EXPECT_EQ(hooks->calls, (Calls { "begin TRUNCATE SAMPLE for GROUP A PAD 1", "cancel" }));
    EXPECT_EQ(messageOf([&] { status("job-999"); }), "Unknown jobId");
}

TEST_F(McpPadSampleJobHandlersTest, AnEmptyPadOrAMissingOneIsRefusedBeforeAnyJobOrStep)
{
    // The tempo tool starts no job but makes the same pad checks. The bpm value is there for its
    // sake, and the other tools are expected to give the pad errors regardless of it.
    for (const auto tool : { handlers::truncatePad, handlers::normalizePad, handlers::analyzePadSample,
                             handlers::resamplePad, handlers::setPadSampleBpm })
    {
        EXPECT_EQ(messageOf([&] { call(tool, with(pad(1, 2), "bpm", 100)); }), "Pad has no sample; assign one first");
        // Group 9 is outside the range, so this is an argument error and not a question of whether
        // the pad has a sample.
        EXPECT_EQ(messageOf([&] { call(tool, with(pad(9, 1), "bpm", 100)); }), "groupIndex must be between 1 and 8");
    }
    EXPECT_TRUE(hooks->calls.empty());
    // No id was used up.
    EXPECT_EQ(start(handlers::normalizePad, pad(1, 1))["jobId"].toString(), "job-1");
}

TEST_F(McpPadSampleJobHandlersTest, AStretchNamesItsBeatsAndAnEmptyPadIsRefusedBeforeTheBeatsAreRead)
{
    EXPECT_EQ(messageOf([&] { call(handlers::stretchPad, pad(1, 2)); }), "Pad has no sample; assign one first");
    EXPECT_EQ(messageOf([&] { call(handlers::stretchPad, with(pad(1, 2), "targetBeats", 999.0)); }),
              "Pad has no sample; assign one first");
    // Pad A1 has a sample, so the call gets as far as the beats, and 0.2 lies just under the lower
    // limit of 0.25.
    EXPECT_EQ(messageOf([&] { call(handlers::stretchPad, with(pad(1, 1), "targetBeats", 0.2)); }),
              "targetBeats must be between 0.25 and 256");
    EXPECT_TRUE(hooks->calls.empty());

    start(handlers::stretchPad, with(pad(1, 1), "targetBeats", 4));
    EXPECT_EQ(waitForJob("job-1")["status"].toString(), "succeeded");
    // The beats are given as the whole number 4 but named with two decimals.
    EXPECT_EQ(undoNames(), (Names { "STRETCH SAMPLE for GROUP A PAD 1 to 4.00 beats" }));
    // Four beats at 120 BPM: two seconds.
    EXPECT_NEAR(static_cast<double>(sampleOf(1, 1)->metadata.lengthInSamples), 88200.0, 441.0);
}

TEST_F(McpPadSampleJobHandlersTest, TheSampleTempoIsOneNamedStepAndOutOfRangeIsRefusedFirst)
{
    const auto answer = call(handlers::setPadSampleBpm, with(pad(1, 1), "bpm", 120.04));
    // The stored tempo is rounded to 120.0, while the step name below keeps the 120.04 that was
    // asked for.
    EXPECT_DOUBLE_EQ(static_cast<double>(answer["sample"]["analysis"]["bpm"]), 120.0);
    EXPECT_EQ(undoNames(), (Names { "Change BPM to 120.04 for GROUP A PAD 1" }));

    const auto generationBefore = generation();
    // Pad 9 of group H is empty: the range is checked before the pad is looked at.
    EXPECT_EQ(messageOf([&] { call(handlers::setPadSampleBpm, with(pad(8, 9), "bpm", 19.9)); }),
              "bpm must be between 20 and 320");
    EXPECT_EQ(messageOf([&] { call(handlers::setPadSampleBpm, with(pad(8, 9), "bpm", 90)); }),
              "Pad has no sample; assign one first");
    // Neither refusal may count as a change of the project.
    EXPECT_EQ(generation(), generationBefore);

    // The expected text is not plain rounding: 120.06 and 87.26 come out with one decimal, while
    // 120.04 keeps both of its own.
    const std::vector<std::pair<double, juce::String>> texts {
        { 120.0, "120" }, { 120.04, "120.04" }, { 99.5, "99.5" }, { 120.06, "120.1" }, { 87.26, "87.3" },
    };
    for (const auto& [bpm, text] : texts)
        EXPECT_EQ(handlers::stepBpmText(bpm), text) << bpm;
}

} // namespace
} // namespace nolk::mcp::test
