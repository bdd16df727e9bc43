/*
 * Drives a ProjectSession through its pad sample jobs with a fake job body and a fake engine, and
 * checks what reaches the project, the disk, the listener and the undo snapshot. A request answers
 * at once with a status; if that is started, the body renders and stores off the message thread,
 * and the completion arrives as a posted message. A test therefore holds or releases the body,
 * changes something in between, and dispatches messages until the completion is recorded. A result
 * is taken over only if the project was not edited after the request.
 */
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetStore.h"
#include "runtime/PadSampleEditRules.h"
#include "tests/runtime/PadSampleJobDoubles.h"
#include "tests/runtime/ProjectSessionTestAccess.h"
#include "tests/runtime/RecordingSessionListener.h"
#include "tests/runtime/SessionInTemporaryLibrary.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace nolk::runtime
{
namespace
{

using test::FakePadSampleEditEngine;
using test::FakePadSampleJobBody;
using test::RecordingSessionListener;
using Log = std::vector<std::string>;

// Both numbers count from 1, so pad(2, 11) is the pad logged as G2P11. The default project has no
// group 9, which makes pad(9, 1) an id without a pad.
domain::PadTrackId pad(std::uint16_t group, std::uint16_t number)
{
    return domain::PadTrackId { domain::GroupId { group }, number };
}

// Collects the status and message of completions in the order they arrive, so that one comparison
// checks count, order and content.
struct Completions
{
    std::vector<std::pair<PadSampleJobStatus, juce::String>> calls;

    // Gives a callback for one completion type. It holds a pointer to this object, which must
    // therefore outlive any job that may still call it.
    template <typename Completion>
    std::function<void(Completion)> record()
    {
        return [this](Completion completion) { calls.emplace_back(completion.status, completion.message); };
    }
};

using Call = std::pair<PadSampleJobStatus, juce::String>;
// The message is empty in both, so comparing with these also checks that no text was reported.
const Call succeeded { PadSampleJobStatus::succeeded, {} };
const Call discarded { PadSampleJobStatus::discarded, {} };

// Lets the message loop run in slices of 5 ms until done() holds, for about 20 seconds at most
// (4000 * 5 ms). It returns without failing when the time is up, so the caller has to check the
// outcome itself.
void dispatchJobsUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 4000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// Runs everything posted so far: messages run in posting order.
void dispatchPending()
{
    // The sentinel queues behind whatever is already posted. Once it has run, a completion that is
    // not recorded was not posted before it, rather than still waiting.
    bool sentinelRan = false;
    juce::MessageManager::callAsync([&] { sentinelRan = true; });
    dispatchJobsUntil([&] { return sentinelRan; });
}

// Gives each test a session in a temporary library, with the fake body set and a listener that
// writes to log. Tests may destroy the session themselves, but must remove the listener first.
class ProjectSessionDestructiveEditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = test::makeSessionInFolder(folder);
        session->setPadSampleJobBody(body);
        session->addListener(listener);
    }

    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave a job held in render. Releasing it
        // first keeps the session's destruction from waiting on that job.
        body->releaseRender.signal();
        if (session != nullptr)
            session->removeListener(listener);
        session.reset();
    }

    // Swaps in a body with zero counts and no flags set, so a loop over cases does not see what an
    // earlier case left behind. It needs a live session.
    void freshBody()
    {
        body = std::make_shared<FakePadSampleJobBody>();
        session->setPadSampleJobBody(body);
    }

    project::ProjectAssetStore assetStore() const { return test::assetStoreOf(*session); }

    juce::File fileOf(const domain::AudioAssetReference& asset) const { return assetStore().resolveAsset(asset); }

    // Imports a generated WAV into the project's assets and gives it to the pad.
    domain::AudioSampleSource loadSample(const domain::PadTrackId& id, domain::SampleRegion region = { 0.25, 0.75 },
                                         std::int64_t frames = 44100)
    {
        // The pad id is part of the file name, so loading a second pad does not overwrite the
        // source of the first.
        const auto wav = folder.file("source-" + juce::String(id.value()) + ".wav");
        nolk::test::GeneratedAudio audio;
        audio.numFrames = frames;
        audio.sample = nolk::test::GeneratedAudioFiles::sine(440.0, 44100.0, 0.5f);
        // These are EXPECT checks because a Google Test ASSERT returns without a value, which does
        // not compile in a function that returns a sample.
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(wav, audio));

        const auto imported = audio::AudioAssetImporter().import(wav, assetStore(), {});
        EXPECT_TRUE(imported.succeeded) << imported.errorMessage;
        auto sample = imported.sampleSource;
        // A made-up hash per pad lets tests tell whether a job changed the content hash, without
        // depending on how one is computed.
        sample.asset.contentHash = "original-" + id.value();
        sample.playback.region = region;
        EXPECT_TRUE(session->assignAudioSampleToPad(id, sample));
        // Returns a copy of what the session now holds, so it can still be compared after an edit
        // has replaced the pad's sample.
        return *session->findPadTrack(id)->audioSampleSource();
    }

    // Null means the pad is empty. The pad itself must exist, as the lookup is dereferenced
    // unchecked. The pointer leads into the project, so copy the sample before an edit if its old
    // value is needed.
    const domain::AudioSampleSource* sampleOf(const domain::PadTrackId& id) const
    {
        return session->findPadTrack(id)->audioSampleSource();
    }

    bool anyExists(const std::vector<juce::File>& files) const
    {
        return std::any_of(files.begin(), files.end(), [](const auto& f) { return f.exists(); });
    }

    // Members are destroyed in reverse order, so the order matters: the message loop outlives
    // everything that posts to it, the folder outlives the session, and log outlives the listener
    // that writes to it.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    nolk::test::TemporaryFolder folder;
    std::shared_ptr<FakePadSampleJobBody> body = std::make_shared<FakePadSampleJobBody>();
    std::unique_ptr<ProjectSession> session;
    Log log;
    RecordingSessionListener listener { log };
    FakePadSampleEditEngine engine;
    Completions completions;
};

