// A song-timeline selection split into stems by the stand-in service through the real controller
// and client: the refusals at the start, the job record's progress, the import under the source
// track as one undo step, every way a finish can fail, and the cancel. The rendered WAV and the
// download folder never stay behind, and an uploaded source never stays on the service.
#include "tests/desktop/stems/TimelineStemFixture.h"

#include "desktop/controller/stems/DesktopTimelineStemSeparation.h"
#include "tests/support/TestGate.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;
using Service = audio::LalalAiStemSeparationService;
using desktop::DesktopTimelineStemSeparation;
using ui::StemSeparationTarget;

class TimelineStemSeparationTest : public TimelineStemFixture
{
protected:
    // Calls the controller directly, past the agent hooks. The default generation of -1 ties the
    // start to no particular state of the project.
    DesktopTimelineStemSeparation::StartResult start(bool importBackTrack = true, int expectedGeneration = -1)
    {
        return impl().startTimelineStemSeparation(selection, StemSeparationTarget::vocal, importBackTrack,
                                                  expectedGeneration);
    }
    // A run ended by `finishRun` the test calls with the service's answer.
    std::unique_ptr<DesktopTimelineStemSeparation> heldSeparation()
    {
        // Takes the controller's own ports and replaces just the call to the service, so the
        // overlay and the busy flag stay the controller's and overlay() and runToEnd() work for
        // this run too. The job record belongs to the new object, though: read it with
        // currentJob(), not with job().
        auto ports = impl().timelineStemSeparationPorts();
        // Copies the shared pointers instead of capturing the fixture, so the gate and the answer
        // live as long as the callable does. The answer is read only after the gate opens; a test
        // must fill it in before that.
        ports.separate = [gate = gate, answer = answer](const Service::Request&, const Service::ProgressCallback&) {
            gate->wait();
            return *answer;
        };
        // The caller owns the separation and has to open the gate and wait for the end before
        // letting it go.
        return std::make_unique<DesktopTimelineStemSeparation>(ports);
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<Service::Result> answer = std::make_shared<Service::Result>();
};

TEST_F(TimelineStemSeparationTest, AnEmptyRangeIsRefusedWithoutTheCardAndRecordedAsRejected)
{
    // With both ticks equal the range is empty, although the clip id is still selected.
    selection.endTick = selection.startTick;
    const auto result = start();
    const juce::String text = "Select an audio clip or audio-track range before separating stems.";
    EXPECT_FALSE(result.accepted);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, text);
    // This refusal shows in the status line alone; the card stays closed, unlike the one for a
    // missing key.
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(status(), text);
    EXPECT_TRUE(statusWarning());
    ASSERT_TRUE(job().has_value());
    // Even a refused start becomes the current job, with the id the caller got, the source track
    // already looked up and a finish time.
    EXPECT_EQ(job()->jobId, result.jobId);
    EXPECT_TRUE(result.jobId.startsWith("stem-"));
    EXPECT_EQ(job()->status, "rejected");
    EXPECT_EQ(job()->stage, "rejected");
    EXPECT_EQ(job()->error, text);
    EXPECT_TRUE(job()->failed);
    EXPECT_FALSE(job()->running);
    EXPECT_EQ(job()->sourceAudioTrackId, sourceTrackId);
    EXPECT_EQ(job()->sourceAudioTrackName, "Beat");
    EXPECT_GT(job()->finishedAtMs, 0);
    // The refusal comes before any work: the busy flag is down, so the next start is free to run,
    // and the service has heard nothing.
    EXPECT_FALSE(Access::stemWorkerBusy(impl()).load());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TimelineStemSeparationTest, WithoutAKeyTheCardShowsWhyWithClose)
{
    // Takes away the key the fixture stored; the selection stays valid, so the key is the sole
    // reason for the refusal.
    ASSERT_TRUE(desktop::DesktopStemServiceKeyStore(keyFile).storeLicenseKey({}));
    const auto result = start();
    const juce::String text = "Enter a LALAL.AI license key before separating VOCAL.";
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.message, text);
    // The card opens although nothing runs, so its button has to read CLOSE: there is no run to
    // cancel.
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_EQ(overlay().titleText(), "LALAL.AI VOCAL");
    EXPECT_EQ(overlay().message, text);
    EXPECT_TRUE(overlay().failed);
    EXPECT_FALSE(overlay().running);
    EXPECT_EQ(overlay().cancelButton.getButtonText(), "CLOSE");
    EXPECT_EQ(job()->status, "rejected");
    EXPECT_FALSE(Access::stemWorkerBusy(impl()).load());
}

