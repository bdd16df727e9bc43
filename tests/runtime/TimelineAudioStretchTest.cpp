// Timeline audio clips stretched and bent on the session's worker: the request codes, the
// finishing step, what is discarded, and what survives a save.
#include "FakeSequencerEngine.h"
#include "TimelineSessionFixture.h"
#include "project/PackageFileSystem.h"
#include "project/ProjectAssetStore.h"
#include "project/ProjectLibraryOptions.h"
#include "tests/runtime/SessionJobSteps.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace nolk::runtime
{
namespace
{

using Completion = TimelineAudioStretchCompletion;
using Request = TimelineAudioStretchRequest;

// The real render and import, with the import able to fail or to wait after it stored its file.
class SteppableStretchJobBody final : public TimelineAudioStretchJobBody
{
public:
    // The switches are plain bools read on the worker, so a test must set them before the job body
    // can reach them: before the request, or while the worker is still blocked.
    bool importFails { false };
    juce::String importFailure;
    bool holdAfterImport { false };
    bool holdBeforeImport { false };
    // These events are manual-reset: once signalled they stay so until reset. The worker signals
    // the held events and importDone, the test signals releaseImport, and a wait that begins after
    // the signal returns at once.
    juce::WaitableEvent heldAfterImport { true };
    juce::WaitableEvent heldBeforeImport { true };
    juce::WaitableEvent releaseImport { true };
    juce::WaitableEvent importDone { true };
    std::atomic<int> renders { 0 };

    audio::AudioSampleCropRenderResult render(const TimelineAudioStretchJobInput& input) override
    {
        // Counted before rendering, so a render that fails is counted too.
        ++renders;
        // The worker appends here while the test may ask for a copy, hence the lock on both sides.
        const std::lock_guard lock(mutex);
        inputs.push_back(input);
        return real.render(input);
    }

    audio::AudioAssetImportResult import(const juce::File& rendered, const project::ProjectAssetStore& store) override
    {
        if (holdBeforeImport)
        {
            heldBeforeImport.signal();
            // The time limit lets the worker go on after 20 s if a test never releases it, rather
            // than hang the run.
            releaseImport.wait(20000);
        }
        // Returns before the real import, so a simulated failure stores no file.
        if (importFails)
        {
            audio::AudioAssetImportResult failed;
            failed.errorMessage = importFailure;
            return failed;
        }
        auto imported = real.import(rendered, store);
        // Signalled as soon as the real import has returned and before the optional hold, so a
        // waiting test knows that the import step is over although the job is not.
        importDone.signal();
        if (holdAfterImport)
        {
            heldAfterImport.signal();
            releaseImport.wait(20000);
        }
        return imported;
    }

    // Returns a copy made under the lock, which the test can inspect while the worker adds more.
    std::vector<TimelineAudioStretchJobInput> receivedInputs()
    {
        const std::lock_guard lock(mutex);
        return inputs;
    }

private:
    RenderingTimelineAudioStretchJobBody real;
    std::mutex mutex;
    std::vector<TimelineAudioStretchJobInput> inputs;
};

// Completions as they arrive, on the message thread.
struct CompletionLog
{
    std::vector<Completion> received;

    // The function holds a pointer to this log, so the log must outlive the requests it is given
    // to.
    std::function<void(Completion)> callback()
    {
        return [this](Completion completion) { received.push_back(std::move(completion)); };
    }
};

// Lets a test run code in the middle of a save: after the package's audio has been gathered
// into the new folder, before that folder replaces the package.
struct InterruptibleFileSystem final : project::PackageFileSystem
{
    bool writeFile(const juce::File& file, const std::string& bytes) const override
    {
        // The hook is taken out of the member before it is called, so it runs for one manifest
        // only, and a test can tell from the empty member that it ran. The member is mutable
        // because this override is const.
        if (file.getFileName() == "manifest.json" && beforeManifest)
            std::exchange(beforeManifest, {})();
        return project::PackageFileSystem::writeFile(file, bytes);
    }

    mutable std::function<void()> beforeManifest;
};

// A second session with its own engine, library and one 1 s clip "ONE", for tests that need
// to end the session early or to step into its saves.
struct SeparateTimelineSession
{
    // EXPECT is used here because the fatal ASSERT macros return from the function, which does not
    // compile in a constructor.
    SeparateTimelineSession()
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        // The test keeps its own pointer to the file system, so it can install the hook later,
        // when the session already uses it.
        options.fileSystem = fileSystem;
        session = std::make_unique<ProjectSession>(domain::createDefaultDesktopProject(),
                                                   project::ProjectLibraryService { std::move(options) });

        const auto file = folder.file("ONE.wav");
        nolk::test::GeneratedAudio audio;
        audio.numFrames = 44100;
        audio.sample = nolk::test::GeneratedAudioFiles::constant(0.25f);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        // Placed at tick 0. One second at 120 BPM is 192 ticks, so a request for 384 ticks doubles
        // it to 88200 frames.
        clipId = session->importAudioFileToSongTimeline(file, 0, sequencer, 0, 0, {}).audioClipId;
        EXPECT_NE(clipId, 0u);
    }

    // The order of the members matters. The folder comes first and is destroyed last, after the
    // session that works in it, and the sequencer refers to the engine, so it must follow it. The
    // session is a pointer so that a test can end it early.
    nolk::test::TemporaryFolder folder;
    std::shared_ptr<InterruptibleFileSystem> fileSystem = std::make_shared<InterruptibleFileSystem>();
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
    std::unique_ptr<ProjectSession> session;
    std::uint64_t clipId { 0 };
};

// Message handling outlives the session, so hand-backs still queued are dropped safely.
struct JuceRuntime
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// A request takes this path: stretch() or bend() answers with a code at once and may queue a job,
// the worker renders and imports, and a hand-back message then applies or discards the result on
// the message thread and calls the completion. JuceRuntime is the first base so that it is built
// before the session and destroyed after it.
class TimelineAudioStretchTest : private JuceRuntime, public test::TimelineSessionFixture
{
protected:
    void SetUp() override
    {
        session.setTimelineAudioStretchJobBody(body);
        session.setAudioAssetImportOptions({ 44100.0, 3 });
        // Starts on tick 96 and ends on 288, which leaves room to aim before, inside and behind
        // the clip.
        loop = importOnNewTrack(writeWav("loop.wav", 2, 1.0), "LOOP", 96).audioClipId; // 192 ticks
        ASSERT_NE(loop, 0u);
    }

    void TearDown() override
    {
        // Both events are signalled before draining. A test that stopped at a failed ASSERT may
        // have left the worker waiting on one of them, and draining would then have to wait for it
        // too.
        releaseWorker.signal();
        body->releaseImport.signal();
        session.drainJobs();
    }

    // Occupies the worker so that later requests stay queued while the test changes things.
    // Waiting for the blocker to be entered makes sure that the worker really is inside it.
    void blockWorker()
    {
        auto blocker = std::make_unique<test::WorkerBlocker>(releaseWorker);
        // Taken before the move, because the pointer is null afterwards. The blocker itself does
        // not move in memory, so the reference stays good while the job waits.
        auto& entered = blocker->entered;
        session.addJob(std::move(blocker));
        ASSERT_TRUE(entered.wait(20000));
    }

    // Lets the worker go and finishes the queue including the hand-backs, so completions have
    // arrived on return. The event stays signalled, so a test that blocks the worker a second time
    // must reset it first.
    void runJobs()
    {
        releaseWorker.signal();
        test::finishQueuedSessionJobs(session);
    }

    // With force, a request for the start and length the clip already has is rendered instead of
    // being answered with unchanged.
    std::int32_t stretch(std::uint64_t clipId, std::int64_t start, std::int64_t length, bool force = false)
    {
        return session.requestTimelineAudioClipStretch(sequencer, clipId, start, length, completions.callback(), force);
    }

    std::int32_t bend(std::uint64_t clipId, std::int64_t sourceTick, std::int64_t targetTick)
    {
        return session.requestTimelineAudioClipBend(sequencer, clipId, sourceTick, targetTick, completions.callback());
    }

    sequencer::AudioAssetMetadata assetOf(std::uint64_t clipId)
    {
        sequencer::AudioAssetMetadata asset;
        EXPECT_TRUE(arrangement().getAudioAssetMetadata(clip(clipId).audioAssetId, asset));
        return asset;
    }

    // Every audio file the project keeps: staged ones and, once saved, the package's.
    juce::StringArray storedAudioFiles() const
    {
        juce::StringArray names;
        const auto collect = [&names](const juce::File& folder)
        {
            for (const auto& file : folder.getChildFile("assets").findChildFiles(juce::File::findFiles, false))
                names.add(file.getFullPathName());
        };
        collect(session.getStagingRoot());
        if (session.hasCurrentProjectLocation())
            collect(session.getCurrentProjectLocation());
        // Sorted because a folder listing comes in no fixed order and the lists are compared as a
        // whole.
        names.sort(false);
        return names;
    }

    // Reads the length from the stored file itself, independent of the asset's metadata. A file
    // that cannot be opened gives -1, which matches no expected length.
    static std::int64_t framesIn(const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    // Shared, so the test can still set the switches and read the inputs after giving the body to
    // the session.
    std::shared_ptr<SteppableStretchJobBody> body = std::make_shared<SteppableStretchJobBody>();
    CompletionLog completions;
    juce::WaitableEvent releaseWorker { true };
    std::uint64_t loop { 0 };
};

// The code returned at once is the whole answer for a request that does not start: no job is
// queued, the clip is not marked as busy and the completion is not called.
TEST_F(TimelineAudioStretchTest, RequestsThatCannotStartSayWhyAndNeverComplete)
{
    const auto original = clip(loop);
    struct Case
    {
        const char* name;
        std::function<std::int32_t()> request;
        std::int32_t code;
    };
    // The clip covers ticks 96 to 288. A bend point must lie strictly between them, since at
    // either end there would be no head or no tail, so 96 and 288 are refused while 192 is
    // accepted as a point.
    const Case cases[] = {
        { "no clip id", [&] { return stretch(0, 96, 384); }, Request::refused },
        { "unknown clip", [&] { return stretch(999, 96, 384); }, Request::refused },
        { "no length", [&] { return stretch(loop, 96, 0); }, Request::refused },
        { "before the song", [&] { return stretch(loop, -1, 384); }, Request::refused },
        { "current start and length", [&] { return stretch(loop, 96, 192); }, Request::unchanged },
        { "bend at the first tick", [&] { return bend(loop, 96, 200); }, Request::refused },
        { "bend at the last tick", [&] { return bend(loop, 288, 300); }, Request::refused },
        { "bend before the clip", [&] { return bend(loop, 50, 300); }, Request::refused },
        { "bend from a negative tick", [&] { return bend(loop, -1, 300); }, Request::refused },
        { "bend to a negative tick", [&] { return bend(loop, 192, -1); }, Request::refused },
        { "bend of no clip", [&] { return bend(0, 192, 300); }, Request::refused },
        { "bend to where the point is", [&] { return bend(loop, 192, 192); }, Request::unchanged },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request(), c.code);
        EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));
    }

    // The same requests would be valid with the source file in place; without it they are refused
    // before a job is queued.
    assetFileOfClip(loop).deleteFile();
    EXPECT_EQ(stretch(loop, 96, 384), Request::refused);
    EXPECT_EQ(bend(loop, 192, 300), Request::refused);

    // The queue is run to its end first, so a job queued by mistake would show up in the checks
    // that follow.
    test::finishQueuedSessionJobs(session);
    EXPECT_TRUE(completions.received.empty());
    EXPECT_EQ(body->renders.load(), 0);
    EXPECT_EQ(clip(loop), original);
}

