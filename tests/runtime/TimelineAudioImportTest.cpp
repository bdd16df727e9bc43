// Audio files placed on the song timeline of a real engine, through the project session.
#include "FakeSequencerEngine.h"
#include "TimelineSessionFixture.h"
#include "audio/engine/SampleFileDecoder.h"
#include "runtime/TimelineTrackRules.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/HostilePaths.h"

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace nolk::runtime
{
namespace
{

using test::TimelineSessionFixture;

// Adds to the session fixture one check shared by the tests whose import is refused.
class TimelineAudioImportTest : public TimelineSessionFixture
{
protected:
    // A refusal gives its exact message, four zero ids and no notice to a listener. It looks at
    // the result and `log` only, so the caller must start with an empty log and compare the
    // arrangement, tracks and files itself.
    void expectNothingHeardOrKept(const TimelineAudioImportResult& result, const char* message)
    {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, juce::String(message));
        EXPECT_EQ(result.audioTrackId, 0u);
        EXPECT_EQ(result.audioLaneId, 0u);
        EXPECT_EQ(result.audioClipId, 0u);
        EXPECT_EQ(result.audioAssetId, 0u);
        // The streamed text is evaluated only when the check fails, so `front()` is not called on
        // an empty log.
        EXPECT_TRUE(log.empty()) << log.front();
    }
};

// One file length and drop position, with the start and length the clip must then have.
struct PlacementCase
{
    const char* name;
    double seconds;
    std::int64_t startTick;
    std::int64_t expectedStart;
    std::int64_t expectedTicks;
};

TEST_F(TimelineAudioImportTest, OneClipCoversTheWholeFileAtTheTempo)
{
    // A beat is 96 ticks, so ticks are seconds * BPM / 60 * 96: 2 s at 120 BPM are 4 beats, 4 * 96
    // = 384. In the second case 300 frames at 44100 Hz are about 6.8 ms or 1.3 ticks, which gives
    // 1.
    const PlacementCase cases[] = {
        { "2 s at 120 BPM is one bar", 2.0, 0, 0, 384 },
        { "below 1.5 ticks lasts one tick", 300.0 / sampleRate, 500, 500, 1 },
        { "a negative start becomes 0", 2.0, -96, 0, 384 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case's name with hyphens for spaces becomes the file name, so each case imports a
        // file of its own.
        const auto file = writeWav(juce::String(c.name).replaceCharacter(' ', '-') + ".wav", 2, c.seconds);
        const auto frames = static_cast<std::int64_t>(c.seconds * sampleRate);

        const auto result = importOnNewTrack(file, {}, c.startTick);

        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_TRUE(result.message.isEmpty());
        const auto& placed = clip(result.audioClipId);
        EXPECT_EQ(placed.audioLaneId, result.audioLaneId);
        EXPECT_EQ(placed.audioAssetId, result.audioAssetId);
        EXPECT_EQ(placed.timelineStartTick, c.expectedStart);
        EXPECT_EQ(placed.timelineLengthTicks, c.expectedTicks);
        EXPECT_EQ(placed.sourceStartSample, 0);
        EXPECT_EQ(placed.sourceLengthSamples, frames);
        // The ids are taken from the placed clip itself, so they cannot fail here; lane and asset
        // were already compared with the result. What this adds is the fields not listed, which
        // keep their initialisers in the expected clip.
        EXPECT_EQ(placed, (sequencer::AudioClip { placed.audioClipId, placed.audioLaneId, placed.audioAssetId,
                                                  c.expectedStart, c.expectedTicks, 0, frames }))
            << "every other field keeps the arrangement's default";

        sequencer::AudioAssetMetadata asset;
        ASSERT_TRUE(arrangement().getAudioAssetMetadata(result.audioAssetId, asset));
        EXPECT_EQ(asset.sourceLengthSamples, frames);
        EXPECT_EQ(asset.sourceSampleRate, sampleRate);
        EXPECT_EQ(asset.numChannels, 2);
        // The clip plays from the stored copy, so that file has to exist as well as its metadata.
        EXPECT_TRUE(test::assetStoreOf(session).resolveAsset(asset.asset).existsAsFile());
    }
}

// Below 32 kHz an MP3's frames hold 576 samples: the framework's reader counted 1152, so such a
// file took twice its time on the song, and its second half was silent. Two seconds are one bar,
// and the copy in the package decodes to its end.
TEST_F(TimelineAudioImportTest, AnMp3Below32kHzTakesItsRealLengthOnTheSong)
{
    const auto file = sources.file("voice memo.mp3");
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = 22050.0;
    audio.numChannels = 1;
    // 44100 frames at 22050 Hz are 2 s, hence 384 ticks below. Counting each frame double would
    // give 4 s and 768 ticks.
    audio.numFrames = 44100;
    audio.sample = nolk::test::GeneratedAudioFiles::sine(441.0, 22050.0, 0.5f);
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeMp3(file, audio));

    const auto result = importOnNewTrack(file);

    ASSERT_TRUE(result.ok) << result.message;
    const auto& placed = clip(result.audioClipId);
    EXPECT_EQ(placed.timelineLengthTicks, 384);
    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(result.audioAssetId, asset));
    // Worked out from the asset's own rate, so the check does not depend on which rate was stored;
    // at 22050 Hz it gives 44100.
    EXPECT_EQ(asset.sourceLengthSamples, std::llround(2.0 * asset.sourceSampleRate));
    EXPECT_EQ(placed.sourceLengthSamples, asset.sourceLengthSamples);

    const auto decoded = audio::decodeWholeSampleFile(assetFileOfClip(result.audioClipId), 1 << 20);
    ASSERT_NE(decoded.audio, nullptr);
    const auto frames = decoded.audio->getNumSamples();
    EXPECT_EQ(frames, asset.sourceLengthSamples);
    // Looks at the last tenth, which would be silent if decoding stopped short. The tone's
    // amplitude is 0.5, so 0.4 leaves some room for the loss of MP3 coding and is still far from
    // silence.
    EXPECT_GT(decoded.audio->getMagnitude(0, frames - frames / 10, frames / 10), 0.4f);
}

