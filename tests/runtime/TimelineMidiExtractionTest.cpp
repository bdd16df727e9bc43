// A timeline audio clip turned into MIDI on a new instrument track: prepare, analyse, commit,
// and the one-call form, on a real session and engine.
#include "MidiExtractionAudioFixtures.h"
#include "TimelineSessionFixture.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "runtime/TimelineTrackRules.h"
#include "tests/support/IsolatedEnvironment.h"

namespace nolk::runtime
{
namespace
{

using Mode = TimelineAudioMidiExtractionMode;
using test::kicksAt;

// Checks the three steps that turn an audio clip into notes on a new instrument track. Preparing
// copies the clip's state and the model generation into a source, the static analysis step works
// from that source alone, and committing compares it with the live session before adding a track
// and a MIDI clip. The helpers import synthesised sounds and supply either a real analysis or
// hand-made notes, so detection and commit rules can be tested apart. A source must be prepared
// again after a successful commit or a model edit, because the commit refuses an outdated
// generation.
class TimelineMidiExtractionTest : public test::TimelineSessionFixture
{
protected:
    // A mono 32-bit WAV of the sound in the sources folder, imported onto a new track.
    std::uint64_t importSound(const juce::String& name, const test::Sound& sound, double seconds,
                              std::int64_t startTick = 0, double rate = sampleRate, int bits = 32)
    {
        nolk::test::GeneratedAudio audio;
        // The same rate goes into the file header, the frame count and the generator, so a kick
        // asked for at 0.5 s lies at 0.5 s in the file whatever rate is chosen. At 8000 Hz, 901 s
        // gives 7,208,000 frames.
        audio.sampleRate = rate;
        audio.numChannels = 1;
        audio.numFrames = static_cast<std::int64_t>(seconds * rate);
        audio.bitsPerSample = bits;
        audio.sample = test::generatorOf(sound, rate);
        const auto file = sources.file(name + ".wav");
        // EXPECT is used because the ASSERT macros return without a value and can't be used in a
        // function that returns an id. A failed write is reported, and the import below still
        // runs.
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        const auto imported = importOnNewTrack(file, name, startTick);
        EXPECT_TRUE(imported.ok) << imported.message;
        return imported.audioClipId;
    }

    // Four kicks half a second apart, 2 s on 384 ticks.
    std::uint64_t importKicks(std::int64_t startTick = 0)
    {
        // At 192 ticks a second the kicks fall on ticks 0, 96, 192 and 288, counted from the
        // clip's start rather than from startTick.
        return importSound("KICKS", kicksAt({ 0.0, 0.5, 1.0, 1.5 }), 2.0, startTick);
    }

    // Runs the three steps back to back with no edit between them, so the generation recorded by
    // the preparation is still current at the commit. The null argument means that no cancel flag
    // is watched.
    TimelineAudioMidiExtractionCommitResult extract(std::uint64_t clipId, Mode mode)
    {
        const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, clipId, mode);
        EXPECT_TRUE(source.valid) << source.errorMessage;
        return session.commitTimelineAudioClipMidiExtraction(
            sequencer, source, ProjectSession::analyzeTimelineAudioClipToMidi(source, nullptr));
    }

    // A successful analysis of the clip that found exactly these notes.
    static TimelineAudioMidiExtractionAnalysisResult foundNotes(const TimelineAudioMidiExtractionSource& source,
                                                                std::vector<TimelineAudioMidiExtractionNote> notes)
    {
        // The id and the mode come from the source, so the result belongs to the same clip and
        // mode as the source it is committed with. Detection is skipped, which lets a test place
        // notes that no real sound would give reliably.
        TimelineAudioMidiExtractionAnalysisResult result;
        result.success = true;
        result.audioClipId = source.audioClipId;
        result.mode = source.mode;
        result.notes = std::move(notes);
        return result;
    }

    const sequencer::MidiClip* midiClip(std::uint64_t midiClipId) { return arrangement().findMidiClip(midiClipId); }

    // The search includes subfolders, so a leftover at any depth is found. It lists files only,
    // which means that an empty folder left behind doesn't count.
    juce::Array<juce::File> privateTemporaryFiles() const
    {
        return audio::PrivateTemporaryFolder::forCurrentUser().folder().findChildFiles(juce::File::findFiles, true);
    }