// --- Requests ---------------------------------------------------------------------------------

TEST_F(ProjectSessionDestructiveEditsTest, EveryRequestForABusyPadIsAlreadyRunningWhileOtherPadsQueue)
{
    const auto busy = pad(2, 11);
    const auto other = pad(1, 1);
    loadSample(busy);
    loadSample(other);
    // Keeps the first job inside its render, so the pad stays busy for as long as the requests
    // below need.
    body->holdInRender = true;

    ASSERT_EQ(session->requestPadSampleTruncate(busy, &engine, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    // Proves that the job has reached the hold. Clearing holdInRender further down could otherwise
    // come too early, and the job would run straight through.
    ASSERT_TRUE(body->enteredRender.wait(20000));
    EXPECT_TRUE(session->isPadDestructiveEditInProgress(busy));

    Completions never;
    // The request enums number their busy answer differently: 2 for the edits, 3 for remove and 1
    // for resample. Comparing plain numbers pins these values, so reordering an enum fails here.
    EXPECT_EQ(static_cast<int>(session->requestPadSampleTruncate(busy, &engine, never.record<PadTruncateCompletion>())), 2);
    EXPECT_EQ(static_cast<int>(session->requestPadSampleNormalize(busy, &engine, never.record<PadNormalizeCompletion>())), 2);
    EXPECT_EQ(static_cast<int>(session->requestPadSampleRemove(busy, &engine, never.record<PadRemoveCompletion>())), 3);
    EXPECT_EQ(static_cast<int>(session->requestPadSampleResample(busy, &engine, never.record<PadResampleCompletion>())), 1);
    EXPECT_EQ(static_cast<int>(session->requestPadSampleStretch(busy, &engine, { 4.0 },
                                                                never.record<PadStretchCompletion>())),
              2);

    // Only the first job waits in the held render. With the flag cleared the queued one passes
    // through, and the signal below frees the first.
    body->holdInRender = false;
    EXPECT_EQ(session->requestPadSampleNormalize(other, &engine, completions.record<PadNormalizeCompletion>()),
              PadSampleEditRequestStatus::started);
    body->releaseRender.signal();

    // The queued job was requested before the first result changed the project, so its own
    // result is stale by the time it finishes.
    dispatchJobsUntil([&] { return completions.calls.size() >= 2; });
    EXPECT_EQ(completions.calls, (std::vector<Call> { succeeded, discarded }));
    dispatchPending();
    // Refused requests must not call back later either, which is only certain after the pending
    // messages have run.
    EXPECT_TRUE(never.calls.empty());
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(busy));
    // Two renders show that the queued job did its work although its result was already doomed:
    // staleness is judged when a job finishes, not when it starts.
    EXPECT_EQ(body->renders, 2);
}

TEST_F(ProjectSessionDestructiveEditsTest, TruncateOfTheWholeRegionIsNoChangeOnlyWhileTheAssetResolves)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id, { 0.0, 1.0 });

    EXPECT_EQ(session->requestPadSampleTruncate(id, nullptr, {}), PadSampleEditRequestStatus::noChange);
    // With the file gone the same request turns from noChange to unavailable, so the asset is
    // resolved before the region is looked at.
    ASSERT_TRUE(fileOf(sample.asset).deleteFile());
    EXPECT_EQ(session->requestPadSampleTruncate(id, nullptr, {}), PadSampleEditRequestStatus::unavailable);
    EXPECT_EQ(body->renders, 0);
}