TEST_F(TimelineStemSeparationTest, WhileAnotherOperationRunsTheStartNamesTheCurrentJobAndChangesNothing)
{
    // The start tick is 0, so an end of 0 gives an empty range. The refused start leaves a
    // rejected job behind, which serves as the current record for the rest of the test.
    selection.endTick = 0;
    const auto rejected = start();
    // Makes the range valid again, so that the next refusal can come only from the busy flag.
    selection.endTick = 384;
    // A copy, so the later comparison shows whether the record was touched.
    const auto before = *job();
    // Raised by hand, with no operation behind it.
    Access::stemWorkerBusy(impl()) = true; // a key check, say

    const auto result = start();
    EXPECT_FALSE(result.accepted);
    EXPECT_FALSE(result.started);
    // The id is that of the current record, which here is the rejected job and not the operation
    // that holds the flag. A busy refusal makes no record of its own, whereas an empty range does.
    EXPECT_EQ(result.jobId, rejected.jobId);
    EXPECT_EQ(result.message, "A LALAL.AI operation is already running.");
    EXPECT_EQ(status(), "A LALAL.AI operation is already running.");
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(job()->jobId, before.jobId);
    EXPECT_EQ(job()->status, before.status);
    // An unchanged time shows that the record was not even rewritten with equal values.
    EXPECT_EQ(job()->updatedAtMs, before.updatedAtMs);
    EXPECT_TRUE(Access::stemWorkerBusy(impl()).load()) << "the running operation keeps the flag";
    // No real operation will lower the flag, so the test has to.
    Access::stemWorkerBusy(impl()) = false;
}

TEST_F(TimelineStemSeparationTest, ProgressNamesTheServiceStageAndAReplacedJobKeepsItsRecord)
{
    // The gate keeps the service call from returning, so the progress reports below come from the
    // test alone and in a known order.
    auto separation = heldSeparation();
    const auto run = separation->startTimelineStemSeparation(selection, StemSeparationTarget::vocal, true, -1);
    ASSERT_TRUE(run.started) << run.message;
    EXPECT_EQ(separation->currentJob()->stage, "processing");
    EXPECT_EQ(separation->currentJob()->progress, -1.0);

    // Codes from 0 to 6 have their own stage name. A code outside them, such as 7 or -1, falls
    // back to "running" instead of leaving the previous stage in place.
    const std::vector<std::pair<int, const char*>> stages { { 0, "checking_minutes" }, { 1, "uploading" },
                                                            { 2, "starting_split" },   { 3, "polling" },
                                                            { 4, "downloading" },      { 6, "deleting" },
                                                            { 7, "running" },          { -1, "running" },
                                                            { 5, "cancelling" } };
    for (const auto& [code, name] : stages)
    {
        // The values are the stage code, the message, the overall progress and the service's own
        // percentage. Called directly, the update is in the record on return, so no messages need
        // dispatching.
        separation->updateTimelineStemSeparationProgress(run.jobId, { code, "Step " + juce::String(code), 0.5, 40 });
        const auto record = *separation->currentJob();
        EXPECT_EQ(record.stage, name) << code;
        // Stage and status are separate: an upload is stage "uploading" with status "running", and
        // just code 5 changes both to "cancelling".
        EXPECT_EQ(record.status, code == 5 ? "cancelling" : "running") << code;
        EXPECT_EQ(record.message, "Step " + juce::String(code));
        EXPECT_EQ(record.progress, 0.5);
        EXPECT_EQ(record.remoteProgress, 40);
    }
    // An empty message is replaced by a general text, so the card does not go blank. The progress
    // of 1.7 is past the end, and the bar is drawn at 1.0.
    separation->updateTimelineStemSeparationProgress(run.jobId, { 3, "", 1.7, -1 });
    EXPECT_EQ(separation->currentJob()->message, "LALAL.AI stem separation is running...");
    EXPECT_EQ(overlay().progress, 1.0) << "the card's bar stops at full";

    // A refused start replaces the record; the run's later reports then change nothing.
    auto empty = selection;
    // An empty range is refused and recorded even while the first run is held, which is how the
    // record can be replaced under a live run.
    empty.endTick = 0;
    const auto rejected = separation->startTimelineStemSeparation(empty, StemSeparationTarget::vocal, true, -1);
    const auto replaced = *separation->currentJob();
    // Carries the first run's id, which no longer matches the current record, so the whole report
    // is dropped. Without that check a late report would turn the rejected job back into a
    // downloading one.
    separation->updateTimelineStemSeparationProgress(run.jobId, { 4, "Late", 0.9, 90 });
    EXPECT_EQ(separation->currentJob()->jobId, rejected.jobId);
    EXPECT_EQ(separation->currentJob()->stage, replaced.stage);
    EXPECT_EQ(separation->currentJob()->message, replaced.message);

    // Set before the gate opens, because the held call copies the answer as soon as it gets
    // through.
    answer->cancelled = true;
    gate->open();
    // The old run still has to end and lower the busy flag, although it no longer has a record to
    // write to.
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(separation->currentJob()->jobId, rejected.jobId) << "nor does its finish";
    EXPECT_EQ(separation->currentJob()->status, "rejected");
}