TEST_F(TimelineAudioStretchTest, ASecondRequestForARunningClipIsRefusedAnotherClipQueuesBehind)
{
    const auto other = importOnNewTrack(writeWav("other.wav", 1, 1.0), "OTHER", 0).audioClipId;
    // Both requests must be queued before either job ends, otherwise the second would start from
    // the project that the first one had already changed.
    blockWorker();
    ASSERT_EQ(stretch(loop, 96, 384), Request::started);
    EXPECT_TRUE(session.isTimelineAudioClipJobInProgress(loop));
    EXPECT_EQ(stretch(loop, 96, 300), Request::alreadyRunning);
    EXPECT_EQ(bend(loop, 192, 250), Request::alreadyRunning);
    // This is the clip's current start and length, which an idle clip answers with unchanged. The
    // check for a running job comes first.
    EXPECT_EQ(stretch(loop, 96, 192), Request::alreadyRunning);
    ASSERT_EQ(stretch(other, 0, 96), Request::started);

    runJobs();

    // The first one's success changed the project, so the second one's result is discarded.
    ASSERT_EQ(completions.received.size(), 2u);
    EXPECT_EQ(completions.received[0].status, Completion::applied);
    EXPECT_EQ(completions.received[1].status, Completion::discarded);
    EXPECT_TRUE(completions.received[1].message.isEmpty());
    EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));
    EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(other));
    // The discarded result leaves the other clip at its 192 ticks instead of the 96 asked for.
    EXPECT_EQ(clip(other).timelineLengthTicks, 192);
}

