// The silence tools on real clips (1 s tone, 2 s zeros, 1 s tone): the analysis, and the removal
// jobs from the call through the pool to the cuts, with the controller's own undo history.
#include "McpAudioClipHandlerFixture.h"
#include "domain/AudioTrackModel.h"
#include "ToolErrorMessage.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/tools/McpSilenceHandlers.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "mcp/tools/McpTempoSignatureHandlers.h"
#include "platform/JoiningThreadPool.h"

#include <atomic>
#include <memory>
#include <stdexcept>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// Drives the silence analysis and the two removal tools against the headless host. A removal call
// answers at once with a running job; the pool analyses the clips, and the cuts are made later in
// a completion on the message thread, which is also the test's thread. Tests can therefore put an
// edit or an open gesture between the call and the commit. Outcomes are read from the finished
// job, the arrangement text, the undo names and the temporary folder. Two tests start the job on a
// pool of their own to control when it runs or how it commits.
class McpSilenceHandlersTest : public McpAudioClipHandlerFixture
{
protected:
    juce::var analyze(const juce::var& arguments) { return handlers::analyzeAudioClipSilence(host.service())(arguments); }
    juce::var removeFromClip(const juce::var& arguments)
    {
        return handlers::removeSilenceFromAudioClip(host.service())(arguments);
    }
    juce::var removeFromTrack(const juce::var& arguments)
    {
        return handlers::removeSilenceFromAudioTrack(host.service())(arguments);
    }

    std::vector<std::uint64_t> clipsOf(std::uint64_t audioTrackId)
    {
        return host.service().currentAudioClipIdsForTrack(audioTrackId);
    }

    std::int64_t totalLengthTicks(std::uint64_t audioTrackId)
    {
        std::int64_t total = 0;
        // The ids come from the service's current list, so each lookup is expected to find its
        // clip and is used without a null check.
        for (const auto id : clipsOf(audioTrackId))
            total += arrangement().findAudioClip(id)->timelineLengthTicks;
        return total;
    }

    juce::Array<juce::File> temporaryFiles() const
    {
        // The search goes into subfolders. The folder belongs to the user and not to one test, so
        // callers compare the list before and after and don't expect it to be empty.
        return audio::PrivateTemporaryFolder::forCurrentUser().folder().findChildFiles(juce::File::findFiles, true);
    }
};

TEST_F(McpSilenceHandlersTest, TheAnalysisFindsTheGapWithTheDefaultsAndChecksNoGeneration)
{
    // juce::var takes a signed 64-bit integer but no unsigned one, hence the cast wherever an id
    // becomes an argument.
    const auto clip = static_cast<juce::int64>(importToneGapTone().audioClipId);
    const auto before = arrangementText();

    // No freshness check: a stale generation is no reason to refuse a read.
    const auto result = analyze(json::object({ { "audioClipId", clip }, { "expectedGeneration", generation() + 5 } }));
    // The reply gives back the settings it used, which shows the defaults for the three arguments
    // left out.
    EXPECT_EQ(static_cast<double>(result["thresholdDb"]), -45.0);
    EXPECT_EQ(static_cast<double>(result["minSilenceMs"]), 250.0);
    EXPECT_EQ(static_cast<double>(result["paddingMs"]), 80.0);
    EXPECT_EQ(static_cast<int>(result["silenceCount"]), 1);
    EXPECT_EQ(static_cast<int>(result["audioSegmentCount"]), 2);
    ASSERT_EQ(result["segments"].size(), 3);
    ASSERT_EQ(result["removableSilences"].size(), 1);
    // The default padding is taken off both ends of the gap: 2000 - 2 * 80 = 1840 ms can be
    // removed, give or take 10 ms.
    EXPECT_NEAR(static_cast<double>(result["removableSilences"][0]["durationMs"]), 2000.0 - 2 * 80.0, 10.0);

    const auto silencesOnly = analyze(json::object({ { "audioClipId", clip },
                                                     { "includeAudioSegments", false },
                                                     { "paddingMs", 0 },
                                                     { "minSilenceMs", 2500 } }));
    // A padding of 0 is kept as a given value and not replaced by the default of 80.
    EXPECT_EQ(static_cast<double>(silencesOnly["paddingMs"]), 0.0);
    EXPECT_EQ(static_cast<int>(silencesOnly["silenceCount"]), 0) << "2 s is shorter than the minimum asked";

    const auto listed = analyze(json::object({ { "audioClipId", clip }, { "includeAudioSegments", false } }));
    // Without the two audio segments only the silence is left of the three listed above.
    ASSERT_EQ(listed["segments"].size(), 1);
    EXPECT_EQ(listed["segments"][0]["kind"].toString(), "silence");
    EXPECT_EQ(arrangementText(), before);
}