// Two names go separate ways: the track takes the file's name without its extension, while the
// asset takes the caller's name with the spaces around it trimmed, so "  Break Beat  " is stored
// as "Break Beat".
TEST_F(TimelineAudioImportTest, TheFirstTrackIsNamedAfterTheFileAndGetsItsOwnLane)
{
    const auto result = importOnNewTrack(writeWav("drumloop.wav", 2, 2.0), "  Break Beat  ");

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.audioTrackId, 1u);
    EXPECT_EQ(result.audioAssetId, 1u);
    ASSERT_EQ(session.getProject().audioTracks().size(), 1u);
    const auto& track = session.getProject().audioTracks().front();
    EXPECT_EQ(track.name(), "drumloop") << "the caller's name names the asset only";
    EXPECT_EQ(track.channelMode(), domain::AudioTrackChannelMode::stereo);
    EXPECT_EQ(track.kind(), domain::AudioTrackKind::audio);
    EXPECT_EQ(track.mixState(), domain::MixerChannelState {});
    EXPECT_TRUE(track.insertChain().effects.empty());
    EXPECT_EQ(timelineAudioLaneIdsForTrack(arrangement(), 1), std::vector<std::uint64_t> { result.audioLaneId });
    EXPECT_FALSE(arrangement().findAudioLane(result.audioLaneId)->autoRemoveWhenEmpty);

    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(result.audioAssetId, asset));
    EXPECT_EQ(asset.asset.displayName, "Break Beat");
}

// A name of spaces counts as none. The caller's three spaces do not replace the asset's own name,
// which is the file's two spaces, and the track, which would be named after the file, falls back
// to AUDIO and its id. The one channel of the file makes the track mono.
TEST_F(TimelineAudioImportTest, ABlankAssetAndFileNameGiveAudioAndTheIdOnAMonoTrack)
{
    const auto result = importOnNewTrack(writeWav("  .wav", 1, 0.5), "   ");

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.audioTrackId, 1u);
    const auto* track = session.findAudioTrack(1);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name(), "AUDIO 1");
    EXPECT_EQ(track->channelMode(), domain::AudioTrackChannelMode::mono);
    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(result.audioAssetId, asset));
    EXPECT_EQ(asset.asset.displayName, "  ") << "a blank caller's name leaves the asset's own";
}

