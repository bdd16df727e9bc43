// The service's silence removal on timeline clips and transient analysis on pads, over a real
// session: renders, cuts, refusals, and no temporary file left behind.
#include "McpToneClips.h"
#include "ToolErrorMessage.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "project/ProjectAssetStore.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::mcp::test
{
namespace
{
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// Runs the silence and transient calls straight on the service of a headless host and compares the
// answers, the cuts and the files on disk with audio whose gaps and hits are known. The helpers
// write a generated WAV, import it as a clip, and take snapshots of the temporary files and of the
// arrangement's state. A test takes a snapshot once its setup is done and compares it after the
// call, which shows that a refusal or a rejected job changed nothing. Jobs finish only while the
// message loop is dispatched, so edits made before finishedJob surely come ahead of a job's cuts.
class McpAudioAnalysisServiceTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse. The message manager is fetched
    // first, which makes this thread the message thread, and host comes last, so that it starts
    // inside the isolated environment and is gone before that environment is undone.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder sources;
    HeadlessMcpHost host;

    desktop::DesktopMcpService& service() { return host.service(); }
    sequencer::SequencerArrangementEngine& arrangement() { return host.sequencer().sequencerArrangement(); }

    juce::File write(const juce::String& name, const GeneratedAudio& audio)
    {
        const auto file = sources.file(name);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the test goes on and fails further down as well.
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    runtime::TimelineAudioImportResult importClip(const juce::String& name, const GeneratedAudio& audio)
    {
        auto imported = host.session().importAudioFileToSongTimeline(write(name + ".wav", audio), 0, host.sequencer(),
                                                                     0, 0, name);
        EXPECT_TRUE(imported.ok) << imported.message;
        return imported;
    }

    // 1 s tone, 2 s zeros, 1 s tone.
    runtime::TimelineAudioImportResult importToneGapTone()
    {
        // The kept frames are those below 1 s and from 3 s on, so the gap is exactly 2 s long and
        // the second tone starts on its first frame after it.
        return importClip("GAP", toneWhere(toneFrames(4.0), [](std::int64_t f) {
                              return f < toneFrames(1.0) || f >= toneFrames(3.0);
                          }));
    }

    juce::Array<juce::File> temporaryFiles() const
    {
        // Searches subfolders too. Tests compare this list before and after a call instead of
        // expecting it to be empty, so files that were already there do no harm.
        return audio::PrivateTemporaryFolder::forCurrentUser().folder().findChildFiles(juce::File::findFiles, true);
    }

    // The whole sequencer state as text: comparing two of these catches a change to any clip or
    // track it holds, not just to the clip under test.
    std::string arrangementText() { return host.sequencer().saveSequencerStateJson(); }

    // The job's final state, once the pool and the message thread are done with it.
    juce::var finishedJob(const juce::String& jobId)
    {
        // A timeout is recorded as a failure but does not stop the test; the state returned is
        // then still the running one.
        EXPECT_TRUE(nolk::test::dispatchMessagesUntil(
            [&] { return service().asyncJobResult(jobId)["status"].toString() != "running"; },
            std::chrono::minutes(2)));
        return service().asyncJobResult(jobId);
    }
};

TEST_F(McpAudioAnalysisServiceTest, AClipAnalysisFindsTheGapAndLeavesNoTemporaryFile)
{
    const auto clip = importToneGapTone().audioClipId;
    // Taken after the import, so that files made by the import itself are not put down to the
    // analysis.
    const auto before = temporaryFiles();

    const auto result = service().analyzeAudioClipSilence(clip, -45.0, 250.0, 80.0, true);

    EXPECT_TRUE(static_cast<bool>(result["ok"]));
    EXPECT_EQ(static_cast<juce::int64>(result["audioClipId"]), static_cast<juce::int64>(clip));
    EXPECT_EQ(static_cast<int>(result["silenceCount"]), 1);
    EXPECT_EQ(static_cast<int>(result["audioSegmentCount"]), 2);
    ASSERT_EQ(result["removableSilences"].size(), 1);
    // 2000 ms of zeros less 80 ms kept at each end leaves 1840 ms.
    EXPECT_NEAR(static_cast<double>(result["removableSilences"][0]["durationMs"]), 1840.0, 10.0);
    // The answer carries the generation it was computed at, which lets a caller notice later that
    // the project has moved on.
    EXPECT_EQ(static_cast<int>(result["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));
    EXPECT_EQ(temporaryFiles(), before);

    // Both refusals come as thrown errors, whose text messageOf hands back. The table also shows
    // that an unknown id is told apart by kind, clip or track.
    for (const auto& [name, call, message] : std::initializer_list<std::tuple<const char*, std::function<void()>, std::string>> {
             { "unknown clip", [&] { service().analyzeAudioClipSilence(999999, -45, 250, 80, true); },
               "Unknown or invalid audioClipId" },
             { "unknown track", [&] { service().currentAudioClipIdsForTrack(999999); }, "Unknown audioTrackId" },
         })
    {
        EXPECT_EQ(messageOf(call), message) << name;
    }
    EXPECT_EQ(temporaryFiles(), before);
}

TEST_F(McpAudioAnalysisServiceTest, ARenderFailurePassesItsMessageAndLeavesNoFile)
{
    const auto imported = importToneGapTone();
    // The asset file has gone: the render refuses.
    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(imported.audioAssetId, asset));
    // Resolved through the same staging root and project location as the session's own, so the
    // file deleted is the one the clip's asset refers to.
    const auto assetFile = project::ProjectAssetStore(host.session().getStagingRoot(),
                                                      host.session().getCurrentProjectLocation())
                               .resolveAsset(asset.asset);
    ASSERT_TRUE(assetFile.deleteFile());
    // Taken after the deletion, so that any difference can only come from the failed render.
    const auto before = temporaryFiles();

    EXPECT_EQ(messageOf([&] { service().analyzeAudioClipSilence(imported.audioClipId, -45, 250, 80, true); }),
              "Selected audio clip source file is not available.");
    EXPECT_EQ(temporaryFiles(), before);
}

TEST_F(McpAudioAnalysisServiceTest, RemovalSplitsTheClipAroundTheGap)
{
    const auto imported = importToneGapTone();
    const auto generation = host.session().getModelGeneration();

    // The return value is the number of cuts, not of the parts left: one cut in the middle of a
    // clip makes two parts.
    EXPECT_EQ(service().removeSilenceFromAudioClip(imported.audioClipId, -45.0, 250.0, 80.0), 1);

    const auto ids = service().currentAudioClipIdsForTrack(imported.audioTrackId);
    ASSERT_EQ(ids.size(), 2u);
    // The part before the cut keeps the clip's id and the part after it gets a new one, so a
    // caller that holds the old id still finds a clip, only a shorter one.
    EXPECT_EQ(ids[0], imported.audioClipId);
    EXPECT_NE(host.session().getModelGeneration(), generation);
    // Each part, analysed again, holds no silence longer than the minimum.
    for (const auto id : ids)
    {
        // The 80 ms left beside the cut are now measured with no padding and are still shorter
        // than 250 ms, so a second run finds nothing more to remove.
        const auto again = service().analyzeAudioClipSilence(id, -45.0, 250.0, 0.0, false);
        EXPECT_EQ(static_cast<int>(again["silenceCount"]), 0) << id;
    }
}

TEST_F(McpAudioAnalysisServiceTest, ARemovalJobCutsOnlyWhenTheProjectDidNotMove)
{
    const auto imported = importToneGapTone();

    // First the undisturbed case: nothing touches the project between start and finish, so the cut
    // goes in.
    const auto done = finishedJob(startClipSilenceRemovalJob(service(), imported.audioClipId, {}));
    EXPECT_EQ(done["status"].toString(), "succeeded") << done["message"].toString();
    EXPECT_EQ(service().currentAudioClipIdsForTrack(imported.audioTrackId).size(), 2u);

    // An edit while the job analyses: the job cuts nothing.
    const auto second = importToneGapTone();
    const auto jobId = startClipSilenceRemovalJob(service(), second.audioClipId, {});
    // The job's cuts need this thread's message loop, which is not dispatched until finishedJob.
    // The mute therefore comes before them for certain, however fast the pool is.
    ASSERT_TRUE(host.session().setTimelineAudioClipsMuted(host.sequencer(), { second.audioClipId }, true));
    // Taken after the mute, so that the comparison below allows the edit itself but nothing from
    // the job.
    const auto afterEdit = arrangementText();
    const auto rejected = finishedJob(jobId);
    EXPECT_EQ(rejected["status"].toString(), "rejected");
    EXPECT_EQ(arrangementText(), afterEdit);

    // A reversed clip's cuts would land mirrored in its source: the job fails and cuts nothing.
    ASSERT_TRUE(arrangement().setAudioClipReverse(second.audioClipId, true));
    // The flag was set on the engine directly, past the session. Marking the state dirty before
    // the job starts makes the reversal part of the project the job begins from, so it ends as
    // failed and not as rejected for a project that moved.
    host.session().markSequencerStateDirty(host.sequencer(), false);
    const auto reversed = arrangementText();
    const auto failed = finishedJob(startClipSilenceRemovalJob(service(), second.audioClipId, {}));
    EXPECT_EQ(failed["status"].toString(), "failed");
    EXPECT_EQ(failed["message"].toString(), "Silence removal is not available for reversed audio clips");
    EXPECT_EQ(arrangementText(), reversed);
}

// Run under the race checker: the pool analyses while this thread edits the clips.
TEST_F(McpAudioAnalysisServiceTest, JobsAnalyseCopiesWhileTheClipsAreEdited)
{
    // Ten rounds go through the three edits in turn: rounds 0, 3, 6 and 9 move the clip, 1, 4 and
    // 7 shorten it, and 2, 5 and 8 delete it.
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        const auto imported = importToneGapTone();
        const auto clip = imported.audioClipId;
        const auto jobId = startClipSilenceRemovalJob(service(), clip, {});

        // A copy, not a reference: the edits below change or remove the engine's own record while
        // these values are still being read as arguments.
        const auto record = *arrangement().findAudioClip(clip);
        switch (round % 3)
        {
            case 0: ASSERT_TRUE(arrangement().moveAudioClip(clip, record.timelineStartTick + 96)); break;
            case 1:
                // Ticks and source samples are halved together, so the clip plays the first half
                // of its source at an unchanged speed.
                ASSERT_TRUE(arrangement().replaceAudioClipSource(clip, record.audioAssetId, record.timelineStartTick,
                                                                 record.timelineLengthTicks / 2, 0,
                                                                 record.sourceLengthSamples / 2));
                break;
            default: ASSERT_TRUE(arrangement().deleteAudioClip(clip)); break;
        }
        // The edits went to the engine alone. This call tells the session that the project has
        // moved, which is what the job is measured against when it comes to cut.
        host.session().markSequencerStateDirty(host.sequencer(), false);
        const auto afterEdit = arrangementText();

        EXPECT_EQ(finishedJob(jobId)["status"].toString(), "rejected");
        EXPECT_EQ(arrangementText(), afterEdit);
    }
}

TEST_F(McpAudioAnalysisServiceTest, CommitCutsLatestFirstInTheClipPassedAndStopsOnceItIsGone)
{
    const auto imported = importToneGapTone();
    const auto clip = imported.audioClipId;
    const auto record = *arrangement().findAudioClip(clip);
    const auto ticks = record.timelineLengthTicks;
    // The ranges below reach tick 500; the clip must go beyond it, or there would be no third part
    // to count.
    ASSERT_GT(ticks, 500);
    // Maps a tick to a source sample in proportion, rounding down: half of the clip's ticks gives
    // half of its samples. It holds because the clip is neither moved nor stretched here.
    auto sampleOf = [&](std::int64_t tick) { return tick * record.sourceLengthSamples / ticks; };

    using Range = desktop::DesktopMcpService::SilenceRemovalRange;
    // Each range gives start and end tick, then the matching start and end sample. They are listed
    // earliest first on purpose, to show that the commit does not simply follow the list.
    const std::vector<Range> ranges { { 100, 200, sampleOf(100), sampleOf(200) },
                                      { 400, 500, sampleOf(400), sampleOf(500) } };
    // Cutting 400 to 500 first leaves 0 to 400 under the passed id, and cutting 100 to 200 in that
    // then leaves 0 to 100. In the opposite order the id would hold just 0 to 100 after the first
    // cut, and the range from 400 would no longer lie in it.
    EXPECT_EQ(service().commitSilenceRemovalForAudioClip(clip, ranges), 2);
    ASSERT_NE(arrangement().findAudioClip(clip), nullptr);
    EXPECT_EQ(arrangement().findAudioClip(clip)->timelineLengthTicks, 100);
    // The three parts are ticks 0 to 100, 200 to 400, and 500 to the end.
    EXPECT_EQ(service().currentAudioClipIdsForTrack(imported.audioTrackId).size(), 3u);

    // Nothing changes: the state is not marked.
    const auto generation = host.session().getModelGeneration();
    EXPECT_EQ(service().commitSilenceRemovalForAudioClip(clip, {}), 0);
    // A range far behind the clip's end is passed over without an error and does not add to the
    // count.
    EXPECT_EQ(service().commitSilenceRemovalForAudioClip(clip, { { 5000000, 5000100, 1, 2 } }), 0);
    EXPECT_EQ(host.session().getModelGeneration(), generation);

    // The latest cut takes the whole (now 100-tick) clip; the next one finds nothing.
    EXPECT_EQ(service().commitSilenceRemovalForAudioClip(clip, { { 0, 100, 0, sampleOf(100) }, { 0, 100, 0, sampleOf(100) } }),
              1);
    EXPECT_EQ(arrangement().findAudioClip(clip), nullptr);
}

TEST_F(McpAudioAnalysisServiceTest, ATrackWithoutClipsCutsNothingAndReversedClipsAreRefused)
{
    const auto imported = importToneGapTone();
    ASSERT_TRUE(arrangement().setAudioClipReverse(imported.audioClipId, true));
    // Taken with the flag already set, so the comparison covers just the removal calls.
    const auto before = arrangementText();

    EXPECT_EQ(messageOf([&] { service().removeSilenceFromAudioClip(imported.audioClipId, -45, 250, 80); }),
              "Silence removal is not available for reversed audio clips");
    // Starts at -1 so that a call which never writes the count cannot pass for one that found no
    // clips.
    int clipCount = -1;
    // Unlike the call for a single clip, the track call does not throw on a reversed clip: it
    // counts it, leaves it as it is and reports no cuts.
    EXPECT_EQ(service().removeSilenceFromAudioTrack(imported.audioTrackId, -45, 250, 80, clipCount), 0);
    EXPECT_EQ(clipCount, 1);
    EXPECT_EQ(arrangementText(), before);

    ASSERT_TRUE(arrangement().deleteAudioClip(imported.audioClipId));
    clipCount = -1;
    // The track remains when its last clip is deleted, so this is an ordinary result of zero and
    // not the error for an unknown track.
    EXPECT_EQ(service().removeSilenceFromAudioTrack(imported.audioTrackId, -45, 250, 80, clipCount), 0);
    EXPECT_EQ(clipCount, 0);
}

TEST_F(McpAudioAnalysisServiceTest, PadTransientsProposeCuesAtTheHits)
{
    // 2 s, short bursts at 0, 500, 1000 and 1500 ms.
    GeneratedAudio audio;
    audio.sampleRate = toneRate;
    audio.numFrames = toneFrames(2.0);
    audio.bitsPerSample = 32;
    // The pattern repeats every half second and starts with 2000 loud frames, so the first hit
    // lies at frame 0 with nothing before it.
    audio.sample = [](int, std::int64_t frame) { return frame % toneFrames(0.5) < 2000 ? 0.7f : 0.0f; };
    auto imported = host.session().audioAssetImporter().import(
        write("hits.wav", audio),
        project::ProjectAssetStore(host.session().getStagingRoot(), host.session().getCurrentProjectLocation()), {});
    ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
    const auto padId = service().requirePad(1, 1).id();

    // The check runs before the assignment below, while the pad is still empty; the order of these
    // two steps matters.
    EXPECT_EQ(messageOf([&] { service().analyzePadWaveformTransients(1, 1, 0.55, 80.0, 32); }),
              "Pad has no sample; assign one first");

    ASSERT_TRUE(host.session().assignAudioSampleToPad(padId, imported.sampleSource));
    const auto before = temporaryFiles();
    const auto result = service().analyzePadWaveformTransients(1, 1, 0.55, 80.0, 32);

    const auto cues = result["recommendedCuePositionsNormalized"];
    ASSERT_EQ(cues.size(), 4) << juce::JSON::toString(result);
    // 221 frames as a fraction of the two seconds, the furthest a cue may lie from its hit.
    const double blockFraction = 221.0 / static_cast<double>(toneFrames(2.0));
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR(static_cast<double>(cues[index]), index * 0.25, blockFraction) << index;
    // Four cues but three transients: the two numbers are not interchangeable, and a caller who
    // wants the positions has to go by the cue list.
    EXPECT_EQ(static_cast<int>(result["transientCount"]), 3);
    EXPECT_EQ(temporaryFiles(), before);

    // Pitched an octave up the pad plays the region in half the time; the cues stay where the
    // hits are in the region.
    ASSERT_TRUE(host.session().setPadPitch(padId, domain::PitchSemitones { 12 }));
    // Twelve semitones double the speed, so the 2 s region is heard in 1 s and the hit at 1000 ms
    // sounds at 500 ms. Its cue is still 0.5, since positions are fractions and both lengths
    // halve.
    const auto pitched = service().analyzePadWaveformTransients(1, 1, 0.55, 80.0, 32);
    const auto pitchedCues = pitched["recommendedCuePositionsNormalized"];
    ASSERT_EQ(pitchedCues.size(), 4) << juce::JSON::toString(pitched);
    // The tolerance doubles as well, because the same number of played frames now covers twice as
    // much of the region.
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR(static_cast<double>(pitchedCues[index]), index * 0.25, 2 * blockFraction) << index;
}

} // namespace
} // namespace nolk::mcp::test