TEST_F(McpSilenceHandlersTest, RefusedArgumentsNameTheFirstBadOneAndStartNoJob)
{
    const auto clip = static_cast<juce::int64>(importToneGapTone().audioClipId);
    // Asking for the next number uses one up itself, so with no job started in between the second
    // answer is exactly one higher.
    const auto jobNumber = nextJobNumber();
    struct Case
    {
        // Each lambda has a type of its own; std::function lets the three tools share one table.
        std::function<juce::var(const juce::var&)> tool;
        juce::var arguments;
        std::string message;
    };
    const auto analysis = [this](const juce::var& a) { return analyze(a); };
    const auto clipRemoval = [this](const juce::var& a) { return removeFromClip(a); };
    const auto trackRemoval = [this](const juce::var& a) { return removeFromTrack(a); };
    // Each row that names a real clip has one bad value, often just past a limit, such as 19 where
    // 20 is the least or 5001 where 5000 is the most. A null padding counts as a wrong type, not
    // as left out. An unknown track is refused here, but an unknown clip given to the clip removal
    // is not: it starts a job that fails, as a later test shows. The stale row asks for a
    // generation ahead of the project, so a mismatch in that direction is refused too.
    const std::vector<Case> cases {
        { analysis, json::object({ { "audioClipId", 0 } }), "audioClipId must be between 1 and 2147483647" },
        { analysis, json::object({ { "audioClipId", 2147483648LL } }), "audioClipId must be between 1 and 2147483647" },
        { analysis, json::object({ { "audioClipId", 999999 } }), "Unknown or invalid audioClipId" },
        { analysis, json::object({ { "audioClipId", clip }, { "thresholdDb", 0.5 } }),
          "thresholdDb must be between -96 and 0" },
        { analysis, json::object({ { "audioClipId", clip }, { "minSilenceMs", 19 } }),
          "minSilenceMs must be between 20 and 60000" },
        { analysis, json::object({ { "audioClipId", clip }, { "paddingMs", juce::var() } }), "paddingMs must be a number" },
        { analysis, json::object({ { "audioClipId", clip }, { "includeAudioSegments", 1 } }),
          "includeAudioSegments must be a boolean" },
        { clipRemoval, json::object({ { "audioClipId", clip }, { "expectedGeneration", generation() + 1 } }),
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation())
              + ". Re-read state (nolk_get_project_state) and retry." },
        { clipRemoval, json::object({ { "audioClipId", clip }, { "paddingMs", 5001 } }),
          "paddingMs must be between 0 and 5000" },
        { trackRemoval, json::object({ { "audioTrackId", 999999 } }), "Unknown audioTrackId" },
        { trackRemoval, json::object({ { "audioTrackId", 2147483648LL } }),
          "audioTrackId must be between 1 and 2147483647" },
        { trackRemoval, json::object({}), "Missing required argument: audioTrackId" },
    };
    const auto before = arrangementText();
    const auto generationBefore = generation();
    // Structured bindings can't be captured directly by a lambda in C++17, so init captures give
    // them names of their own.
    for (const auto& [tool, arguments, message] : cases)
        EXPECT_EQ(messageOf([&tool = tool, &arguments = arguments] { tool(arguments); }), message) << juce::JSON::toString(arguments, true);

    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_TRUE(undoNames().empty());
    // None of the refusals used up a job id.
    EXPECT_EQ(nextJobNumber(), jobNumber + 1);
}