// The three notices come from one model change, so the generation rises by exactly one. The
// project's copy of the sequencer state must match the engine's after the import, or a later save
// or undo would work from an old text.
TEST_F(TimelineAudioImportTest, ANewTrackTellsSequencerThenModelThenMixerOnce)
{
    listen();
    const auto generation = session.getModelGeneration();

    ASSERT_TRUE(importOnNewTrack(writeWav("a.wav", 2, 1.0)).ok);

    EXPECT_EQ(log, (std::vector<std::string> { "sequencer", "model", "mixer" }));
    EXPECT_EQ(session.getModelGeneration(), generation + 1);
    EXPECT_TRUE(session.isDirty());
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
}

// Imports first by lane, then by track. A lane alone is enough to find its track, whose id comes
// back in the result; a track alone gets a second lane here. Since no track is made, neither
// "model" nor "mixer" is logged.
TEST_F(TimelineAudioImportTest, OntoAGivenLaneOrTrackNoTrackIsMadeAndOnlyTheSequencerIsTold)
{
    const auto first = importOnNewTrack(writeWav("a.wav", 2, 1.0));
    ASSERT_TRUE(first.ok);
    listen();

    // The two ids after the engine are the lane and then the track, and 0 stands for none given.
    const auto onLane = session.importAudioFileToSongTimeline(writeWav("b.wav", 2, 1.0), 384, sequencer,
                                                              first.audioLaneId, 0, {});
    ASSERT_TRUE(onLane.ok) << onLane.message;
    EXPECT_EQ(onLane.audioLaneId, first.audioLaneId);
    EXPECT_EQ(onLane.audioTrackId, first.audioTrackId);
    EXPECT_EQ(arrangement().getAudioLaneCount(), 1);
    EXPECT_EQ(trackIds(), std::vector<std::uint64_t> { 1 });
    EXPECT_EQ(log, std::vector<std::string> { "sequencer" });

    // Without this the log would hold the notices of both imports.
    log.clear();
    const auto onTrack = session.importAudioFileToSongTimeline(writeWav("c.wav", 2, 1.0), 0, sequencer, 0,
                                                               first.audioTrackId, {});
    ASSERT_TRUE(onTrack.ok) << onTrack.message;
    EXPECT_NE(onTrack.audioLaneId, first.audioLaneId);
    EXPECT_EQ(timelineAudioLaneIdsForTrack(arrangement(), 1),
              (std::vector<std::uint64_t> { first.audioLaneId, onTrack.audioLaneId }));
    EXPECT_EQ(trackIds(), std::vector<std::uint64_t> { 1 });
    EXPECT_EQ(log, std::vector<std::string> { "sequencer" });
}

// One refused import. The input comes from a function and not from plain values, so that its
// preparation runs when the case's turn comes and not while the table is built.
struct BadImportCase
{
    const char* name;
    // Prepares the session and returns the file, lane and track to import with.
    std::function<std::tuple<juce::File, std::uint64_t, std::uint64_t>()> arrange;
    const char* message;
};