// The target in samples follows from the tempo: 384 ticks at 120 BPM are 2 s, which at 44100 Hz is
// 88200 samples. The request also moves the start from 96 to 120, so one job changes place and
// length together.
TEST_F(TimelineAudioStretchTest, AStretchToTwiceTheLengthPlaysANewAssetOfTwiceTheSamples)
{
    const auto before = clip(loop);
    const auto generation = session.getModelGeneration();
    listen();

    ASSERT_EQ(stretch(loop, 120, 384), Request::started);
    EXPECT_TRUE(completions.received.empty()); // never before the job has run
    runJobs();

    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::applied);
    EXPECT_TRUE(completions.received[0].message.isEmpty());

    const auto& after = clip(loop);
    EXPECT_NE(after.audioAssetId, before.audioAssetId);
    EXPECT_EQ(after.timelineStartTick, 120);
    EXPECT_EQ(after.timelineLengthTicks, 384);
    // The clip plays the new asset from its first sample over its full length, as the render
    // already holds just the clip's part of the source.
    EXPECT_EQ(after.sourceStartSample, 0);
    EXPECT_EQ(after.sourceLengthSamples, 88200);
    const auto asset = assetOf(loop);
    EXPECT_EQ(asset.sourceLengthSamples, 88200);
    EXPECT_EQ(asset.sourceSampleRate, 44100.0);
    EXPECT_EQ(asset.numChannels, 2);
    EXPECT_EQ(asset.asset.displayName, "LOOP");
    EXPECT_EQ(framesIn(assetFileOfClip(loop)), 88200);

    const auto inputs = body->receivedInputs();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].kind, TimelineAudioStretchKind::stretch);
    EXPECT_EQ(inputs[0].sourceStartSample, 0);
    // The end is exclusive: the clip's 44100 samples are 0 to 44099.
    EXPECT_EQ(inputs[0].sourceEndSample, 44100);
    EXPECT_EQ(inputs[0].targetSamples, 88200);

    // One sequencer notification and one step of the model generation: new asset, start and length
    // arrive as a single change.
    EXPECT_EQ(log, (std::vector<std::string> { "sequencer" }));
    EXPECT_EQ(session.getModelGeneration(), generation + 1);
    EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));
}