TEST_F(TimelineStemSeparationTest, StemsArriveAsTracksUnderTheSourceInOneUndoStep)
{
    const auto result = start();
    ASSERT_TRUE(result.accepted);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.message, "LALAL.AI VOCAL separation started.");
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_EQ(overlay().cancelButton.getButtonText(), "CANCEL");
    // The buttons are locked for the length of the run and come back with its finish, checked
    // below.
    EXPECT_FALSE(Access::settingsRefreshers(impl()).state().aiStemsButtonsEnabled);
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(status(), "Imported 2 LALAL.AI stem tracks.");
    EXPECT_FALSE(statusWarning());
    EXPECT_TRUE(Access::settingsRefreshers(impl()).state().aiStemsButtonsEnabled);
    // Success closes the card by itself; a failure or a cancel leaves it open with CLOSE.
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "Beat", "Beat VOCAL", "Beat NO VOCAL" }));
    // The source is muted by the import, so the stems do not sound on top of it.
    EXPECT_TRUE(clipMuted());
    // Both tracks and the mute share a single step, so one undo is enough to take everything back.
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Separate VOCAL for BEAT clip");
    const auto record = *job();
    EXPECT_EQ(record.status, "succeeded");
    EXPECT_TRUE(record.succeeded);
    EXPECT_EQ(record.importedTrackCount, 2);
    EXPECT_EQ(record.error, "");

    // Each new track holds its stem at the selection's start.
    for (const auto* name : { "Beat VOCAL", "Beat NO VOCAL" })
    {
        // Finds the track by name, then its clips by way of their lanes: a clip knows its lane,
        // and the lane's output route is the track id. Exactly one clip must start at the
        // selection's first tick, so a doubled or shifted import fails.
        std::uint64_t trackId = 0;
        for (const auto& track : session().getProject().audioTracks())
            if (track.name() == name)
                trackId = track.id();
        int clips = 0;
        for (int i = 0; i < arrangement().getAudioClipCount(); ++i)
        {
            const auto* clip = arrangement().getAudioClipAt(i);
            const auto* lane = arrangement().findAudioLane(clip->audioLaneId);
            if (lane != nullptr && lane->outputRouteId == trackId && clip->timelineStartTick == selection.startTick)
                ++clips;
        }
        EXPECT_EQ(clips, 1) << name;
    }

    // The upload is deleted apart from the run and may still be pending when the busy flag falls,
    // so the count is taken only once that queue is empty.
    EXPECT_TRUE(dispatchMessagesUntil([this] { return Access::lalalSourceDeletes(impl()).pendingCount() == 0; }, 60s));
    EXPECT_EQ(deletesOf("source-1"), 1u);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().joinIntoString(", ");
    // The key goes with the API requests only, never with the downloads.
    for (const auto& request : server.requests())
        EXPECT_EQ(request.header("X-License-Key"), request.path.rfind("/api/", 0) == 0 ? key : "") << request.path;

    // One undo has to remove both tracks and unmute the clip as well.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "Beat" }));
    EXPECT_FALSE(clipMuted());
}