// The cases share one session and run in order, so lanes and assets made by one are still there
// for the next. Keep the asset id case last: the id it takes stays taken, and a case added after
// it could be refused for that reason instead of its own.
TEST_F(TimelineAudioImportTest, BadInputLeavesNothingBehind)
{
    // One import succeeds first, so that "nothing changed" is measured against a project that has
    // a track, a clip and a stored file.
    const auto existing = importOnNewTrack(writeWav("existing.wav", 2, 1.0));
    ASSERT_TRUE(existing.ok);
    const auto wav = writeWav("fine.wav", 2, 1.0);

    const BadImportCase cases[] = {
        { "a missing file", [this] { return std::tuple { sources.file("gone.wav"), 0ull, 0ull }; },
          "Dropped file is not available." },
        { "a lane that does not exist", [&wav] { return std::tuple { wav, 99ull, 0ull }; },
          "Selected audio lane is not available." },
        { "a lane without a route",
          [this, &wav] { return std::tuple { wav, arrangement().createAudioLane(0, false), 0ull }; },
          "Selected audio lane has no audio track route." },
        { "a lane routed to no track",
          [this, &wav] { return std::tuple { wav, arrangement().createAudioLane(42, false), 0ull }; },
          "Selected audio lane is not routed to an audio track." },
        { "a track that does not exist", [&wav] { return std::tuple { wav, 0ull, 42ull }; },
          "Selected audio track is not available." },
        { "a file that is no audio",
          [this] {
              // The file is there and is named like audio, so only reading its contents can refuse
              // it.
              const auto file = sources.file("text.wav");
              file.replaceWithText("not audio at all");
              return std::tuple { file, 0ull, 0ull };
          },
          "Selected file could not be decoded as audio." },
        { "nine channels",
          [this] {
              // This is real audio, so it gets past the decoding that stops the text file and is
              // refused when it is registered.
              const auto file = sources.file("nine.wav");
              EXPECT_TRUE(nolk::test::GeneratedSampleFiles::writeSilentWavWithChannels(file, 9, 4800));
              return std::tuple { file, 0ull, 0ull };
          },
          "Could not register imported audio." },
        { "no free asset id",
          [this, &wav] {
              // No 64-bit id follows the largest one, so an asset registered under it leaves no
              // next id to give out.
              EXPECT_TRUE(arrangement().registerAudioAssetMetadata(
                  { std::numeric_limits<std::uint64_t>::max(), 100, 48000.0, 1, {} }));
              return std::tuple { wav, 0ull, 0ull };
          },
          "Could not allocate an audio asset." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must run before the state is recorded: arranging may itself add a lane or an asset,
        // which would otherwise look like something the import left behind.
        const auto [file, laneId, trackId] = c.arrange();
        const auto arrangementBefore = arrangementText();
        const auto projectJsonBefore = session.getProject().sequencerStateJson();
        const auto filesBefore = assetFiles();
        const auto generation = session.getModelGeneration();
        // Listening covers the import alone. It stops straight after the call, so that what the
        // next case arranges is not logged as if an import had told it.
        log.clear();
        listen();

        const auto result = session.importAudioFileToSongTimeline(file, 0, sequencer, laneId, trackId, "Name");

        stopListening();
        expectNothingHeardOrKept(result, c.message);
        EXPECT_EQ(arrangementText(), arrangementBefore);
        EXPECT_EQ(session.getProject().sequencerStateJson(), projectJsonBefore);
        // The one track is that of the import made before the loop.
        EXPECT_EQ(trackIds(), std::vector<std::uint64_t> { existing.audioTrackId });
        EXPECT_EQ(assetFiles(), filesBefore) << "no stored copy is left";
        EXPECT_EQ(session.getModelGeneration(), generation);
    }
}

// A dropped or named path that is no regular file is refused at once: a FIFO once held the
// message thread until something wrote to it.
TEST_F(TimelineAudioImportTest, APathThatIsNoRegularFileIsRefusedAtOnce)
{
    const nolk::test::HostilePaths hostile(sources, ".wav");
    const auto filesBefore = assetFiles();

    for (const auto& path : hostile.all())
    {
        SCOPED_TRACE(path.label);
        // Filled by the lambda through its reference and read once the call is back. Only the
        // refusal is checked, not its message, since the paths are bad in different ways.
        runtime::TimelineAudioImportResult result;
        EXPECT_TRUE(hostile.returnsPromptly(
            [&] { result = session.importAudioFileToSongTimeline(path.file, 0, sequencer, 0, 0, "Name"); }));
        EXPECT_FALSE(result.ok);
    }

    // Asked after the loop, so it covers every path tried.
    EXPECT_TRUE(trackIds().empty());
    EXPECT_EQ(assetFiles(), filesBefore);
}

// A new track's id follows the highest in use, so a track holding the largest 64-bit id leaves
// none for the import.
TEST_F(TimelineAudioImportTest, WithoutAFreeTrackIdNothingIsImported)
{
    auto model = domain::createDefaultDesktopProject();
    model.addAudioTrack(defaultTimelineTrack(std::numeric_limits<std::uint64_t>::max(), "LAST",
                                             domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::audio));
    // A second session is needed, since the fixture's own has no such track. It takes over the
    // model but works with the fixture's engine, so an asset registered by mistake would show in
    // `arrangement()`, and a stored file in this session's own asset store.
    test::SessionInTemporaryLibrary full { std::move(model) };

    const auto result = full.session->importAudioFileToSongTimeline(writeWav("a.wav", 2, 1.0), 0, sequencer, 0, 0, {});

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Could not allocate an audio track.");
    EXPECT_EQ(arrangement().getAudioAssetCount(), 0);
    EXPECT_TRUE(test::assetStoreOf(*full.session).assetsDirectory().findChildFiles(juce::File::findFiles, false).isEmpty());
}

// A clip's length in ticks is derived from the tempo, so a tempo out of range leaves the import
// without a length. Four tempos, two of them just past the limits, are each tried with three
// places, which makes twelve refusals.
TEST_F(TimelineAudioImportTest, ATempoOutside20To320GivesNoLengthForEveryImport)
{
    test::FakeSequencerEngine fake;
    std::uint64_t trackId = 0;
    // Made through the fake engine, so that the track's lane lies in the fake's arrangement, where
    // the imports below look for it. It comes before `listen()`, so that its own notices stay out
    // of the log.
    ASSERT_TRUE(session.createAudioTrackForSongTimeline(fake, trackId, domain::AudioTrackChannelMode::stereo));
    const auto laneId = firstTimelineAudioLaneIdForTrack(fake.arrangement, trackId);
    const auto file = writeWav("a.wav", 2, 1.0);
    listen();

    for (const double tempo : { 10.0, 19.9, 320.5, 400.0 })
    {
        // Set on the fake directly, so the import meets the tempo as it stands.
        fake.tempoBpm = tempo;
        using Place = std::pair<std::uint64_t, std::uint64_t>; // lane, track
        // The pairs ask for a new track, for a given track and for a given lane, in that order.
        for (const auto& [lane, track] : { Place { 0, 0 }, Place { 0, trackId }, Place { laneId, 0 } })
        {
            SCOPED_TRACE(juce::String(tempo) + " BPM, lane " + juce::String(lane) + ", track " + juce::String(track));
            // With the first two places a successful import makes a lane, so an unchanged count
            // shows that none is left over from the refusal.
            const auto lanesBefore = fake.arrangement.getAudioLaneCount();

            const auto result = session.importAudioFileToSongTimeline(file, 0, fake, lane, track, {});

            expectNothingHeardOrKept(result, "Could not determine imported audio length.");
            EXPECT_EQ(fake.arrangement.getAudioLaneCount(), lanesBefore);
            EXPECT_EQ(fake.arrangement.getAudioAssetCount(), 0);
            EXPECT_EQ(trackIds(), std::vector<std::uint64_t> { trackId });
            EXPECT_TRUE(assetFiles().isEmpty());
        }
    }
}

// The next id is the highest plus one, here 7 + 1 = 8. The first free id would be 1, and counting
// the two tracks would give 3; ids left free in between are not used.
TEST_F(TimelineAudioImportTest, ProjectsWithTracks3And7GetTrack8)
{
    auto model = domain::createDefaultDesktopProject();
    for (const std::uint64_t id : { 3u, 7u })
        model.addAudioTrack(defaultTimelineTrack(id, "T", domain::AudioTrackChannelMode::stereo,
                                                 domain::AudioTrackKind::audio));
    test::SessionInTemporaryLibrary withTracks { std::move(model) };

    const auto result = withTracks.session->importAudioFileToSongTimeline(writeWav("a.wav", 2, 1.0), 0, sequencer, 0,
                                                                          0, {});

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.audioTrackId, 8u);
    EXPECT_EQ(withTracks.session->getProject().audioTracks().back().id(), 8u);
}