TEST_F(ProjectSessionDestructiveEditsTest, RefusedRequestsChangeNothing)
{
    const auto withSample = pad(1, 1);
    const auto empty = pad(1, 2);
    const auto unknown = pad(9, 1);
    const auto missingAsset = pad(1, 3);
    loadSample(withSample);
    // This pad still has its sample in the project, but the file behind it is deleted. That is a
    // different refusal from the pad without a sample and from the id without a pad.
    ASSERT_TRUE(fileOf(loadSample(missingAsset).asset).deleteFile());

    // Taken after the samples are loaded, since assigning them edits the project and notifies the
    // listener. Only what the refused requests do is measured from here on.
    const auto generation = session->getModelGeneration();
    log.clear();

    for (const auto& id : { empty, unknown })
    {
        EXPECT_EQ(session->requestPadSampleTruncate(id, &engine, {}), PadSampleEditRequestStatus::unavailable);
        EXPECT_EQ(session->requestPadSampleNormalize(id, &engine, {}), PadSampleEditRequestStatus::unavailable);
        EXPECT_EQ(session->requestPadSampleRemove(id, &engine, {}), PadSampleRemoveRequestStatus::unavailable);
        EXPECT_EQ(session->requestPadSampleResample(id, &engine, {}), PadSampleResampleRequestStatus::unavailable);
        EXPECT_EQ(session->requestPadSampleStretch(id, &engine, { 2.0 }, {}), PadSampleEditRequestStatus::unavailable);
    }

    EXPECT_EQ(session->requestPadSampleTruncate(missingAsset, &engine, {}), PadSampleEditRequestStatus::unavailable);
    EXPECT_EQ(session->requestPadSampleNormalize(missingAsset, &engine, {}), PadSampleEditRequestStatus::unavailable);
    EXPECT_EQ(session->requestPadSampleRemove(missingAsset, &engine, {}), PadSampleRemoveRequestStatus::unavailable);
    EXPECT_EQ(session->requestPadSampleResample(missingAsset, &engine, {}), PadSampleResampleRequestStatus::unavailable);
    EXPECT_EQ(session->requestPadSampleStretch(missingAsset, &engine, { 2.0 }, {}),
              PadSampleEditRequestStatus::unavailable);

    // Without job bodies nothing can run.
    session->setPadSampleJobBody(nullptr);
    EXPECT_EQ(session->requestPadSampleTruncate(withSample, &engine, {}), PadSampleEditRequestStatus::unavailable);
    EXPECT_EQ(session->requestPadSampleResample(withSample, &engine, {}), PadSampleResampleRequestStatus::unavailable);

    EXPECT_EQ(session->getModelGeneration(), generation);
    EXPECT_TRUE(log.empty());
    // A refusal must come before playback is touched, so a pad that cannot be edited goes on
    // sounding.
    EXPECT_TRUE(engine.stoppedPads.empty());
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(withSample));
}

TEST_F(ProjectSessionDestructiveEditsTest, ARegionRoundingToNoFramesHasNothingToEdit)
{
    const auto id = pad(1, 1);
    loadSample(id, { 0.5, 0.5000001 }); // frames 22050..22050 of 44100

    // The empty region gets three answers: normalize has no change to make, remove has nothing to
    // remove, and stretch is unavailable. None of them starts a job.
    EXPECT_EQ(session->requestPadSampleNormalize(id, nullptr, {}), PadSampleEditRequestStatus::noChange);
    EXPECT_EQ(session->requestPadSampleRemove(id, nullptr, {}), PadSampleRemoveRequestStatus::nothingToRemove);
    EXPECT_EQ(session->requestPadSampleStretch(id, nullptr, { 1.0 }, {}), PadSampleEditRequestStatus::unavailable);
    EXPECT_EQ(body->renders, 0);
}

TEST_F(ProjectSessionDestructiveEditsTest, RemovingTheWholeSampleEmptiesThePadAtOnceAndUndoBringsItBack)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id, { 0.0, 1.0 });
    const auto snapGeneration = session->getRegionSnapGeneration();

    // Removing everything needs no rendering, so the pad is emptied inside the request and the
    // answer is sourceCleared. The caller must act on that answer, because the completion is not
    // called in this case.
    EXPECT_EQ(session->requestPadSampleRemove(id, &engine, completions.record<PadRemoveCompletion>()),
              PadSampleRemoveRequestStatus::sourceCleared);
    EXPECT_EQ(sampleOf(id), nullptr);
    EXPECT_TRUE(session->canUndoDestructiveEdit(id));
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(id));
    // The region snap generation moves by exactly one when the pad's sample changes, here just as
    // after a finished job.
    EXPECT_EQ(session->getRegionSnapGeneration(), snapGeneration + 1);
    EXPECT_EQ(engine.stoppedPads, std::vector<domain::PadTrackId> { id });

    dispatchPending();
    EXPECT_TRUE(completions.calls.empty());
    EXPECT_EQ(body->renders, 0);

    EXPECT_TRUE(session->undoDestructiveEdit(id, &engine));
    ASSERT_NE(sampleOf(id), nullptr);
    EXPECT_TRUE(audioSampleSourceEquals(*sampleOf(id), sample));
    // Undo uses up the snapshot, so it cannot be repeated for the same edit.
    EXPECT_FALSE(session->canUndoDestructiveEdit(id));
}