TEST_F(TimelineStemSeparationTest, OnlyTheRestWithoutBackTracksImportsNothingAndRemovesTheUpload)
{
    // The wanted stem comes without an address and only the rest can be downloaded. As
    // start(false) declines the rest, nothing is left to import.
    finishTaskWith({ { "stem", "vocals", "" }, { "back", "no_vocals", "/files/back.wav" } });
    ASSERT_TRUE(start(false).started);
    ASSERT_TRUE(runToEnd());

    const juce::String text = "LALAL.AI did not return a downloadable VOCAL track.";
    EXPECT_EQ(status(), text);
    EXPECT_TRUE(statusWarning());
    EXPECT_EQ(overlay().message, text);
    EXPECT_TRUE(overlay().failed);
    EXPECT_EQ(overlay().cancelButton.getButtonText(), "CLOSE");
    EXPECT_EQ(job()->status, "failed");
    EXPECT_EQ(job()->error, text);
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "Beat" }));
    EXPECT_FALSE(clipMuted());
    // The failure must not leave an empty undo step behind.
    EXPECT_EQ(undoNames().size(), stepsBefore);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().joinIntoString(", ");
    ASSERT_TRUE(dispatchMessagesUntil([this] { return Access::lalalSourceDeletes(impl()).pendingCount() == 0; }, 60s));
    EXPECT_EQ(deletesOf("source-1"), 1u) << "a failed import leaves no audio on the service";
}

TEST_F(TimelineStemSeparationTest, AnEditDuringTheRunRejectsTheStemsAndRemovesTheUpload)
{
    // The run is tied to the generation at the start. The rename below moves the project on, so
    // the stems no longer belong to the state they were made from.
    const auto result = start(true, static_cast<int>(session().getModelGeneration()));
    ASSERT_TRUE(result.started);
    // The finish comes through the message loop, so this edit lands while the run goes on.
    ASSERT_TRUE(session().renameAudioTrack(sourceTrackId, "Beat Two"));
    ASSERT_TRUE(runToEnd());

    const juce::String text = "Project changed while LALAL.AI stem separation was running; re-read state and retry.";
    EXPECT_EQ(status(), text);
    EXPECT_TRUE(statusWarning());
    EXPECT_EQ(overlay().message, text);
    EXPECT_TRUE(overlay().failed);
    // A stale project ends as "rejected", not as "failed" like a missing download, yet the failed
    // flag is set in both cases. Code that looks for an unsuccessful end should read the flag.
    EXPECT_EQ(job()->status, "rejected");
    EXPECT_EQ(job()->error, text);
    EXPECT_TRUE(job()->failed);
    // The user's edit stays; just the stems are turned away.
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "Beat Two" }));
    EXPECT_FALSE(clipMuted());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().joinIntoString(", ");
    ASSERT_TRUE(dispatchMessagesUntil([this] { return Access::lalalSourceDeletes(impl()).pendingCount() == 0; }, 60s));
    EXPECT_EQ(deletesOf("source-1"), 1u) << "a rejected run leaves no audio on the service";
}