// The same long file dropped four times, each drop taken back again, then saved: the package
// held a copy per drop and kept them all. Now identical bytes share one stored copy, and a save
// leaves out every file that neither the project nor the undo history names.
TEST_F(TimelineAudioImportTest, FourDropsOfOneFileShareOneCopyThatASaveDropsOnceNothingNamesIt)
{
    // Named by the project from start to end, this file shows that the last save drops the unused
    // copy only.
    const auto kept = importOnNewTrack(writeWav("kept.wav", 1, 0.5));
    ASSERT_TRUE(kept.ok) << kept.message;
    // Gives the project its place in the library, which the later calls of `saveCurrentProject`
    // write to again.
    ASSERT_TRUE(session.saveCurrentProjectAs("Four Drops", &sequencer).ok);
    const auto loop = writeWav("loop.wav", 2, 3.0);
    // What undoing all four drops brings back.
    const auto projectBefore = session.getProject();
    // Taken together with the project: the tracks are in the project and the clips in the engine's
    // state, so an undo needs both.
    const auto sequencerBefore = sequencer.saveSequencerStateJson();
    for (int drop = 0; drop < 4; ++drop)
    {
        // Four names with the same bytes, so the copies can be shared only by comparing contents.
        const auto copy = sources.file("loop " + juce::String(drop) + ".wav");
        ASSERT_TRUE(loop.copyFileTo(copy));
        const auto placed = importOnNewTrack(copy);
        ASSERT_TRUE(placed.ok) << placed.message;
    }
    ASSERT_EQ(assetFiles().size(), 2) << "four drops of one file, one copy";
    const auto keptFile = assetFileOfClip(kept.audioClipId);
    // Found by elimination, so the order in which the two files are listed does not matter.
    const auto loopFile = assetFiles()[0] == keptFile ? assetFiles()[1] : assetFiles()[0];

    // An undo step that brings a drop back names the copy: it stays.
    std::optional<std::vector<std::string>> history =
        std::vector<std::string> { "assets/" + loopFile.getFileName().toStdString() };
    // The lambda reads `history` by reference, so assigning to it below changes the next answer
    // without another call here. It takes three states: a list naming the copy, no value for a
    // history that cannot be read, and an empty list for one that names no file.
    session.setUndoHistoryAssetPaths([&history] { return history; });
    // From here on the project does not name the loop's file; only the history does.
    ASSERT_TRUE(session.restoreProjectUndoSnapshot(projectBefore, sequencerBefore, sequencer));
    ASSERT_TRUE(session.saveCurrentProject(&sequencer).ok);
    EXPECT_EQ(assetFiles().size(), 2);

    // An undo step that cannot be read keeps everything; once nothing names the copy, it goes.
    history.reset();
    ASSERT_TRUE(session.saveCurrentProject(&sequencer).ok);
    EXPECT_EQ(assetFiles().size(), 2);
    history = std::vector<std::string> {};
    ASSERT_TRUE(session.saveCurrentProject(&sequencer).ok);
    ASSERT_EQ(assetFiles().size(), 1);
    EXPECT_EQ(assetFiles()[0], keptFile);
    // Loads the package from disk again, so that the written result is checked and not just the
    // session's memory.
    EXPECT_TRUE(session.libraryService().loadPackage(session.getCurrentProjectLocation()).warnings.empty());
}