TEST_F(McpSilenceHandlersTest, AClipJobCutsTheGapAsOneStepAndPaddingDecidesHowMuch)
{
    // A whole clip is 4 s or 768 ticks. Without padding the cut takes 384 of them; with 80 ms at
    // both sides it takes 1.84 s or 353.28 ticks, which leaves 414.72.
    for (const auto& [paddingMs, keptTicks] : std::vector<std::pair<double, double>> {
             { 0.0, 384.0 },       // 2 s of tone at 120 BPM: 192 ticks a second
             { 80.0, 384.0 + 30.72 } }) // and 80 ms kept at both sides of the cut
    {
        SCOPED_TRACE(paddingMs);
        const auto imported = importToneGapTone();
        const auto clip = static_cast<juce::int64>(imported.audioClipId);
        // Read anew in each round, because the step of the first round is still in the history
        // when the second one starts.
        const auto undoBefore = undoNames();

        const auto started = removeFromClip(withGeneration(json::object({ { "audioClipId", clip }, { "paddingMs", paddingMs } })));
        EXPECT_TRUE(static_cast<bool>(started["ok"]));
        EXPECT_EQ(started["status"].toString(), "running");
        EXPECT_EQ(started["operation"].toString(), "remove_silence_from_audio_clip");
        EXPECT_EQ(started["target"].toString(), "AUDIO CLIP " + juce::String(clip));
        // Nothing is held open while the pool analyses.
        EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());

        const auto done = finishedJob(started["jobId"].toString());
        EXPECT_EQ(done["status"].toString(), "succeeded");
        EXPECT_EQ(done["message"].toString(), "Removed 1 silence ranges");
        // The job reports the generation reached after its own cut, not the one it started from.
        EXPECT_EQ(static_cast<int>(done["finishedGeneration"]), generation());
        ASSERT_EQ(clipsOf(imported.audioTrackId).size(), 2u);
        // The tolerance of 3 ticks is about 16 ms, far less than the 30.72 ticks between the two
        // paddings, so neither result can pass for the other.
        EXPECT_NEAR(static_cast<double>(totalLengthTicks(imported.audioTrackId)), keptTicks, 3.0);

        auto expectedUndo = undoBefore;
        expectedUndo.push_back("Remove silence from AUDIO CLIP " + juce::String(clip));
        EXPECT_EQ(undoNames(), expectedUndo);
    }
}