TEST_F(TimelineStemSeparationTest, AProjectEditOpenAtTheFinishKeepsTheStemsOut)
{
    // An open gesture does not stop the start. It gets in the way at the finish, when the import
    // needs an undo step of its own.
    impl().beginProjectSnapshotUndoGesture("Agent edit");
    ASSERT_TRUE(start().started);
    ASSERT_TRUE(runToEnd());
    // Closes the gesture only after the finish has met it; any earlier and the import could go
    // through.
    impl().cancelProjectSnapshotUndoGesture();

    EXPECT_EQ(status(), "A project edit is already active.");
    EXPECT_EQ(job()->status, "failed");
    EXPECT_EQ(job()->importedTrackCount, 0);
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "Beat" }));
    EXPECT_FALSE(clipMuted());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().joinIntoString(", ");
}

TEST_F(TimelineStemSeparationTest, ACancelEndsTheRunAsCancelledWithoutAWarning)
{
    // Without this the scripted job would finish by itself and could be imported before the
    // cancel.
    keepTaskRunning();
    ASSERT_TRUE(start().started);
    // The wait makes sure that the upload and the split are behind the run, so the cancel also has
    // a source to remove from the service.
    ASSERT_TRUE(dispatchMessagesUntil([this] { return job()->stage == "polling"; }, 120s)) << job()->stage;

    // Status line, card and record change at once, but the worker is still busy until runToEnd has
    // seen it stop.
    impl().cancelTimelineStemSeparation();
    EXPECT_EQ(status(), "Cancelling LALAL.AI separation...");
    EXPECT_FALSE(statusWarning());
    EXPECT_EQ(overlay().message, "Cancelling LALAL.AI separation...");
    EXPECT_TRUE(job()->cancelRequested);
    EXPECT_EQ(job()->status, "cancelling");
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(job()->status, "cancelled");
    EXPECT_TRUE(job()->cancelled);
    // A cancel is no failure: neither the failed flag nor the warning colour is set, although the
    // card stays open to show how the run ended.
    EXPECT_FALSE(job()->failed);
    EXPECT_EQ(job()->message, "LALAL.AI separation cancelled.");
    EXPECT_EQ(status(), "LALAL.AI separation cancelled.");
    EXPECT_FALSE(statusWarning());
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_FALSE(overlay().failed);
    // The bar is filled at the end of a cancelled run too, so the card does not look as if work
    // were going on.
    EXPECT_EQ(overlay().progress, 1.0);
    EXPECT_EQ(overlay().cancelButton.getButtonText(), "CLOSE");
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "Beat" }));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().joinIntoString(", ");
    // The service removed its own upload when the cancel stopped the task.
    EXPECT_EQ(deletesOf("source-1"), 1u);

    // Cancelling again once nothing runs changes nothing.
    impl().cancelTimelineStemSeparation();
    // The finished record must not go back to "cancelling", since no run is left that could end
    // it.
    EXPECT_EQ(job()->status, "cancelled");
}

TEST_F(TimelineStemSeparationTest, TheUndoStepNamesTheSourceAndHowManyClips)
{
    using Separation = DesktopTimelineStemSeparation;
    // Two ids are enough to get the plural; the clips themselves need not exist, as the name is
    // built from the number of ids.
    desktop::TimelineBounceSelection two;
    two.audioClipIds = { 1, 2 };
    // The track name is trimmed and set in capitals, so " Beat " gives "BEAT". An empty name is
    // replaced by "AUDIO".
    EXPECT_EQ(Separation::timelineStemSeparationUndoTransactionName(" Beat ", StemSeparationTarget::vocal, selection),
              "Separate VOCAL for BEAT clip");
    EXPECT_EQ(Separation::timelineStemSeparationUndoTransactionName("", StemSeparationTarget::drums, two),
              "Separate DRUMS for AUDIO clips");
    EXPECT_EQ(Access::timelineStemSeparation(impl()).sourceAudioTrackNameForStemSeparation(sourceTrackId), "Beat");
    // A track that is not found is named by its number, 987 giving "AUDIO 987", while 0 stands for
    // no track and gives "AUDIO" alone.
    EXPECT_EQ(Access::timelineStemSeparation(impl()).sourceAudioTrackNameForStemSeparation(987), "AUDIO 987");
    EXPECT_EQ(Access::timelineStemSeparation(impl()).sourceAudioTrackNameForStemSeparation(0), "AUDIO");
}

} // namespace
} // namespace nolk::test