// Without force this request is answered with unchanged. The result keeps the length of 192 ticks,
// so it has the same 44100 samples as before.
TEST_F(TimelineAudioStretchTest, ForceRendersAgainAtTheCurrentLength)
{
    ASSERT_EQ(stretch(loop, 96, 192, true), Request::started);
    runJobs();
    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::applied);
    EXPECT_EQ(clip(loop).sourceLengthSamples, 44100);
}

// A bend moves one point of the clip to another tick. The part before it, the head, is stretched
// or squeezed to fit, and the part after it, the tail, keeps its length and follows.
TEST_F(TimelineAudioStretchTest, ABendMovesThePointAndKeepsTheTail)
{
    struct Case
    {
        const char* name;
        std::int64_t targetTick;
        std::int64_t lengthTicks;
        std::int64_t samples;
    };
    // The clip: 1 s on ticks 96..288, its middle (tick 192) at sample 22050.
    const Case cases[] = {
        { "later: the head is stretched", 240, 144 + 96, 33075 + 22050 },
        { "earlier: the head is squeezed", 144, 48 + 96, 11025 + 22050 },
        { "to the clip's start: the head goes", 96, 96, 22050 },
        { "before the clip: the head goes", 0, 96, 22050 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new clip for each case, because a bend changes the clip's length and with it the place
        // of its middle.
        const auto clipId = importOnNewTrack(writeWav("bend.wav", 2, 1.0), "BEND", 96).audioClipId;
        completions.received.clear();

        ASSERT_EQ(bend(clipId, 192, c.targetTick), Request::started);
        runJobs();

        ASSERT_EQ(completions.received.size(), 1u);
        EXPECT_EQ(completions.received[0].status, Completion::applied) << completions.received[0].message;
        // The start stays at 96 even when the target is tick 0: the tail moves up to the clip's
        // start, not to the target.
        EXPECT_EQ(clip(clipId).timelineStartTick, 96);
        EXPECT_EQ(clip(clipId).timelineLengthTicks, c.lengthTicks);
        EXPECT_EQ(clip(clipId).sourceLengthSamples, c.samples);
        EXPECT_EQ(framesIn(assetFileOfClip(clipId)), c.samples);
        // The bend sample depends on the source tick alone: (192 - 96) / 192 * 44100 = 22050 for
        // every target.
        EXPECT_EQ(body->receivedInputs().back().bendSample, 22050);
        EXPECT_EQ(body->receivedInputs().back().kind, TimelineAudioStretchKind::bend);
    }
}

TEST_F(TimelineAudioStretchTest, AChangeWhileTheJobRunsDiscardsItsResultAndItsFile)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::int32_t status;
    };
    // A result is discarded when the project model changed or when the clip's place, direction or
    // tempo setting did, or the clip is gone. Gain, fades and mute do not affect the rendered
    // audio, so the result is applied over them.
    const Case cases[] = {
        { "a model edit", [&] { session.renameAudioTrack(trackIds().front(), "RENAMED"); }, Completion::discarded },
        { "the clip moved", [&] { arrangement().moveAudioClip(loop, 0); }, Completion::discarded },
        { "the clip reversed", [&] { arrangement().setAudioClipReverse(loop, true); }, Completion::discarded },
        { "the clip held to the tempo", [&] { arrangement().setAudioClipHoldTempo(loop, true); },
          Completion::discarded },
        { "the clip deleted", [&] { arrangement().deleteAudioClip(loop); }, Completion::discarded },
        { "the clip's gain", [&] { arrangement().setAudioClipGainDb(loop, -6.0f); }, Completion::applied },
        { "the clip's fades", [&] { arrangement().setAudioClipFades(loop, 10, 10); }, Completion::applied },
        { "the clip muted", [&] { arrangement().setAudioClipMuted(loop, true); }, Completion::applied },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases read the member when they run, so each acts on this new clip and not on one
        // that an earlier case moved or deleted.
        loop = importOnNewTrack(writeWav("loop.wav", 2, 1.0), "LOOP", 96).audioClipId;
        const auto files = storedAudioFiles();
        const auto asset = clip(loop).audioAssetId;
        completions.received.clear();
        // The previous round left the event signalled; without the reset the blocker would end at
        // once and the job could finish before the change is made.
        releaseWorker.reset();
        blockWorker();

        ASSERT_EQ(stretch(loop, 96, 384), Request::started);
        // Made after the request was accepted and while its job waits behind the blocker, so the
        // change falls within the job's lifetime.
        c.change();
        runJobs();

        ASSERT_EQ(completions.received.size(), 1u);
        EXPECT_EQ(completions.received[0].status, c.status);
        EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));
        if (c.status == Completion::discarded)
        {
            EXPECT_TRUE(completions.received[0].message.isEmpty());
            EXPECT_EQ(storedAudioFiles(), files);
            // In the case that deletes the clip there is nothing left to check here.
            if (const auto* kept = arrangement().findAudioClip(loop))
            {
                EXPECT_EQ(kept->audioAssetId, asset);
            }
        }
        else
        {
            // One file more, not the same number: the source of the stretch stays stored beside
            // the new one.
            EXPECT_EQ(storedAudioFiles().size(), files.size() + 1);
            EXPECT_EQ(clip(loop).timelineLengthTicks, 384);
        }
    }
}