TEST_F(McpSilenceHandlersTest, JobsThatCutNothingEndWithoutAStep)
{
    // The predicate answers true for each frame, so the tone runs through all 2 s and leaves no
    // gap to find.
    const auto tone = importClip("TONE", toneWhere(seconds(2.0), [](std::int64_t) { return true; }));
    const auto gapped = importToneGapTone();
    const auto reversed = importToneGapTone();
    ASSERT_TRUE(arrangement().setAudioClipReverse(reversed.audioClipId, true));
    // The clip was reversed directly in the arrangement, so the session has to be told that the
    // sequencer state changed.
    host.session().markSequencerStateDirty(host.sequencer(), false);
    std::uint64_t emptyTrack = 0;
    ASSERT_TRUE(host.session().createAudioTrackForSongTimeline(host.sequencer(), emptyTrack,
                                                                domain::AudioTrackChannelMode::stereo));

    struct Case
    {
        const char* name;
        // The calls are stored and not made here, so each job starts in the loop, after the text
        // to compare with has been taken, and finishes before the next one starts.
        std::function<juce::var()> start;
        const char* status;
        const char* message;
    };
    const auto clipArguments = [](std::uint64_t id) {
        return json::object({ { "audioClipId", static_cast<juce::int64>(id) } });
    };
    // The unknown and the reversed clip pass the argument checks and answer as running; their
    // failure shows only in the job. A track with nothing to cut still succeeds, and a clip counts
    // as processed even when its 2 s gap is below the 3 s asked for.
    const std::vector<Case> cases {
        { "no long silence", [&] { return removeFromClip(clipArguments(tone.audioClipId)); }, "succeeded",
          "Removed 0 silence ranges" },
        { "unknown clip", [&] { return removeFromClip(clipArguments(999999)); }, "failed",
          "Unknown or invalid audioClipId" },
        { "reversed clip", [&] { return removeFromClip(clipArguments(reversed.audioClipId)); }, "failed",
          "Silence removal is not available for reversed audio clips" },
        { "track without clips",
          [&] { return removeFromTrack(json::object({ { "audioTrackId", static_cast<juce::int64>(emptyTrack) } })); },
          "succeeded", "Processed 0 clips and removed 0 silence ranges" },
        { "a gap shorter than asked",
          [&] {
              return removeFromTrack(json::object({ { "audioTrackId", static_cast<juce::int64>(gapped.audioTrackId) },
                                                    { "minSilenceMs", 3000 } }));
          },
          "succeeded", "Processed 1 clips and removed 0 silence ranges" },
    };
    const auto before = arrangementText();
    for (const auto& [name, start, status, message] : cases)
    {
        SCOPED_TRACE(name);
        const auto started = start();
        EXPECT_TRUE(static_cast<bool>(started["ok"]));
        EXPECT_EQ(started["status"].toString(), "running");
        const auto done = finishedJob(started["jobId"].toString());
        EXPECT_EQ(done["status"].toString(), status);
        EXPECT_EQ(done["message"].toString(), message);
    }
    EXPECT_EQ(arrangementText(), before);
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(McpSilenceHandlersTest, AnEditBeforeTheCommitOrAnOpenGestureCutsNothing)
{
    const auto imported = importToneGapTone();
    // No expectedGeneration is given, so the call itself has nothing to refuse; it is the job that
    // notices the change.
    const auto clip = json::object({ { "audioClipId", static_cast<juce::int64>(imported.audioClipId) } });

    // The completion is posted to this thread: the tempo change lands before it.
    const auto tempoChanged = removeFromClip(clip)["jobId"].toString();
    handlers::setTempo(host.service())(json::object({ { "bpm", 130 } }));
    // Taken after the tempo change, which has to stay. Both halves of the test compare with this
    // text.
    const auto afterTempo = arrangementText();
    const auto rejected = finishedJob(tempoChanged);
    EXPECT_EQ(rejected["status"].toString(), "rejected");
    EXPECT_EQ(rejected["message"].toString(),
              "Project changed while silence analysis was running; re-read state and retry");
    EXPECT_EQ(arrangementText(), afterTempo);
    EXPECT_EQ(undoNames(), Names { "Change TEMPO" });

    // A gesture the user holds open at commit time: the job does not hide its cuts in it.
    const auto gestureHeld = removeFromClip(clip)["jobId"].toString();
    hooks->gesture.beginProjectSnapshotUndoGesture("User drag");
    const auto refused = finishedJob(gestureHeld);
    // Closed before the checks and cancelled instead of committed, so the drag adds no step to the
    // names compared below.
    hooks->gesture.cancelProjectSnapshotUndoGesture();
    EXPECT_EQ(refused["status"].toString(), "rejected");
    EXPECT_EQ(refused["message"].toString(), "Could not start undo gesture; another edit may be active");
    EXPECT_EQ(arrangementText(), afterTempo);
    EXPECT_EQ(undoNames(), Names { "Change TEMPO" });
}

TEST_F(McpSilenceHandlersTest, ATrackJobIsOneStepThatUndoesEveryClipsCuts)
{
    const auto first = importToneGapTone();
    const auto track = first.audioTrackId;
    importToneGapTone(1536, track, first.audioLaneId);
    const auto before = arrangementText();
    ASSERT_EQ(clipsOf(track).size(), 2u);

    const auto started = removeFromTrack(
        withGeneration(json::object({ { "audioTrackId", static_cast<juce::int64>(track) } })));
    EXPECT_EQ(started["operation"].toString(), "remove_silence_from_audio_track");
    EXPECT_EQ(started["target"].toString(), "AUDIO TRACK " + juce::String(static_cast<juce::int64>(track)));
    const auto done = finishedJob(started["jobId"].toString());
    EXPECT_EQ(done["status"].toString(), "succeeded");
    EXPECT_EQ(done["message"].toString(), "Processed 2 clips and removed 2 silence ranges");
    // Each of the two clips is cut once in the middle, which makes four.
    EXPECT_EQ(clipsOf(track).size(), 4u);
    EXPECT_EQ(undoNames(), Names { "Remove silence from AUDIO TRACK " + juce::String(static_cast<juce::int64>(track)) });

    // A single undo has to bring back both clips, since the job recorded one step for the whole
    // track.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(arrangementText(), before);
}

// The call answers with its job id before any clip is rendered: the renders of long clips once
// ran inside the call and passed the transport's 10 s limit.
TEST_F(McpSilenceHandlersTest, TheJobIdComesBeforeAnyClipIsRendered)
{
    const auto first = importToneGapTone();
    const auto track = first.audioTrackId;
    importToneGapTone(1536, track, first.audioLaneId);
    // Taken after both imports, so that files they may leave do not count as renders.
    const auto filesBefore = temporaryFiles();

    // The pool's one thread is busy until the test lets it go.
    platform::JoiningThreadPool pool(1, "silence removal test");
    std::atomic<bool> release { false };
    pool.addJob([&release] {
        while (! release.load())
            juce::Thread::sleep(1);
    });

    // Started directly because the tool would use the service's own pool, which the test can't
    // block. The job is still registered with the host's service, so its result is found by id as
    // usual. No commit function is passed, so the default one makes the cuts.
    const auto jobId = startSilenceRemovalJobOnPool(pool, host.service(), clipsOf(track), {},
                                                    trackSilenceRemovalOperation, audioTrackLabel(track));
    // These checks must not end the test: the blocking job loops until release is set and reads it
    // by reference, so each way out has to pass the line that sets it.
    EXPECT_EQ(temporaryFiles(), filesBefore) << "nothing rendered on the calling thread";
    // A job counts as running from the moment it is accepted, even while it waits behind another.
    EXPECT_EQ(host.service().asyncJobResult(jobId)["status"].toString(), "running");

    release = true;
    const auto done = finishedJob(jobId);
    EXPECT_EQ(done["status"].toString(), "succeeded");
    EXPECT_EQ(done["message"].toString(), "Processed 2 clips and removed 2 silence ranges");
    EXPECT_EQ(temporaryFiles(), filesBefore) << "the renders are gone once analysed";
}

// A cut that throws halfway: the clips already cut are put back, and no step is recorded.
TEST_F(McpSilenceHandlersTest, ACommitThrowingAtTheSecondOfThreeClipsLeavesAllThreeAsTheyWere)
{
    const auto first = importToneGapTone();
    const auto track = first.audioTrackId;
    importToneGapTone(1536, track, first.audioLaneId);
    // A 4 s clip is 768 ticks long at 120 BPM, so clips placed 1536 ticks apart do not touch.
    importToneGapTone(3072, track, first.audioLaneId);
    ASSERT_EQ(clipsOf(track).size(), 3u);
    const auto before = arrangementText();
    const auto generationBefore = generation();

    // A plain int is enough, as the commits run in the completion on this thread and not on the
    // pool.
    int commits = 0;
    auto& service = host.service();
    // The job as the service runs it, on a pool of the test's own, with a commit that fails.
    platform::JoiningThreadPool pool(1, "silence removal test");
    const auto jobId = startSilenceRemovalJobOnPool(
        pool, service, clipsOf(track), {}, trackSilenceRemovalOperation, audioTrackLabel(track),
        [&](std::uint64_t clip, const std::vector<SilenceRemovalRange>& ranges) {
            // The first clip is really cut by the service, so there is something to put back when
            // the second one throws.
            if (++commits == 2)
                throw std::runtime_error("Audio clip cut failed");
            return service.commitSilenceRemovalForAudioClip(clip, ranges);
        });

    const auto done = finishedJob(jobId);
    // The third clip is never tried: the job stops at the first commit that throws.
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(done["status"].toString(), "failed");
    EXPECT_EQ(done["message"].toString(), "Audio clip cut failed");
    EXPECT_EQ(arrangementText(), before);
    EXPECT_NE(generation(), generationBefore) << "the restore itself counts as a change";
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());
}