TEST_F(ProjectSessionDestructiveEditsTest, StretchTargetFollowsTheEngineTempoOrElseTheProjects)
{
    const auto id = pad(1, 1);
    loadSample(id, { 0.0, 1.0 }, 88200); // two seconds at 44.1 kHz
    const auto projectTempo = session->getProject().tempo();
    // Beats are seconds times tempo over 60; at 120 BPM, two seconds would be 4 beats. Asking for
    // the length the sample already has gives noChange, which shows that the project tempo is used
    // when there is no engine.
    const double twoSecondsInBeats = 2.0 * projectTempo / 60.0;

    EXPECT_EQ(session->requestPadSampleStretch(id, nullptr, { twoSecondsInBeats }, {}),
              PadSampleEditRequestStatus::noChange);

    // An engine tempo of 19.9, 320.5 or NaN refuses the request. The session does not fall back to
    // the project tempo when an engine is given but its tempo is unusable.
    for (const double tempo : { 19.9, 320.5, std::nan("") })
    {
        FakePadSampleEditEngine slowEngine { tempo };
        EXPECT_EQ(session->requestPadSampleStretch(id, &slowEngine, { 4.0 }, {}),
                  PadSampleEditRequestStatus::unavailable)
            << tempo;
    }
    for (const double beats : { 0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity() })
        EXPECT_EQ(session->requestPadSampleStretch(id, nullptr, { beats }, {}), PadSampleEditRequestStatus::unavailable)
            << beats;

    FakePadSampleEditEngine sixty { 60.0 };
    ASSERT_EQ(session->requestPadSampleStretch(id, &sixty, { 4.0 }, completions.record<PadStretchCompletion>()),
              PadSampleEditRequestStatus::started);
    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    // Just one input arrived, so none of the requests refused above got as far as the body.
    ASSERT_EQ(body->receivedInputs().size(), 1u);
    const auto input = body->receivedInputs().front();
    EXPECT_EQ(input.kind, PadSampleJobKind::stretch);
    EXPECT_EQ(input.startSample, 0);
    EXPECT_EQ(input.endSample, 88200);
    // Four beats at 60 BPM are four seconds, and 4 * 44100 = 176400 frames, twice the 88200 of the
    // source.
    EXPECT_EQ(input.targetSamples, 176400);
}

TEST_F(ProjectSessionDestructiveEditsTest, ResampleNeedsAnEngineAndLogsItsStartAndEnd)
{
    // Has to exist before the requests, because the start line is logged while the request is
    // being made.
    nolk::test::CapturingLogger logger;
    const auto id = pad(2, 11);
    loadSample(id);

    // Other edits accept a null engine, but resample does not, and the refusal leaves no start
    // line behind.
    EXPECT_EQ(session->requestPadSampleResample(id, nullptr, completions.record<PadResampleCompletion>()),
              PadSampleResampleRequestStatus::unavailable);
    EXPECT_TRUE(logger.linesStartingWith("Nolk Studio RESAMPLE").empty());

    ASSERT_EQ(session->requestPadSampleResample(id, &engine, completions.record<PadResampleCompletion>()),
              PadSampleResampleRequestStatus::started);
    // No message has been dispatched yet, so the start line comes from the request itself and the
    // end line from the finishing job.
    EXPECT_EQ(logger.linesStartingWith("Nolk Studio RESAMPLE"),
              std::vector<juce::String> { "Nolk Studio RESAMPLE start: pad=G2P11" });

    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    EXPECT_EQ(completions.calls, std::vector<Call> { succeeded });
    EXPECT_EQ(logger.linesStartingWith("Nolk Studio RESAMPLE").back(), "Nolk Studio RESAMPLE succeeded: pad=G2P11");

    const auto input = body->receivedInputs().front();
    EXPECT_EQ(input.kind, PadSampleJobKind::resample);
    // The index counts from 0 across groups of 16: group 2 gives (2 - 1) * 16 and pad 11 gives 10,
    // so 26.
    EXPECT_EQ(input.globalPadIndex, 16 + 10);
    ASSERT_TRUE(input.playbackDescriptor.has_value());
    EXPECT_EQ(input.playbackDescriptor->padTrackId, id);
}

// --- Finishing --------------------------------------------------------------------------------