// A caller's undo gesture holds its results back; they follow the gesture as steps of their own.
TEST_F(TimelineAudioStretchTest, AHeldResultWaitsForItsHolderThenAppliesOverItsEditsOrGoesWhenDropped)
{
    const int holder = 0;
    // Runs a job to its end while the holder holds. The result then waits: no completion, the clip
    // unchanged, and the clip still in progress, which keeps a second job from starting on it.
    const auto heldStretch = [&](std::int64_t start, std::int64_t length) {
        completions.received.clear();
        const auto lengthBefore = clip(loop).timelineLengthTicks;
        session.holdTimelineAudioStretchResults(&holder);
        EXPECT_EQ(session.requestTimelineAudioClipStretch(sequencer, loop, start, length, completions.callback(),
                                                          false, &holder),
                  Request::started);
        runJobs();
        EXPECT_TRUE(completions.received.empty()) << "applied while held";
        EXPECT_EQ(clip(loop).timelineLengthTicks, lengthBefore);
        EXPECT_TRUE(session.isTimelineAudioClipJobInProgress(loop));
    };

    // The holder's own edit meanwhile does not make it stale; its step starts after that edit.
    const auto filesBefore = storedAudioFiles();
    heldStretch(96, 384);
    // The same edit discards a result that is not held, as the test above shows. For a held one
    // only the state of the clip itself counts.
    session.renameAudioTrack(trackIds().front(), "RENAMED");
    const auto stateAfterEdit = sequencer.saveSequencerStateJson();
    session.releaseTimelineAudioStretchResults(&holder);
    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::applied);
    // The state before the step is the one at the release, not at the request. An undo of the
    // stretch therefore goes back to the project with the holder's edit in it.
    EXPECT_EQ(completions.received[0].sequencerStateBefore, stateAfterEdit);
    EXPECT_EQ(clip(loop).timelineLengthTicks, 384);
    EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));

    // A clip that changed itself is still no place for the result.
    heldStretch(96, 192);
    // A held result has already stored its file, so this list includes it and the discard brings
    // the count down by one.
    const auto files = storedAudioFiles();
    ASSERT_TRUE(arrangement().moveAudioClip(loop, 0));
    session.releaseTimelineAudioStretchResults(&holder);
    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::discarded);
    EXPECT_EQ(storedAudioFiles().size(), files.size() - 1) << "its file went";

    // Dropped with its holder: no completion, no file, the clip free for a new job.
    heldStretch(0, 192);
    const auto beforeDrop = storedAudioFiles();
    session.dropTimelineAudioStretchResults(&holder);
    // Delivers what is still queued, so a completion posted by the drop would be seen by the next
    // check.
    test::dispatchPendingMessages();
    EXPECT_TRUE(completions.received.empty());
    EXPECT_EQ(storedAudioFiles().size(), beforeDrop.size() - 1);
    EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));
    EXPECT_EQ(clip(loop).timelineLengthTicks, 384);

    // A holder that does not hold leaves its results to be applied as they end.
    completions.received.clear();
    // The drop ended the hold as well, so naming the holder has no effect now and the result is
    // applied when the job ends.
    ASSERT_EQ(session.requestTimelineAudioClipStretch(sequencer, loop, 0, 96, completions.callback(), false, &holder),
              Request::started);
    runJobs();
    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::applied);
    // Of the four stretches the first and the last were applied and each added a file; the
    // discarded and the dropped one left none.
    EXPECT_EQ(storedAudioFiles().size(), filesBefore.size() + 2);
}