// While a worker prepares a file for the package, a save would replace the package under it.
TEST_F(TimelineAudioImportTest, SavesWaitForAnImportBeingPreparedAndItsFileIsPlacedAfterwards)
{
    ASSERT_TRUE(session.saveCurrentProjectAs("Prepared", &sequencer).ok);
    const auto wav = writeWav("prepared.wav", 2, 1.0);

    // Held by pointer so that the test can end it with `reset()`. As long as it lives an import
    // counts as in progress, and both kinds of save are refused.
    auto preparation = std::make_unique<AudioImportPreparation>(session.prepareAudioImport());
    EXPECT_TRUE(session.isAudioImportInProgress());
    const auto refused = session.saveCurrentProject(&sequencer);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, "import-in-progress");
    EXPECT_FALSE(session.saveCurrentProjectAs("Elsewhere", &sequencer).ok);

    // The work has two steps: `run` leaves a finished file inside the project's folder, and
    // placing moves that file into the assets and makes the clip. Here both run on the test's own
    // thread, though a worker may do the first.
    auto prepared = preparation->run(wav);
    ASSERT_TRUE(prepared.succeeded) << prepared.errorMessage;
    EXPECT_TRUE(prepared.file.isAChildOf(session.getCurrentProjectLocation())) << "written beside the assets";
    // The question to ask before placing, since the project may have been changed while the file
    // was prepared; the end of this test shows the answer turning false.
    EXPECT_TRUE(session.isCurrentProjectFor(*preparation));
    const auto placed = session.placePreparedAudioOnSongTimeline(prepared, 0, sequencer, 0, 0, {});
    ASSERT_TRUE(placed.ok) << placed.message;
    EXPECT_FALSE(prepared.file.exists()) << "moved into the assets";
    EXPECT_TRUE(assetFileOfClip(placed.audioClipId).existsAsFile());

    // Ends the preparation, after which saving works again; the placed file must still be there
    // after that save.
    preparation.reset();
    EXPECT_FALSE(session.isAudioImportInProgress());
    ASSERT_TRUE(session.saveCurrentProject(&sequencer).ok);
    EXPECT_TRUE(assetFileOfClip(placed.audioClipId).existsAsFile());
    EXPECT_FALSE(session.getCurrentProjectLocation().getChildFile("incoming").exists()) << "a save carries no work";

    // A preparation for another project is not that project's.
    const auto other = session.prepareAudioImport();
    // A living preparation holds back saves but not a new project. `other` then belongs to a
    // project that is no longer the current one.
    ASSERT_TRUE(session.createNewProject(&sequencer).ok);
    EXPECT_FALSE(session.isCurrentProjectFor(other));
}