TEST_F(ProjectSessionDestructiveEditsTest, ASucceededEditReplacesTheSampleAndKeepsTheOldOneForUndo)
{
    const auto id = pad(1, 1);
    const auto before = loadSample(id);
    const auto snapGeneration = session->getRegionSnapGeneration();
    log.clear();

    ASSERT_EQ(session->requestPadSampleTruncate(id, &engine, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    // The listener hears of the pad as soon as the job starts, before any message is dispatched,
    // so a view can show the edit in progress.
    EXPECT_EQ(log, Log { "pad " + id.value() });
    dispatchJobsUntil([&] { return ! completions.calls.empty(); });

    EXPECT_EQ(completions.calls, std::vector<Call> { succeeded });
    const auto* after = sampleOf(id);
    ASSERT_NE(after, nullptr);
    // The result is a new asset under a new id with the old display name. The old file is not
    // overwritten, which is what makes undo possible.
    EXPECT_NE(after->asset.assetId, before.asset.assetId);
    EXPECT_EQ(after->asset.displayName, before.asset.displayName);
    EXPECT_TRUE(fileOf(after->asset).existsAsFile());
    EXPECT_TRUE(session->canUndoDestructiveEdit(id));
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(id));
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(session->getRegionSnapGeneration(), snapGeneration + 1);
    // An edit run as a job stops the pad twice, while emptying a pad at once stops it only once.
    EXPECT_EQ(engine.stoppedPads, (std::vector<domain::PadTrackId> { id, id }));
    EXPECT_FALSE(anyExists(body->rendered())) << "the rendered temporary file must go";
}

// A save that replaces the package while the job stores its file can leave that file behind in
// the old package: the result must then be dropped, not point the pad at a missing file.
TEST_F(ProjectSessionDestructiveEditsTest, AResultWhoseStoredFileIsGoneIsDiscarded)
{
    const auto id = pad(1, 1);
    const auto before = loadSample(id);

    ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    // Waits by sleeping and not by dispatching. The job can store its file meanwhile, but its
    // result stays in the message queue, so the file is deleted exactly between the two.
    for (int i = 0; i < 20000 && body->stored().empty(); ++i)
        juce::Thread::sleep(1);
    ASSERT_EQ(body->stored().size(), 1u);
    ASSERT_TRUE(body->stored().front().deleteFile());

    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    EXPECT_EQ(completions.calls, std::vector<Call> { discarded });
    // The pad keeps its old sample, and no undo snapshot is left for an edit that did not happen.
    EXPECT_EQ(*sampleOf(id), before);
    EXPECT_FALSE(session->canUndoDestructiveEdit(id));
}

TEST_F(ProjectSessionDestructiveEditsTest, AnEditElsewhereWhileTheJobRunsDiscardsTheResultAndItsFile)
{
    const auto id = pad(1, 1);
    const auto before = loadSample(id);
    body->holdInRender = true;

    ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    ASSERT_TRUE(body->enteredRender.wait(20000));
    domain::PadTrackMixState quieter;
    quieter.levelDecibels = -6.0;
    // An edit to another pad is enough, as the result is checked against the whole project and not
    // just against its own pad.
    ASSERT_TRUE(session->setPadMixState(pad(3, 4), quieter));
    body->releaseRender.signal();

    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    EXPECT_EQ(completions.calls, std::vector<Call> { discarded });
    EXPECT_EQ(*sampleOf(id), before);
    EXPECT_FALSE(session->canUndoDestructiveEdit(id));
    ASSERT_EQ(body->stored().size(), 1u);
    EXPECT_FALSE(body->stored().front().exists()) << "the job's own new file is deleted";
    // Discarding must delete the job's new file only, since the pad still plays the old one.
    EXPECT_TRUE(fileOf(before.asset).existsAsFile());
}

TEST_F(ProjectSessionDestructiveEditsTest, SelectionTransportAndOtherJobsKeepTheResultFresh)
{
    const auto id = pad(1, 1);
    const auto other = pad(1, 2);
    loadSample(id);
    loadSample(other);
    body->holdInRender = true;

    ASSERT_EQ(session->requestPadSampleNormalize(id, nullptr, completions.record<PadNormalizeCompletion>()),
              PadSampleEditRequestStatus::started);
    ASSERT_TRUE(body->enteredRender.wait(20000));
    // Selection and transport are not edits to the project. If they made a result stale, merely
    // playing a pad during a job would lose the user's edit.
    session->selectPadTrack(pad(4, 4));
    session->playTransport();
    session->stopTransport();
    body->holdInRender = false;
    // The second job queues behind the held one. Requesting and running it must not make the first
    // result stale.
    ASSERT_EQ(session->requestPadSampleRemove(other, nullptr, completions.record<PadRemoveCompletion>()),
              PadSampleRemoveRequestStatus::started);
    body->releaseRender.signal();

    dispatchJobsUntil([&] { return completions.calls.size() >= 2; });
    ASSERT_EQ(completions.calls.size(), 2u);
    // Only the first result is checked. It changes the project after the second job was requested,
    // so the second is no measure of freshness here.
    EXPECT_EQ(completions.calls.front(), succeeded);
}

// Analysis describes the audio content, so it may outlive an edit only when the hash says that the
// content is the same.
TEST_F(ProjectSessionDestructiveEditsTest, AnalysisIsClearedOnlyWhenTheContentHashChanged)
{
    domain::AudioSampleAnalysis analysis;
    analysis.bpm = 120.0;
    analysis.analysisVersion = 1;

    for (const bool keepHash : { false, true })
    {
        // Each round has its own pad, so the second does not start from a sample the first has
        // edited.
        const auto id = pad(1, keepHash ? 2 : 1);
        auto sample = loadSample(id);
        sample.analysis = analysis;
        ASSERT_TRUE(session->assignAudioSampleToPad(id, sample));
        body->keepContentHash = keepHash;

        // The record is shared by the rounds. Left uncleared, the wait below would be satisfied at
        // once by the previous round's completion.
        completions.calls.clear();
        ASSERT_EQ(session->requestPadSampleNormalize(id, nullptr, completions.record<PadNormalizeCompletion>()),
                  PadSampleEditRequestStatus::started);
        dispatchJobsUntil([&] { return ! completions.calls.empty(); });
        ASSERT_EQ(completions.calls, std::vector<Call> { succeeded });
        EXPECT_EQ(sampleOf(id)->analysis.has_value(), keepHash);
    }
}

TEST_F(ProjectSessionDestructiveEditsTest, FailuresAreReportedAndChangeNothing)
{
    // One way for a job to fail, with the completion it must report. The stores field counts
    // attempts, so it is 1 when storing itself fails and 0 when the job ends before that stage.
    struct Case
    {
        const char* name;
        std::function<void(FakePadSampleJobBody&)> arrange;
        Call expected;
        int stores;
    };
    const std::vector<Case> cases {
        { "normalize needed no change", [](auto& b) { b.normalizeUnchanged = true; },
          { PadSampleJobStatus::failed, "NOTHING TO NORMALIZE" }, 0 },
        { "render failed", [](auto& b) { b.renderFails = true; },
          { PadSampleJobStatus::failed, "Source sample could not be read." }, 0 },
        { "store failed", [](auto& b) { b.storeFails = true; },
          { PadSampleJobStatus::failed, "Could not store the truncated sample." }, 1 },
    };

    const auto id = pad(1, 1);
    const auto before = loadSample(id);
    for (const auto& c : cases)
    {
        // Flags and counters start afresh for each case, or a failure arranged earlier would still
        // be active and the store count would add up.
        freshBody();
        c.arrange(*body);
        completions.calls.clear();
        const auto generation = session->getModelGeneration();

        ASSERT_EQ(session->requestPadSampleNormalize(id, nullptr, completions.record<PadNormalizeCompletion>()),
                  PadSampleEditRequestStatus::started);
        dispatchJobsUntil([&] { return ! completions.calls.empty(); });
        EXPECT_EQ(completions.calls, std::vector<Call> { c.expected }) << c.name;
        EXPECT_EQ(body->stores, c.stores) << c.name;
        EXPECT_EQ(*sampleOf(id), before) << c.name;
        // A failed job must not advance the generation, because that would make other running jobs
        // stale for nothing.
        EXPECT_EQ(session->getModelGeneration(), generation) << c.name;
        EXPECT_FALSE(session->canUndoDestructiveEdit(id)) << c.name;
        EXPECT_FALSE(session->isPadDestructiveEditInProgress(id)) << c.name;
        EXPECT_FALSE(anyExists(body->rendered())) << c.name;
    }
}

TEST_F(ProjectSessionDestructiveEditsTest, AFreshResampleEmptiesTheChainAndItsLanesAndTellsTheMixerLater)
{
    nolk::test::CapturingLogger logger;
    const auto id = pad(1, 1);
    const auto dry = loadSample(id);

    domain::InsertEffectState delay;
    delay.id = "fx1";
    domain::InsertEffectChain chain;
    chain.effects.push_back(delay);
    ASSERT_TRUE(session->findMutablePadTrack(id)->setInsertChain(chain));
    domain::AutomationLane lane;
    // The lane names its effect by id. Once the chain is emptied it would control an effect that
    // no longer exists, so the lane has to go together with the chain.
    lane.parameterId = "insert:fx1:bypass";
    lane.points = { { 0.0, 0.0 }, { 4.0, 1.0 } };
    ASSERT_TRUE(session->setPadAutomationLane(id, lane));

    // Starts at -1 so that a callback that never ran cannot be mistaken for one that counted zero
    // notes.
    long mixerNotesAtCompletion = -1;
    ASSERT_EQ(session->requestPadSampleResample(id, &engine,
                                                [&](PadResampleCompletion completion)
                                                {
                                                    // Counted inside the callback, because only there
                                                    // can the order of the completion and the mixer note
                                                    // be seen.
                                                    mixerNotesAtCompletion = std::count(log.begin(), log.end(), "mixer");
                                                    completions.calls.emplace_back(completion.status, completion.message);
                                                }),
              PadSampleResampleRequestStatus::started);
    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    ASSERT_EQ(completions.calls, std::vector<Call> { succeeded });

    const auto& printed = *session->findPadTrack(id);
    EXPECT_TRUE(printed.insertChain().effects.empty());
    EXPECT_EQ(printed.automationState().laneForParameter("insert:fx1:bypass"), nullptr);
    EXPECT_EQ(mixerNotesAtCompletion, 0) << "the mixer hears of it asynchronously";
    // The note comes with a later message, so dispatching goes on after the completion. Exactly
    // one note is expected for the emptied chain.
    dispatchJobsUntil([&] { return std::count(log.begin(), log.end(), "mixer") > 0; });
    EXPECT_EQ(std::count(log.begin(), log.end(), "mixer"), 1);

    EXPECT_TRUE(session->undoDestructiveEdit(id, &engine));
    // The dry sample is back, but its effects are not: after undoing a resample the pad plays
    // without the chain it had before.
    EXPECT_EQ(sampleOf(id)->asset, dry.asset);
    EXPECT_TRUE(session->findPadTrack(id)->insertChain().effects.empty()) << "undo gives back the sample only";
}

TEST_F(ProjectSessionDestructiveEditsTest, AStaleResampleIsDiscardedAndLogged)
{
    nolk::test::CapturingLogger logger;
    const auto id = pad(2, 11);
    loadSample(id);
    body->holdInRender = true;

    ASSERT_EQ(session->requestPadSampleResample(id, &engine, completions.record<PadResampleCompletion>()),
              PadSampleResampleRequestStatus::started);
    ASSERT_TRUE(body->enteredRender.wait(20000));
    // Renaming an unrelated pad counts as an edit of the project, so the resample no longer
    // matches it when it finishes.
    ASSERT_TRUE(session->renamePadTrack(pad(1, 1), "KICK"));
    body->releaseRender.signal();

    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    EXPECT_EQ(completions.calls, std::vector<Call> { discarded });
    // A discarded resample still logs its end, so each start line in the log is followed by an
    // outcome here.
    EXPECT_EQ(logger.linesStartingWith("Nolk Studio RESAMPLE").back(), "Nolk Studio RESAMPLE discarded: pad=G2P11");
    EXPECT_FALSE(body->stored().front().exists());
}

TEST_F(ProjectSessionDestructiveEditsTest, ReplacingTheProjectWhileAJobRunsDiscardsItsResult)
{
    const auto id = pad(1, 1);
    loadSample(id);
    body->holdInRender = true;

    ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    ASSERT_TRUE(body->enteredRender.wait(20000));
    // The render is still held at this point, so creating the project does not wait for the job.
    // The pad stops counting as busy at once.
    ASSERT_TRUE(session->createNewProject().ok);
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(id));
    body->releaseRender.signal();

    dispatchJobsUntil([&] { return ! completions.calls.empty(); });
    // The request still gets its completion although its project is gone, so a caller waiting for
    // the outcome is not left hanging.
    EXPECT_EQ(completions.calls, std::vector<Call> { discarded });
    EXPECT_FALSE(body->stored().front().exists());
    // The new project has a pad with the same id. It must stay empty, which an id comparison alone
    // would not ensure.
    EXPECT_EQ(sampleOf(id), nullptr);
}

