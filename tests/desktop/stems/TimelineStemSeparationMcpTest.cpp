// What an agent sees of a timeline stem separation through the controller's three hooks: the
// start that answers at once with its job, the job to poll and the cancel, with their keys in
// order, against the stand-in service on 127.0.0.1.
#include "tests/desktop/stems/TimelineStemFixture.h"

#include "desktop/controller/mcp/DesktopMcpHooks.h"
#include "desktop/controller/stems/DesktopTimelineStemSeparationMcp.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;

// The properties come in the object's own order, so comparing with a list checks the order as well
// as the presence of the keys. A value that is not an object gives an empty list.
juce::StringArray keysOf(const juce::var& value)
{
    juce::StringArray keys;
    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.add(property.name.toString());
    return keys;
}

class TimelineStemSeparationMcpTest : public TimelineStemFixture
{
protected:
    // The target is a member with an initializer, so it exists before this body builds the
    // callbacks from it. It is also declared before them and therefore destroyed after them; keep
    // that order.
    TimelineStemSeparationMcpTest() { callbacks = desktop::makeDesktopMcpServiceCallbacks(*target); }

    // Sends the fixture's selection as the request an agent would make, so a test changes
    // selection first and then calls this.
    juce::var startWith(const juce::String& stem, bool importBackTrack = true, int expectedGeneration = -1)
    {
        runtime::TimelineBounceRenderRequest request;
        request.startTick = selection.startTick;
        request.endTick = selection.endTick;
        request.audioClipIds = selection.audioClipIds;
        return callbacks.requestTimelineStemSeparation(stem, request, importBackTrack, expectedGeneration);
    }
    juce::var jobOf(const juce::String& id) { return callbacks.timelineStemSeparationJob(id); }

    std::unique_ptr<desktop::DesktopMcpHookTarget> target = impl().makeMcpHookTarget();
    desktop::DesktopMcpServiceCallbacks callbacks;
};

TEST_F(TimelineStemSeparationMcpTest, StemIdsAreMatchedTrimmedAndInLowerCaseOnly)
{
    // The text is trimmed and lowered before the lookup: " Vocals " becomes "vocals" and matches.
    // Labels and enum names are not ids, so "VOCAL" becomes "vocal" and finds nothing, and "drums"
    // fails where "drum" is accepted.
    const std::vector<std::pair<const char*, std::optional<ui::StemSeparationTarget>>> cases {
        { " Vocals ", ui::StemSeparationTarget::vocal }, { "drum", ui::StemSeparationTarget::drums },
        { "ELECTRIC_GUITAR", ui::StemSeparationTarget::electricGuitar }, { "wind", ui::StemSeparationTarget::wind },
        { "VOCAL", std::nullopt }, { "drums", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& [text, target] : cases)
        EXPECT_EQ(desktop::timelineStemSeparationTargetFromLalalStemId(text), target) << text;

    // The error repeats the id as it was typed, not the lowered form. Comparing the whole text
    // also pins that this reply has no job fields, unlike a refusal for a known stem.
    const auto refused = startWith("VOCAL");
    EXPECT_EQ(juce::JSON::toString(refused, true), R"({"ok": false, "error": "Unknown LALAL.AI stem id: VOCAL"})");
    EXPECT_FALSE(job().has_value()) << "no job for an unknown stem";
}

TEST_F(TimelineStemSeparationMcpTest, ARefusedStartIsStillOkAndCarriesTheRejectedJob)
{
    // An empty id asks for the current job. Before the first start there is none, which is
    // answered as idle with ok true, not as an error.
    EXPECT_EQ(juce::JSON::toString(jobOf({}), true),
              R"({"ok": true, "status": "idle", "running": false, "message": "No LALAL.AI stem separation job has run )"
              R"(in this session.", "operation": "separate_timeline_stem", "modelGeneration": )"
                  + juce::String(session().getModelGeneration()) + "}");

    // Only the ticks make the range empty; the clip id is still in the request, and the reply
    // lists it below. The refusal therefore follows from the range, not from a missing clip.
    selection.endTick = selection.startTick;
    const auto reply = startWith(" Vocals ");
    EXPECT_EQ(keysOf(reply), juce::StringArray({ "ok", "jobId", "modelGeneration", "stem", "stemLabel", "audioClipIds",
                                                 "startTick", "endTick", "importBackTrack", "expectedGeneration",
                                                 "licenseKeyConfigured", "processingImplemented", "accepted",
                                                 "started", "status", "job" }));
    // Here ok says that the request was understood, while accepted and started say whether a run
    // came of it. A caller that looks at ok alone would take this refusal for a running job.
    EXPECT_TRUE(static_cast<bool>(reply["ok"]));
    EXPECT_EQ(reply["stem"].toString(), "vocals");
    EXPECT_EQ(reply["stemLabel"].toString(), "VOCAL");
    EXPECT_FALSE(static_cast<bool>(reply["accepted"]));
    EXPECT_FALSE(static_cast<bool>(reply["started"]));
    // The fixture stored a key, so the missing range is the sole reason for the refusal.
    EXPECT_TRUE(static_cast<bool>(reply["licenseKeyConfigured"]));
    EXPECT_EQ(reply["status"].toString(), "Select an audio clip or audio-track range before separating stems.");
    EXPECT_EQ(juce::JSON::toString(reply["audioClipIds"], true), "[" + juce::String(clipId) + "]");
    const auto& rejected = reply["job"];
    EXPECT_EQ(rejected["status"].toString(), "rejected");
    // The refused start leaves a record under its own id, so the agent can still poll the id it
    // was given.
    EXPECT_EQ(rejected["jobId"].toString(), reply["jobId"].toString());
    EXPECT_TRUE(static_cast<bool>(rejected["failed"]));
    // The finish fields and the error stand at the end because this job is already over with a
    // failure. A running job leaves out finishedAtMs and error, as the next test checks.
    EXPECT_EQ(keysOf(rejected),
              juce::StringArray({ "ok", "jobId", "operation", "stem", "stemLabel", "status", "stage", "message", "running",
                                  "accepted", "started", "cancelRequested", "succeeded", "cancelled", "failed",
                                  "progress", "remoteProgress", "importBackTrack", "importedTrackCount",
                                  "expectedGeneration", "audioClipIds", "sourceAudioTrackId", "sourceAudioTrackName",
                                  "startTick", "endTick", "startedGeneration", "modelGeneration", "startedAtMs",
                                  "updatedAtMs", "finishedGeneration", "finishedAtMs", "error" }));

    // An unknown id is not the current job.
    EXPECT_EQ(juce::JSON::toString(jobOf("stem-nope"), true),
              R"({"ok": false, "jobId": "stem-nope", "status": "unknown", "error": "Unknown stem separation jobId", )"
              R"("operation": "separate_timeline_stem", "modelGeneration": )"
                  + juce::String(session().getModelGeneration()) + "}");

    // Nothing runs: the cancel says so for the known and the omitted id, not for an unknown one.
    for (const auto& id : { reply["jobId"].toString(), juce::String() })
    {
        // An omitted id falls back to the current job, so both rounds reach the same rejected
        // record, and the cancel leaves its status as it was.
        const auto cancel = callbacks.cancelTimelineStemSeparation(id);
        EXPECT_FALSE(static_cast<bool>(cancel["running"]));
        EXPECT_FALSE(static_cast<bool>(cancel["cancelRequested"]));
        EXPECT_EQ(cancel["message"].toString(), "No LALAL.AI stem separation job is running.");
        EXPECT_EQ(cancel["status"].toString(), "rejected");
    }
    const auto unknown = callbacks.cancelTimelineStemSeparation("stem-nope");
    EXPECT_EQ(unknown["status"].toString(), "unknown");
    EXPECT_FALSE(static_cast<bool>(unknown["running"]));
    EXPECT_FALSE(static_cast<bool>(unknown["cancelRequested"]));
    // The message speaks about a job that was found, so an unknown id gets a reply without that
    // key.
    EXPECT_FALSE(unknown.hasProperty("message"));
}