    // Declared before the environment, which is built from it. Members are destroyed in reverse
    // order, so the folder outlives the environment that uses it.
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
};

TEST_F(TimelineMidiExtractionTest, PrepareCapturesTheClipOrSaysWhyItCannot)
{
    const auto kicks = importKicks(96);
    // Read after the import and before the preparation. It is also compared in the refused cases
    // below, which works because their direct edits to the clip leave the generation as it is.
    const auto generation = session.getModelGeneration();

    const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::chords);
    EXPECT_TRUE(source.valid);
    EXPECT_FALSE(source.cancelled);
    EXPECT_EQ(source.audioClipId, kicks);
    EXPECT_EQ(source.mode, Mode::chords);
    EXPECT_EQ(source.modelGeneration, generation);
    EXPECT_EQ(source.clip, clip(kicks));
    EXPECT_EQ(source.sourceFile, assetFileOfClip(kicks));
    EXPECT_EQ(source.clipName, "KICKS");
    EXPECT_TRUE(source.errorMessage.isEmpty());

    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(clip(kicks).audioAssetId, asset));
    // The rows share one clip and run in order, each leaving its damage for the next row to deal
    // with. The function is called just before the preparation, so a row can break the clip or its
    // file at that moment.
    struct Case
    {
        const char* name;
        std::function<std::uint64_t()> clipToPrepare;
        const char* message;
    };
    const Case cases[] = {
        { "no id", [] { return std::uint64_t { 0 }; }, "Selected audio clip is not available." },
        { "unknown clip", [] { return std::uint64_t { 999 }; }, "Selected audio clip is not available." },
        { "source range past the asset",
          [&]
          {
              // The import used the whole file, so moving the start by one sample while keeping
              // the length makes the range end one sample past the asset.
              arrangement().findAudioClipMutable(kicks)->sourceStartSample = 1;
              return kicks;
          },
          "Selected audio clip has invalid source data." },
        { "file gone",
          [&]
          {
              // The range is repaired first, so that the deleted file is the one reason left for a
              // refusal. This row has to stay last, because the file isn't restored.
              arrangement().findAudioClipMutable(kicks)->sourceStartSample = 0;
              assetFileOfClip(kicks).deleteFile();
              return kicks;
          },
          "Selected audio clip source file is not available." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto refused = session.prepareTimelineAudioClipMidiExtraction(sequencer, c.clipToPrepare(), Mode::drums);
        EXPECT_FALSE(refused.valid);
        EXPECT_EQ(refused.errorMessage, c.message);
        // A refused source still carries the generation it was prepared at.
        EXPECT_EQ(refused.modelGeneration, generation);

        // Analysing a refused source fails with the preparation's own message, so a caller can run
        // the steps in sequence and still show the first cause.
        const auto analysed = ProjectSession::analyzeTimelineAudioClipToMidi(refused, nullptr);
        EXPECT_FALSE(analysed.success);
        EXPECT_EQ(analysed.message, c.message);
    }
}