// The whole road: a generated file imported, the project saved into the library and read back
// from disk by a fresh session and engine.
TEST_F(TimelineAudioImportTest, AnImportedTrackSurvivesSaveAndLoadWithItsFile)
{
    const auto result = importOnNewTrack(writeWav("stereo loop.wav", 2, 2.0));
    ASSERT_TRUE(result.ok) << result.message;
    const auto saved = session.saveCurrentProjectAs("Timeline Import", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;

    // Brings its own session and engine, so nothing checked below can come from the memory of the
    // first ones. The ids are compared with those of the import, since clips, lanes and tracks
    // refer to each other by them.
    test::ProjectLoadedFromDisk loaded(library.folder, saved.packageLocation);
    ASSERT_TRUE(loaded.result.ok) << loaded.result.message;

    const auto* track = loaded.session->findAudioTrack(result.audioTrackId);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name(), "stereo loop");
    EXPECT_EQ(track->channelMode(), domain::AudioTrackChannelMode::stereo);

    auto& loadedArrangement = loaded.arrangement();
    EXPECT_EQ(timelineAudioLaneIdsForTrack(loadedArrangement, result.audioTrackId),
              std::vector<std::uint64_t> { result.audioLaneId });
    const auto* loadedClip = loadedArrangement.findAudioClip(result.audioClipId);
    ASSERT_NE(loadedClip, nullptr);
    EXPECT_EQ(loadedClip->timelineLengthTicks, 384);
    // 2 s at 44100 Hz are 88200 frames; the stored file is asked for the same number at the end.
    EXPECT_EQ(loadedClip->sourceLengthSamples, 88200);

    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(loadedArrangement.getAudioAssetMetadata(loadedClip->audioAssetId, asset));
    const auto file = test::assetStoreOf(*loaded.session).resolveAsset(asset.asset);
    // The path must lead into the saved package: one that led back to the imported source would
    // work here but break once that file is moved.
    EXPECT_TRUE(file.isAChildOf(saved.packageLocation)) << file.getFullPathName();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The format manager hands over a new reader that the caller must delete, or null when no
    // format can read the file.
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 88200);
    EXPECT_EQ(reader->numChannels, 2u);
}

} // namespace
} // namespace nolk::runtime