TEST_F(TimelineAudioStretchTest, AFailedRenderOrImportReportsWhy)
{
    struct Case
    {
        const char* name;
        bool isBend;
        std::function<void()> breakIt;
        const char* message;
    };
    // A message from the import is passed on as it is. An empty one is replaced by a text that
    // depends on the kind of job, which is why stretch and bend each have a row.
    const Case cases[] = {
        { "import failure with a message", false,
          [&] {
              body->importFails = true;
              body->importFailure = "Disk is full.";
          },
          "Disk is full." },
        { "import failure without one", false,
          [&] {
              body->importFails = true;
              body->importFailure = {};
          },
          "Could not store the stretched sample." },
        { "bend import failure without one", true,
          [&] {
              body->importFails = true;
              body->importFailure = {};
          },
          "Could not store the bent sample." },
        { "source gone before the render", false, [&] { assetFileOfClip(loop).deleteFile(); },
          "Source sample could not be read." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        loop = importOnNewTrack(writeWav("loop.wav", 2, 1.0), "LOOP", 96).audioClipId;
        const auto before = clip(loop);
        completions.received.clear();
        // The previous case may have left the failure switched on, and the last case has to fail
        // through its missing source instead.
        body->importFails = false;
        releaseWorker.reset();
        blockWorker();

        ASSERT_EQ(c.isBend ? bend(loop, 192, 240) : stretch(loop, 96, 384), Request::started);
        // Must come after the request: with its source file already gone the request would be
        // refused and no job would run to fail.
        c.breakIt();
        // Listed after the break, since the last case deletes a file itself. What is checked is
        // that the failed job adds or removes nothing.
        const auto files = storedAudioFiles();
        runJobs();

        ASSERT_EQ(completions.received.size(), 1u);
        EXPECT_EQ(completions.received[0].status, Completion::failed);
        EXPECT_EQ(completions.received[0].message, c.message);
        EXPECT_EQ(clip(loop), before);
        EXPECT_EQ(storedAudioFiles(), files);
        EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(loop));
    }
}