TEST_F(TimelineMidiExtractionTest, KicksBecomeAnExtractedDrumsTrackUnderTheClip)
{
    // The clip starts away from tick 0 so that the two time bases can be told apart: the MIDI clip
    // must start at 192, while its notes are counted from there and begin at 0.
    const auto kicks = importKicks(192);
    const auto tracksBefore = trackIds();
    listen();

    const auto result = extract(kicks, Mode::drums);

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.audioClipId, kicks);
    // The commit gives the new track the latest id, so once it is done the next free id is one
    // higher.
    EXPECT_EQ(result.instrumentTrackId, nextTimelineTrackId(session.getProject()) - 1);
    EXPECT_EQ(trackIds().size(), tracksBefore.size() + 1);
    const auto* track = session.findAudioTrack(result.instrumentTrackId);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name(), "EXTRACTED MIDI DRUMS");
    EXPECT_TRUE(track->isInstrumentTrack());

    const auto* made = midiClip(result.midiClipId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->audioTrackId, result.instrumentTrackId);
    EXPECT_EQ(made->timelineStartTick, 192);
    EXPECT_EQ(made->timelineLengthTicks, 384);
    ASSERT_EQ(made->notes.size(), 4u);
    EXPECT_EQ(result.noteCount, 4);
    // Half a second is 96 ticks, so the four kicks are 96 ticks apart, relative to the clip.
    const std::int64_t expectedTicks[] = { 0, 96, 192, 288 };
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(made->notes[i].key, 60);
        // Onsets are measured from the audio, so they may be off by 2 ticks, about 10 ms. The key
        // and the length of 24 ticks, an eighth of a second, are compared exactly.
        EXPECT_NEAR(static_cast<double>(made->notes[i].startTick), static_cast<double>(expectedTicks[i]), 2.0);
        EXPECT_EQ(made->notes[i].lengthTicks, 24);
    }
    EXPECT_EQ(log.back(), "sequencer");
    EXPECT_TRUE(session.isDirty());
    // By the time the commit has returned, no file is left in the private temporary folder.
    EXPECT_TRUE(privateTemporaryFiles().isEmpty());
}

TEST_F(TimelineMidiExtractionTest, AModelEditDuringTheAnalysisFailsTheCommitAndMakesNoTrack)
{
    const auto kicks = importKicks();
    const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::drums);
    const auto analysed = ProjectSession::analyzeTimelineAudioClipToMidi(source, nullptr);
    ASSERT_TRUE(analysed.success) << analysed.message;

    // The rename leaves the audio clip untouched but moves the model generation on, so the commit
    // is refused for the generation and not for a difference in the clip.
    ASSERT_TRUE(session.renameAudioTrack(trackIds().front(), "RENAMED"));
    // Both snapshots are taken after the rename, so a difference further down could only come from
    // the refused commit.
    const auto tracks = trackIds();
    const auto arrangementBefore = arrangementText();

    const auto result = session.commitTimelineAudioClipMidiExtraction(sequencer, source, analysed);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Project changed while audio MIDI extraction was running.");
    EXPECT_EQ(result.instrumentTrackId, 0u);
    EXPECT_EQ(trackIds(), tracks);
    EXPECT_EQ(arrangementText(), arrangementBefore);
}

TEST_F(TimelineMidiExtractionTest, OnlyChangesToWhatTheClipPlaysFailTheCommit)
{
    const auto kicks = importKicks(96);
    // A second real asset, so that the asset row points the clip at existing audio and fails for
    // the change itself.
    const auto otherAsset = clip(importSound("OTHER", kicksAt({ 0.1 }), 2.0)).audioAssetId;
    const auto prepared = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::drums);
    // This one analysis serves all the rows. It stays usable after passing commits have moved the
    // generation on, because the generation that has to be current is the one in the source.
    const auto analysed = ProjectSession::analyzeTimelineAudioClipToMidi(prepared, nullptr);
    ASSERT_TRUE(analysed.success) << analysed.message;
    // Each row ends by writing this copy back, so changes don't add up from row to row.
    const auto original = clip(kicks);

    struct Case
    {
        const char* name;
        std::function<void(sequencer::AudioClip&)> change;
        // True for settings that may change during an analysis without failing the commit. False
        // for those that decide which samples are played, in which direction and where on the
        // timeline.
        bool passes;
    };
    const Case cases[] = {
        { "start tick", [](auto& c) { c.timelineStartTick += 1; }, false },
        { "length", [](auto& c) { c.timelineLengthTicks -= 1; }, false },
        { "source start", [](auto& c) { c.sourceStartSample += 1; }, false },
        { "source length", [](auto& c) { c.sourceLengthSamples -= 1; }, false },
        { "asset", [&](auto& c) { c.audioAssetId = otherAsset; }, false },
        { "reverse", [](auto& c) { c.reverse = true; }, false },
        { "gain", [](auto& c) { c.gainDb = -6.0f; }, true },
        { "pan", [](auto& c) { c.panPercent = 40; }, true },
        { "fades", [](auto& c) { c.fadeInTicks = 10; c.fadeOutTicks = 20; }, true },
        { "mute", [](auto& c) { c.muted = true; }, true },
        { "hold tempo", [](auto& c) { c.holdTempo = true; }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh preparation for each row: a passing commit advances the generation.
        const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::drums);
        // The live clip is edited directly, past the session, so the generation stays the same and
        // the comparison of the clip with the prepared copy decides the result. The message
        // checked below confirms which of the two checks refused.
        auto* live = arrangement().findAudioClipMutable(kicks);
        c.change(*live);
        // Counted again for each row, because a passing row adds a track.
        const auto tracks = trackIds().size();

        const auto result = session.commitTimelineAudioClipMidiExtraction(sequencer, source, analysed);
        EXPECT_EQ(result.success, c.passes) << result.message;
        if (! c.passes)
        {
            EXPECT_EQ(result.message, "Selected audio clip changed while extraction was running.");
            EXPECT_EQ(trackIds().size(), tracks);
        }
        *arrangement().findAudioClipMutable(kicks) = original;
    }
}