TEST_F(ProjectSessionDestructiveEditsTest, AResultArrivingAfterTheSessionIsGoneIsDropped)
{
    const auto id = pad(1, 1);
    loadSample(id);
    ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    // Sleeps without dispatching, so whatever the job posts cannot be handled before the session
    // is destroyed below.
    for (int i = 0; i < 20000 && body->stores == 0; ++i)
        juce::Thread::sleep(1);

    // TearDown skips a null session, so the listener is removed here while the session still
    // exists.
    session->removeListener(listener);
    session.reset();
    dispatchPending();
    EXPECT_TRUE(completions.calls.empty());
}

// --- Stopping ---------------------------------------------------------------------------------

TEST_F(ProjectSessionDestructiveEditsTest, AJobStoppedBetweenStagesDeletesItsFilesAndPostsNothing)
{
    // Names the stage in which the job is stopped and the way it is stopped: by destroying the
    // session, or by draining its jobs and keeping it.
    struct Case
    {
        const char* name;
        bool holdInStore;
        bool destroySession; // otherwise drain
    };

    for (const auto& c : { Case { "stopped in render, session destroyed", false, true },
                           Case { "stopped in store, jobs drained", true, false } })
    {
        // The first case destroys the session. SetUp builds another, so the next case has one to
        // work with.
        if (session == nullptr)
            SetUp();
        freshBody();
        // The chosen stage waits until it is asked to stop, which places the stop inside that
        // stage and not before or after it.
        body->holdRenderUntilStopped = ! c.holdInStore;
        body->holdStoreUntilStopped = c.holdInStore;
        completions.calls.clear();

        const auto id = pad(1, 1);
        loadSample(id);
        ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
                  PadSampleEditRequestStatus::started);
        ASSERT_TRUE(body->enteredStopWait.wait(20000)) << c.name;

        session->removeListener(listener);
        // Stopping happens on a second thread while this one sits in join and dispatches nothing.
        // It must therefore finish without the message loop, or the test would hang.
        std::thread stopper([&] {
            if (c.destroySession)
                session.reset();
            else
                session->drainJobs();
        });
        stopper.join();

        EXPECT_TRUE(body->sawStopRequest) << c.name << ": the stage must end by itself, not be killed";
        // A job stopped in render must not go on to store, so its count stays 0. In the other case
        // the store had already begun and counts as 1.
        EXPECT_EQ(body->stores, c.holdInStore ? 1 : 0) << c.name;
        EXPECT_FALSE(anyExists(body->rendered())) << c.name;
        EXPECT_FALSE(anyExists(body->stored())) << c.name;
        dispatchPending();
        EXPECT_TRUE(completions.calls.empty()) << c.name;
        // Puts the listener back after a drain, since the session lives on and TearDown expects to
        // remove it.
        if (session != nullptr)
            session->addListener(listener);
    }
}