TEST_F(TimelineStemSeparationMcpTest, ARunReportsProcessingAndEndsCancelledWhenAskedTo)
{
    // Must come before the start: the scripted default finishes the task, and the run could then
    // end before the cancel.
    keepTaskRunning();
    // Naming the present generation ties the run to this state of the project; it matches, so the
    // start is accepted.
    const auto reply = startWith("vocals", false, static_cast<int>(session().getModelGeneration()));
    ASSERT_TRUE(static_cast<bool>(reply["accepted"])) << juce::JSON::toString(reply);
    EXPECT_TRUE(static_cast<bool>(reply["started"]));
    EXPECT_EQ(reply["status"].toString(), "LALAL.AI VOCAL separation started.");
    const auto id = reply["jobId"].toString();

    // No message has been dispatched since the start, so the record still has its first values. A
    // progress of -1 means that no share is known yet.
    const auto running = jobOf(id);
    EXPECT_TRUE(static_cast<bool>(running["running"]));
    EXPECT_EQ(running["stage"].toString(), "processing");
    EXPECT_EQ(static_cast<double>(running["progress"]), -1.0);
    EXPECT_FALSE(running.hasProperty("finishedAtMs"));
    EXPECT_FALSE(running.hasProperty("error"));
    // Compared as signed 64-bit numbers, because juce::var has no unsigned 64-bit type.
    EXPECT_EQ(static_cast<juce::int64>(running["sourceAudioTrackId"]), static_cast<juce::int64>(sourceTrackId));
    EXPECT_EQ(running["sourceAudioTrackName"].toString(), "Beat");

    // A second start while it runs is refused with the running job's id.
    const auto second = startWith("drum");
    // The refusal hands back the first run's id, so an agent that lost it can go on polling or
    // cancel that run.
    EXPECT_FALSE(static_cast<bool>(second["accepted"]));
    EXPECT_EQ(second["status"].toString(), "A LALAL.AI operation is already running.");
    EXPECT_EQ(second["jobId"].toString(), id);

    // Waits until the service is asked about the task, so the cancel meets work already under way
    // there and not a run still uploading.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return jobOf(id)["stage"].toString() == "polling"; }, 120s));
    // The cancel is only a request: its reply still says running, and the run ends later through
    // the message loop. That is why runToEnd comes before the final checks.
    const auto cancel = callbacks.cancelTimelineStemSeparation(id);
    EXPECT_TRUE(static_cast<bool>(cancel["running"]));
    EXPECT_TRUE(static_cast<bool>(cancel["cancelRequested"]));
    EXPECT_EQ(cancel["status"].toString(), "cancelling");
    ASSERT_TRUE(runToEnd());

    const auto ended = jobOf(id);
    EXPECT_EQ(ended["status"].toString(), "cancelled");
    EXPECT_FALSE(static_cast<bool>(ended["running"]));
    EXPECT_TRUE(static_cast<bool>(ended["cancelled"]));
    EXPECT_TRUE(ended.hasProperty("finishedAtMs"));
    // A cancel the user asked for is an end without an error, so the record gets its finish time
    // but no error key.
    EXPECT_FALSE(ended.hasProperty("error"));
}

} // namespace
} // namespace nolk::test