TEST_F(TimelineMidiExtractionTest, NotesAreHeldInsideTheClip)
{
    // With the clip at tick 100, notes wrongly treated as timeline positions would show up as
    // shifted or dropped.
    const auto kicks = importKicks(100);
    const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::melody);
    const std::int32_t velocity = 90;
    // The valid range is 0 to 383 for starts and 384 for ends. A note from 370 with length 30
    // would end at 400, so it keeps 384 - 370 = 14 ticks. The note at -5 is moved to 0 and keeps
    // its full length of 10; it isn't cut to the 5 ticks that lie inside the clip.
    const auto result = session.commitTimelineAudioClipMidiExtraction(
        sequencer, source,
        foundNotes(source, { { 0, 10, 60, velocity, 0.5 },
                             { 370, 30, 62, velocity, 0.5 },   // across the end: shortened to 14
                             { 200, 0, 64, velocity, 0.5 },    // no length: one tick
                             { 384, 10, 65, velocity, 0.5 },   // at the end: dropped
                             { 500, 10, 67, velocity, 0.5 },   // after it: dropped
                             { -5, 10, 69, velocity, 0.5 } })); // before it: held to its start
    ASSERT_TRUE(result.success) << result.message;
    // Of the six notes, the two that start at or after tick 384 are dropped, and the count reports
    // what was written rather than what was found.
    EXPECT_EQ(result.noteCount, 4);
    const auto* made = midiClip(result.midiClipId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->timelineStartTick, 100);
    EXPECT_EQ(made->timelineLengthTicks, 384);

    std::vector<std::tuple<std::int64_t, std::int64_t, int>> notes;
    for (const auto& note : made->notes)
        notes.emplace_back(note.startTick, note.lengthTicks, note.key);
    // Sorting makes the comparison independent of the order in which the clip stores its notes.
    // The two notes at tick 0 have equal lengths, so the key puts 60 before 69.
    std::sort(notes.begin(), notes.end());
    const std::vector<std::tuple<std::int64_t, std::int64_t, int>> expected {
        { 0, 10, 60 }, { 0, 10, 69 }, { 200, 1, 64 }, { 370, 14, 62 } };
    EXPECT_EQ(notes, expected);
}

TEST_F(TimelineMidiExtractionTest, WithNoNoteWrittenNoTrackRemains)
{
    const auto kicks = importKicks();
    const auto tracks = trackIds();
    const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::drums);

    // The analysis counts as a success and holds a note, but that note starts exactly at the
    // clip's end and is dropped. This is a different failure from an empty list, with its own
    // message.
    const auto outside = session.commitTimelineAudioClipMidiExtraction(
        sequencer, source, foundNotes(source, { { 384, 10, 60, 100, 1.0 } }));
    EXPECT_FALSE(outside.success);
    EXPECT_EQ(outside.message, "Detected notes could not be written to the MIDI clip.");
    // Neither a new track nor a MIDI clip may be left over when the commit ends without a written
    // note.
    EXPECT_EQ(trackIds(), tracks);
    EXPECT_EQ(arrangement().getMidiClipCount(), 0);

    // Prepared afresh, so that the empty note list is what decides this second commit.
    const auto again = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::drums);
    const auto none = session.commitTimelineAudioClipMidiExtraction(sequencer, again, foundNotes(again, {}));
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.message, "No extractable drums notes were detected in the selected audio clip.");
    EXPECT_EQ(trackIds(), tracks);
}