// --- Undo -------------------------------------------------------------------------------------

TEST_F(ProjectSessionDestructiveEditsTest, UndoAfterTwoEditsRestoresTheSampleFromBeforeTheSecond)
{
    const auto id = pad(1, 1);
    const auto original = loadSample(id);

    ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    // The first edit has to finish before the second is requested; otherwise the second result
    // would be stale and be discarded.
    dispatchJobsUntil([&] { return completions.calls.size() >= 1; });
    const auto afterFirst = *sampleOf(id);
    ASSERT_EQ(session->requestPadSampleNormalize(id, nullptr, completions.record<PadNormalizeCompletion>()),
              PadSampleEditRequestStatus::started);
    dispatchJobsUntil([&] { return completions.calls.size() >= 2; });
    const auto afterSecond = *sampleOf(id);
    ASSERT_EQ(completions.calls, (std::vector<Call> { succeeded, succeeded }));

    const auto generation = session->getModelGeneration();
    EXPECT_TRUE(session->undoDestructiveEdit(id, &engine));
    // Only one step is kept per pad: the second edit replaced the first snapshot, so undo leads to
    // the sample after the first edit and not to the original.
    EXPECT_TRUE(audioSampleSourceEquals(*sampleOf(id), afterFirst));
    // Undo is itself an edit and moves the generation forward, so a job requested before it would
    // finish stale.
    EXPECT_GT(session->getModelGeneration(), generation);
    EXPECT_FALSE(session->canUndoDestructiveEdit(id));
    EXPECT_FALSE(session->undoDestructiveEdit(id, &engine));

    // Nothing is deleted while editing; the two files no pad plays wait for the next save.
    for (const auto* asset : { &original.asset, &afterFirst.asset, &afterSecond.asset })
        EXPECT_TRUE(fileOf(*asset).existsAsFile()) << asset->assetId;
    const auto& marked = session->assetsMarkedForRemoval();
    const auto isMarked = [&marked](const domain::AudioAssetReference& asset)
    {
        return std::any_of(marked.begin(), marked.end(), [&asset](const auto& m) { return m == asset; });
    };
    // The original is out of reach once the second edit has taken over the snapshot, and the
    // undone result is no longer played. The sample from the first edit is back on the pad and
    // must not be marked.
    EXPECT_TRUE(isMarked(original.asset));
    EXPECT_TRUE(isMarked(afterSecond.asset));
    EXPECT_FALSE(isMarked(afterFirst.asset));
}