// Run under the address and thread checkers: a service that goes while its job waits behind
// another or runs posts nothing that acts, cuts nothing and leaves no rendered copy behind.
TEST_F(McpSilenceHandlersTest, AServiceDestroyedWhileAJobWaitsOrRunsDoesNothingMore)
{
    const auto imported = importToneGapTone();
    const auto filesBefore = temporaryFiles();
    const auto before = arrangementText();
    const auto clip = json::object({ { "audioClipId", static_cast<juce::int64>(imported.audioClipId) } });

    // One job goes straight to the idle pool thread; three make sure that some are queued behind
    // it.
    for (const int jobs : { 1, 3 })
    {
        SCOPED_TRACE(jobs);
        // A second service on the same session and engine, so it can be destroyed while the
        // fixture's host and its own service stay alive.
        auto service = std::make_unique<desktop::DesktopMcpService>(host.session(), host.audioEngine(),
                                                                    desktop::DesktopMcpService::Callbacks {});
        // One pool thread: of three jobs the later ones may still wait when the service goes.
        for (int job = 0; job < jobs; ++job)
            EXPECT_EQ(handlers::removeSilenceFromAudioClip(*service)(clip)["status"].toString(), "running");
        // The service waits for its pool, so whatever the job posted is queued before the marker.
        service.reset();
        // The flag is shared with the posted message, so it still exists if the assertion below
        // gives up waiting and the message runs later.
        auto markerRan = std::make_shared<std::atomic<bool>>(false);
        // Messages are handled in the order they were posted, so once the marker has run, whatever
        // the jobs posted before it has run too.
        juce::MessageManager::callAsync([markerRan] { *markerRan = true; });
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return markerRan->load(); }, std::chrono::seconds(30)));
        EXPECT_EQ(arrangementText(), before);
        EXPECT_EQ(temporaryFiles(), filesBefore);
    }
    EXPECT_TRUE(undoNames().empty());
}
} // namespace
} // namespace nolk::mcp::test