TEST_F(TimelineMidiExtractionTest, EachModeNamesItsTrack)
{
    const auto kicks = importKicks();
    for (const auto& [mode, name] : { std::pair { Mode::drums, "EXTRACTED MIDI DRUMS" },
                                      std::pair { Mode::chords, "EXTRACTED MIDI CHORDS" },
                                      std::pair { Mode::melody, "EXTRACTED MIDI MELODY" } })
    {
        SCOPED_TRACE(name);
        // Prepared inside the loop because the successful commit of the previous mode has advanced
        // the generation, and an earlier source would be refused.
        const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, mode);
        // The same hand-made note is used for the three modes, so the track name can depend on the
        // mode alone and not on what a detector hears in the kicks.
        const auto result =
            session.commitTimelineAudioClipMidiExtraction(sequencer, source, foundNotes(source, { { 0, 48, 60, 100, 1.0 } }));
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(session.findAudioTrack(result.instrumentTrackId)->name(), name);
    }
}

TEST_F(TimelineMidiExtractionTest, SilenceGivesNoNotesAndLeavesNoTemporaryFile)
{
    // An empty sound with no kicks gives two seconds of silence.
    const auto silence = importSound("SILENCE", {}, 2.0);
    const auto tracks = trackIds();
    for (const auto& [mode, message] :
         { std::pair { Mode::drums, "No extractable drums notes were detected in the selected audio clip." },
           std::pair { Mode::chords, "No extractable chords notes were detected in the selected audio clip." },
           std::pair { Mode::melody, "No extractable melody notes were detected in the selected audio clip." } })
    {
        SCOPED_TRACE(message);
        const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, silence, mode);
        const auto analysed = ProjectSession::analyzeTimelineAudioClipToMidi(source, nullptr);
        // Finding nothing is a failure but not a cancellation, and the two flags let a caller tell
        // them apart.
        EXPECT_FALSE(analysed.success);
        EXPECT_FALSE(analysed.cancelled);
        EXPECT_TRUE(analysed.notes.empty());
        EXPECT_EQ(analysed.message, message);
        // The failed result still names its clip and mode.
        EXPECT_EQ(analysed.audioClipId, silence);
        EXPECT_EQ(analysed.mode, mode);
        EXPECT_TRUE(privateTemporaryFiles().isEmpty());

        // The commit passes on the analysis message instead of replacing it with one of its own.
        const auto committed = session.commitTimelineAudioClipMidiExtraction(sequencer, source, analysed);
        EXPECT_EQ(committed.message, message);
    }
    EXPECT_EQ(trackIds(), tracks);
}

TEST_F(TimelineMidiExtractionTest, ACancelStopsTheAnalysisAndTheCommit)
{
    const auto kicks = importKicks();
    const auto source = session.prepareTimelineAudioClipMidiExtraction(sequencer, kicks, Mode::drums);
    // The flag is set before the analysis starts, so the outcome doesn't depend on timing or on a
    // second thread.
    std::atomic<bool> cancel { true };

    const auto flagged = ProjectSession::analyzeTimelineAudioClipToMidi(source, &cancel);
    EXPECT_TRUE(flagged.cancelled);
    EXPECT_FALSE(flagged.success);
    EXPECT_EQ(flagged.message, "Audio MIDI extraction was cancelled.");

    // A cancel can also travel in the source itself. The copy is marked so that the unmarked
    // source can still be analysed and committed below, and the analysis obeys the mark without
    // any flag to watch.
    auto marked = source;
    marked.cancelled = true;
    EXPECT_TRUE(ProjectSession::analyzeTimelineAudioClipToMidi(marked, nullptr).cancelled);

    // The same source analyses normally once no cancel applies, so the earlier cancelled run left
    // no trace in it.
    const auto analysed = ProjectSession::analyzeTimelineAudioClipToMidi(source, nullptr);
    ASSERT_TRUE(analysed.success);
    // A cancel on either side stops the commit. Here the source is marked and the analysis is
    // good; in the next check the source is good and the analysis was cancelled.
    EXPECT_EQ(session.commitTimelineAudioClipMidiExtraction(sequencer, marked, analysed).message,
              "Audio MIDI extraction was cancelled.");
    EXPECT_EQ(session.commitTimelineAudioClipMidiExtraction(sequencer, source, flagged).message,
              "Audio MIDI extraction was cancelled.");
    EXPECT_TRUE(privateTemporaryFiles().isEmpty());
}