// The job's file is stored at the worst moment of a save, after the package's files were gathered
// and before the new folder takes the package's place. It must still end up in the package.
TEST_F(TimelineAudioStretchTest, ASaveWhileTheJobStoresItsAudioKeepsIt)
{
    SeparateTimelineSession other;
    auto& saving = *other.session;
    saving.setTimelineAudioStretchJobBody(body);
    const auto saved = saving.saveCurrentProjectAs("Stretched", &other.sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;

    body->holdBeforeImport = true;
    ASSERT_EQ(saving.requestTimelineAudioClipStretch(other.sequencer, other.clipId, 0, 384, completions.callback(),
                                                     false),
              Request::started);
    // From here the worker has rendered and stands just before the import, so the save can start
    // with the file not yet stored.
    ASSERT_TRUE(body->heldBeforeImport.wait(20000));
    // The job stores its audio while the save has gathered the package's files into the new
    // folder and has not yet put it in the package's place.
    other.fileSystem->beforeManifest = [&]
    {
        body->releaseImport.signal();
        EXPECT_TRUE(body->importDone.wait(20000));
    };
    const auto savedAgain = saving.saveCurrentProject(&other.sequencer);
    ASSERT_TRUE(savedAgain.ok) << savedAgain.message;
    // An empty hook proves that the save did reach the manifest and that the import really
    // happened in between.
    EXPECT_FALSE(other.fileSystem->beforeManifest);
    test::finishQueuedSessionJobs(saving);

    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::applied) << completions.received[0].message;
    auto& arrangement = other.engine->sequencerArrangement();
    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(arrangement.getAudioAssetMetadata(arrangement.findAudioClip(other.clipId)->audioAssetId, asset));
    const auto stretched = test::assetStoreOf(saving).resolveAsset(asset.asset);
    // The save has put the new folder in place by now, so the file is found here only if it was
    // brought over to it.
    EXPECT_TRUE(stretched.isAChildOf(saved.packageLocation));
    EXPECT_EQ(framesIn(stretched), 88200);

    // The result was applied after the previous save, so the clip's new asset and length reach the
    // disk with this one. Loading the package afresh then checks what was written, not what is in
    // memory.
    const auto last = saving.saveCurrentProject(&other.sequencer);
    ASSERT_TRUE(last.ok) << last.message;
    test::ProjectLoadedFromDisk loaded(other.folder, saved.packageLocation);
    ASSERT_TRUE(loaded.result.ok) << loaded.result.message;
    EXPECT_TRUE(loaded.result.warnings.empty());

    const auto* loadedClip = loaded.arrangement().findAudioClip(other.clipId);
    ASSERT_NE(loadedClip, nullptr);
    EXPECT_EQ(loadedClip->timelineLengthTicks, 384);
    ASSERT_TRUE(loaded.arrangement().getAudioAssetMetadata(loadedClip->audioAssetId, asset));
    const auto file = test::assetStoreOf(*loaded.session).resolveAsset(asset.asset);
    EXPECT_TRUE(file.isAChildOf(saved.packageLocation));
    EXPECT_EQ(framesIn(file), 88200);
}

// The project moves to another package between the import and the hand-back. The result is
// discarded, and its file has to go from the staging folder and from the new package it was copied
// to.
TEST_F(TimelineAudioStretchTest, ASaveElsewhereDiscardsTheResultWithoutLeavingItsFile)
{
    const auto first = session.saveCurrentProjectAs("First", &sequencer);
    ASSERT_TRUE(first.ok) << first.message;
    // Holds the job after its file is stored, so the save to the second package finds that file
    // and takes it along.
    body->holdAfterImport = true;

    ASSERT_EQ(stretch(loop, 96, 384), Request::started);
    ASSERT_TRUE(body->heldAfterImport.wait(20000));
    // The staged new file is carried into the second package too.
    const auto second = session.saveCurrentProjectAs("Second", &sequencer);
    ASSERT_TRUE(second.ok) << second.message;
    const auto files = [](const juce::File& package)
    { return package.getChildFile("assets").findChildFiles(juce::File::findFiles, false).size(); };
    // The first package was saved before the stretch was requested, so its count is that of a
    // project without the stretched file, which the other two folders are compared with.
    const auto firstFiles = files(first.packageLocation);
    body->releaseImport.signal();
    test::finishQueuedSessionJobs(session);

    ASSERT_EQ(completions.received.size(), 1u);
    EXPECT_EQ(completions.received[0].status, Completion::discarded);
    EXPECT_EQ(files(first.packageLocation), firstFiles);
    EXPECT_EQ(files(second.packageLocation), firstFiles);
    EXPECT_EQ(session.getStagingRoot().getChildFile("assets").findChildFiles(juce::File::findFiles, false).size(),
              firstFiles);
}