TEST_F(ProjectSessionDestructiveEditsTest, UndoForAPadThatIsGoneForgetsItsSnapshot)
{
    const auto gone = pad(9, 1);
    // Plants a snapshot directly under an id the project does not have, with a sample borrowed
    // from a real pad, because an ordinary edit needs an existing pad.
    ProjectSessionTestAccess::keepUndoSnapshot(*session, gone, loadSample(pad(1, 1)));
    ASSERT_TRUE(session->canUndoDestructiveEdit(gone));

    // The undo fails but still drops the snapshot, so canUndoDestructiveEdit does not go on
    // offering a step that cannot work. The engine is left alone.
    EXPECT_FALSE(session->undoDestructiveEdit(gone, &engine));
    EXPECT_FALSE(session->canUndoDestructiveEdit(gone));
    EXPECT_FALSE(session->undoDestructiveEdit(gone, &engine));
    EXPECT_TRUE(engine.stoppedPads.empty());
}

TEST_F(ProjectSessionDestructiveEditsTest, TheSavedPackageKeepsEveryAssetThroughEditsAndUndo)
{
    const auto id = pad(1, 1);
    loadSample(id);
    // Saved before the edits and not again afterwards, so the project on disk keeps referring to
    // the original sample.
    const auto saved = session->saveCurrentProjectAs("Edits");
    ASSERT_TRUE(saved.ok) << saved.message;

    for (std::size_t i = 1; i <= 2; ++i)
    {
        ASSERT_EQ(session->requestPadSampleTruncate(id, nullptr, completions.record<PadTruncateCompletion>()),
                  PadSampleEditRequestStatus::started);
        // The record is not cleared between rounds, so round i waits for i completions in all.
        dispatchJobsUntil([&] { return completions.calls.size() >= i; });
    }
    ASSERT_EQ(completions.calls, (std::vector<Call> { succeeded, succeeded }));
    ASSERT_TRUE(session->undoDestructiveEdit(id, nullptr));

    const auto loaded = session->libraryService().loadPackage(saved.packageLocation);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
}

} // namespace
} // namespace nolk::runtime