TEST_F(TimelineMidiExtractionTest, AReversedClipIsHeardAsItPlays)
{
    // A single kick off centre shows the direction: 0.25 s is tick 48 when played forwards.
    const auto kick = importSound("KICK", kicksAt({ 0.25 }), 2.0);
    const auto forward = session.prepareTimelineAudioClipMidiExtraction(sequencer, kick, Mode::drums);
    const auto heardForward = ProjectSession::analyzeTimelineAudioClipToMidi(forward, nullptr);
    // An analysis without notes reports failure, so this check also ensures that the loop below
    // has something to test.
    ASSERT_TRUE(heardForward.success) << heardForward.message;
    for (const auto& note : heardForward.notes)
        EXPECT_NEAR(static_cast<double>(note.startTick), 48.0, 2.0);

    ASSERT_TRUE(arrangement().setAudioClipReverse(kick, true));
    // The clip has to be prepared again after the change, since the first source holds its own
    // copy of the clip from before it was reversed.
    const auto reversed = session.prepareTimelineAudioClipMidiExtraction(sequencer, kick, Mode::drums);
    // The hit now falls at 2 - 0.25 = 1.75 s, tick 336, with its decay before it. A rising sound
    // has no sharp onset, so the loop only asks for starts in the second half, after tick 192.
    const auto heardReversed = ProjectSession::analyzeTimelineAudioClipToMidi(reversed, nullptr);
    ASSERT_TRUE(heardReversed.success) << heardReversed.message;
    // Played backwards the hit swells and stops 0.25 s before the end.
    for (const auto& note : heardReversed.notes)
        EXPECT_GT(note.startTick, 192);
}

TEST_F(TimelineMidiExtractionTest, ALongSourceIsHeardFor900SecondsWithTicksOverItsWholeDuration)
{
    // 901 s at 8 kHz (read without decimation): kicks at 450 s and at 900.5 s, past the cap.
    const auto clipId = importSound("LONG", kicksAt({ 450.0, 900.5 }), 901.0, 0, 8000.0, 16);
    const auto length = clip(clipId).timelineLengthTicks;
    // 901 s at 192 ticks a second are 172,992 ticks. The exact match matters because the expected
    // positions below are all derived from this length.
    ASSERT_EQ(length, 901 * 192);
    // Scales by the full 901 s and not by the 900 s that are heard. For 450 s this gives tick
    // 86,400; dividing by 900 would give 86,496.
    const auto tickAt = [length](double seconds) { return seconds / 901.0 * static_cast<double>(length); };

    // The kick at 900.5 s lies half a second past the cap, so the notes must all sit at the 450 s
    // kick.
    const auto forward = ProjectSession::analyzeTimelineAudioClipToMidi(
        session.prepareTimelineAudioClipMidiExtraction(sequencer, clipId, Mode::drums), nullptr);
    ASSERT_TRUE(forward.success) << forward.message;
    for (const auto& note : forward.notes)
        EXPECT_NEAR(static_cast<double>(note.startTick), tickAt(450.0), 20.0); // 900 s would put it 96 later

    // Backwards the clip plays the late kick first; the early part is past the cap.
    ASSERT_TRUE(arrangement().setAudioClipReverse(clipId, true));
    // Mirrored in 901 s, the kick at 900.5 s plays at 0.5 s, tick 96, and the one at 450 s plays
    // at 451 s, tick 86,592. Both are now within the first 900 s, so both must be heard.
    const auto backward = ProjectSession::analyzeTimelineAudioClipToMidi(
        session.prepareTimelineAudioClipMidiExtraction(sequencer, clipId, Mode::drums), nullptr);
    ASSERT_TRUE(backward.success) << backward.message;
    // The flags record that each kick was found at least once, while the check in the loop rejects
    // a note that belongs to neither. One without the other would accept a missed kick or a stray
    // note.
    bool early = false;
    bool middle = false;
    for (const auto& note : backward.notes)
    {
        const auto tick = static_cast<double>(note.startTick);
        early = early || tick < tickAt(1.0);
        // The window is half a second, 96 ticks, to either side. It is wider than in the forward
        // case because a reversed kick swells and its onset is less exact.
        middle = middle || std::abs(tick - tickAt(451.0)) < tickAt(0.5);
        EXPECT_TRUE(tick < tickAt(1.0) || std::abs(tick - tickAt(451.0)) < tickAt(0.5)) << tick;
    }
    EXPECT_TRUE(early);
    EXPECT_TRUE(middle);
    EXPECT_TRUE(privateTemporaryFiles().isEmpty());
}