TEST_F(TimelineAudioStretchTest, TheCompletionNeverRunsOnceTheSessionIsGone)
{
    // Needs a session of its own, because the test destroys it while a hand-back is pending and
    // the fixture's session is still used in TearDown.
    SeparateTimelineSession other;
    int calls = 0;
    ASSERT_EQ(other.session->requestTimelineAudioClipStretch(other.sequencer, other.clipId, 0, 384,
                                                             [&calls](Completion) { ++calls; }, false),
              Request::started);
    ASSERT_TRUE(test::runQueuedSessionJobs(*other.session)); // its hand-back is posted, not yet run
    other.session.reset();
    // Delivers the pending hand-back after the session has gone; it must come to nothing instead
    // of calling the completion.
    test::dispatchPendingMessages();
    EXPECT_EQ(calls, 0);
}

TEST_F(TimelineAudioStretchTest, ATempoOutside20To320RefusesAndASongTargetIsRefreshed)
{
    // The fake engine lets the test set the tempo freely and counts the refreshes of the song.
    test::FakeSequencerEngine fake;
    const auto clipId = session.importAudioFileToSongTimeline(writeWav("fake.wav", 1, 1.0), 96, fake, 0, 0, {}).audioClipId;
    ASSERT_NE(clipId, 0u);
    // Forced, because the loop below asks for 96 ticks twice and the second request would
    // otherwise be answered with unchanged.
    const auto stretchOnFake = [&](std::int64_t length)
    { return session.requestTimelineAudioClipStretch(fake, clipId, 96, length, completions.callback(), true); };
    const auto bendOnFake = [&](std::int64_t target)
    { return session.requestTimelineAudioClipBend(fake, clipId, 192, target, completions.callback()); };

    for (const double tempo : { 19.9, 320.5, 1000.0 })
    {
        SCOPED_TRACE(tempo);
        fake.tempoBpm = tempo;
        EXPECT_EQ(stretchOnFake(384), Request::refused);
        EXPECT_EQ(bendOnFake(240), Request::refused);
        EXPECT_EQ(bendOnFake(0), Request::refused); // dropping the head needs no new length, but a tempo
    }
    // Both limits are included. The 96 ticks are one beat, so the clip is rendered to 3 s at 20
    // BPM and then to 60 / 320 = 0.1875 s.
    for (const double tempo : { 20.0, 320.0 })
    {
        fake.tempoBpm = tempo;
        ASSERT_EQ(stretchOnFake(96), Request::started) << tempo;
        runJobs();
    }
    ASSERT_EQ(completions.received.size(), 2u);
    EXPECT_EQ(completions.received[1].status, Completion::applied);
    // No refresh is asked for so far, since the song has not been made the playback target; once
    // it is, the applied stretch below causes exactly one.
    EXPECT_EQ(fake.songRefreshCalls, 0);

    ASSERT_TRUE(session.setActivePlaybackTarget(domain::PlaybackTarget::song()));
    fake.tempoBpm = 120.0;
    ASSERT_EQ(stretchOnFake(192), Request::started);
    runJobs();
    ASSERT_EQ(completions.received.size(), 3u);
    EXPECT_EQ(completions.received[2].status, Completion::applied);
    EXPECT_EQ(fake.songRefreshCalls, 1);
    const auto* stretched = fake.sequencerArrangement().findAudioClip(clipId);
    ASSERT_NE(stretched, nullptr);
    // Back at 120 BPM, 192 ticks are 1 s again, so the length follows the tempo at the time of the
    // request and not the earlier renders.
    EXPECT_EQ(stretched->sourceLengthSamples, 44100);
}

} // namespace
} // namespace nolk::runtime