TEST_F(TimelineMidiExtractionTest, TheOneCallFormReportsFailuresWithoutIds)
{
    const auto kicks = importKicks();
    const auto silence = importSound("SILENCE", {}, 2.0);

    const auto unknown = session.extractTimelineAudioClipToInstrumentTrack(sequencer, 999, Mode::drums);
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(unknown.message, "Selected audio clip is not available.");
    const auto quiet = session.extractTimelineAudioClipToInstrumentTrack(sequencer, silence, Mode::chords);
    EXPECT_FALSE(quiet.success);
    EXPECT_EQ(quiet.message, "No extractable chords notes were detected in the selected audio clip.");
    // Both failures report zeros, even for the silent clip whose id was valid. This differs from
    // the analysis result, which keeps the clip id when it fails.
    for (const auto& failed : { unknown, quiet })
    {
        EXPECT_EQ(failed.audioClipId, 0u);
        EXPECT_EQ(failed.instrumentTrackId, 0u);
        EXPECT_EQ(failed.midiClipId, 0u);
        EXPECT_EQ(failed.noteCount, 0);
    }

    // Run after the two failures in the same session, so it also shows that they don't block a
    // later extraction.
    const auto made = session.extractTimelineAudioClipToInstrumentTrack(sequencer, kicks, Mode::drums);
    ASSERT_TRUE(made.success) << made.message;
    EXPECT_EQ(made.audioClipId, kicks);
    EXPECT_EQ(made.noteCount, 4);
    EXPECT_EQ(session.findAudioTrack(made.instrumentTrackId)->name(), "EXTRACTED MIDI DRUMS");
}

TEST_F(TimelineMidiExtractionTest, AnExtractedTrackSurvivesASaveAndALoadFromDisk)
{
    const auto kicks = importKicks(384);
    const auto made = extract(kicks, Mode::drums);
    ASSERT_TRUE(made.success) << made.message;
    // A copy of the notes, taken before saving, so the comparison at the end is with the values
    // the commit wrote.
    const auto notes = midiClip(made.midiClipId)->notes;

    const auto saved = session.saveCurrentProjectAs("Extracted", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;

    // The package is opened in a session of its own, so the checks below read what was stored on
    // disk and not the state still held by the first session.
    test::ProjectLoadedFromDisk loaded(library.folder, saved.packageLocation);
    ASSERT_TRUE(loaded.result.ok) << loaded.result.message;

    // Looked up by the id from before the save: track and clip ids must survive the round trip, or
    // the clip would lose its link to the track.
    const auto* track = loaded.session->findAudioTrack(made.instrumentTrackId);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name(), "EXTRACTED MIDI DRUMS");
    EXPECT_TRUE(track->isInstrumentTrack());
    const auto* loadedClip = loaded.arrangement().findMidiClip(made.midiClipId);
    ASSERT_NE(loadedClip, nullptr);
    EXPECT_EQ(loadedClip->audioTrackId, made.instrumentTrackId);
    EXPECT_EQ(loadedClip->timelineStartTick, 384);
    // Compares the whole note list, including its order.
    EXPECT_EQ(loadedClip->notes, notes);
}

} // namespace
} // namespace nolk::runtime
