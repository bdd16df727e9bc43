/*
 * Checks how an arrangement engine creates, edits, trims, splits and deletes MIDI clips, and how
 * it stores the song's snap grid. The clip tests share a fixture whose set-up places one clip; a
 * test changes it through the engine by id and reads the stored record back. A clip is a window on
 * the timeline over a note area counted in source ticks, so many expectations convert one to the
 * other. Return values and the revision counter show whether a call changed anything. The grid
 * test uses an engine of its own.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
constexpr std::uint64_t track = 7;

// A MIDI clip of track 7 at tick 384, 384 ticks long.
class ArrangementMidiTest : public ArrangementTest
{
protected:
    void SetUp() override
    {
        clip = arrangement.createMidiClip(track, 384, 384);
        ASSERT_NE(clip, 0u);
    }

    // Looks the clip up again on each call, so a test reads the state after its latest edit. The
    // result is dereferenced without a check, so the clip must still exist.
    const MidiClip& clipRecord() const { return *arrangement.findMidiClip(clip); }

    // Each note's timeline tick, which must survive every change of the window.
    std::vector<std::int64_t> noteTimelineTicks() const
    {
        std::vector<std::int64_t> ticks;
        // A note's source tick minus the source start is its offset in the window, and the clip's
        // start is added to that. With a clip start of 300, a source start of 0 and a note at 100,
        // the result is 400.
        for (const auto& note : clipRecord().notes)
            ticks.push_back(clipRecord().timelineStartTick - clipRecord().sourceStartTick + note.startTick);
        return ticks;
    }

    std::uint64_t clip { 0 };
};

TEST_F(ArrangementMidiTest, CreatingClips)
{
    EXPECT_EQ(clip, 1u);
    EXPECT_EQ(clipRecord().sourceStartTick, 0);
    EXPECT_EQ(clipRecord().sourceLengthTicks, 384);
    EXPECT_FALSE(clipRecord().muted);

    // The refusals are for track 0, a negative start and an empty length. They leave the revision
    // alone but use up ids 2, 3 and 4, so the next accepted clip gets 5.
    const auto revision = arrangement.getRevision();
    EXPECT_EQ(arrangement.createMidiClip(0, 0, 384), 0u);
    EXPECT_EQ(arrangement.createMidiClip(track, -1, 384), 0u);
    EXPECT_EQ(arrangement.createMidiClip(track, 0, 0), 0u);
    EXPECT_EQ(arrangement.getRevision(), revision);
    EXPECT_EQ(arrangement.createMidiClip(track, 0, 96), 5u) << "each refused create spent an id";
    // The newer clip starts at tick 0, before the fixture's clip at 384, so it takes index 0 and
    // the older one moves to index 1.
    EXPECT_EQ(arrangement.getMidiClipAt(0)->midiClipId, 5u) << "clips in timeline order";
    EXPECT_EQ(arrangement.getMidiClipCountForAudioTrack(track), 2);
    EXPECT_EQ(arrangement.getMidiClipForAudioTrackAt(track, 1)->midiClipId, clip);
    EXPECT_EQ(arrangement.getMidiClipForAudioTrackAt(track, -1), nullptr);
    EXPECT_EQ(arrangement.getMidiClipForAudioTrackAt(8, 0), nullptr);
}

TEST_F(ArrangementMidiTest, NotesAreAddedAtTimelineTicksAndTheClipGrows)
{
    const auto inside = arrangement.addMidiClipNote(clip, 400, 24, 60, 100);
    ASSERT_NE(inside, 0u);
    EXPECT_EQ(clipRecord().notes[0].startTick, 16);

    // Before the clip and its note area: the area's origin moves, earlier notes keep their place.
    const auto early = arrangement.addMidiClipNote(clip, 300, 24, 62, 90);
    ASSERT_NE(early, 0u);
    // The start moves 84 ticks back, from 384 to 300, while the end stays at 768, so the length
    // becomes 384 + 84 = 468. The source start stays at 0, so the note area gains its extra ticks
    // at the front and the older note shifts from 16 to 100.
    EXPECT_EQ(clipRecord().timelineStartTick, 300);
    EXPECT_EQ(clipRecord().timelineLengthTicks, 468);
    EXPECT_EQ(clipRecord().sourceStartTick, 0);
    EXPECT_EQ(clipRecord().sourceLengthTicks, 468);
    ASSERT_EQ(clipRecord().notes.size(), 2u);
    EXPECT_EQ(clipRecord().notes[0].noteId, early);
    EXPECT_EQ(clipRecord().notes[0].startTick, 0);
    EXPECT_EQ(clipRecord().notes[1].startTick, 100) << "moved 84 ticks later in the source";
    EXPECT_EQ(noteTimelineTicks(), (std::vector<std::int64_t> { 300, 400 }));

    // Past the end: the clip stretches to the note's end.
    ASSERT_NE(arrangement.addMidiClipNote(clip, 760, 40, 64, 80), 0u);
    // The note ends at 760 + 40 = 800, and a clip that starts at 300 needs 500 ticks to reach it.
    EXPECT_EQ(clipRecord().timelineStartTick + clipRecord().timelineLengthTicks, 800);
    EXPECT_EQ(clipRecord().sourceLengthTicks, 500);
    expectArrangementInvariants(arrangement);

    struct Case
    {
        std::string name;
        std::int64_t tick, length;
        int key, velocity;
    };
    // A row breaks one rule and keeps the other values valid, so its refusal can be put down to
    // that rule. The last row starts at the highest tick, so its end falls 24 ticks outside.
    const std::vector<Case> refusals = {
        { "velocity 0", 400, 24, 60, 0 },   { "velocity 128", 400, 24, 60, 128 },
        { "key -1", 400, 24, -1, 100 },     { "key 128", 400, 24, 128, 100 },
        { "length 0", 400, 0, 60, 100 },    { "negative tick", -1, 24, 60, 100 },
        { "past the timeline's end", SequencerArrangementEngine::maximumTimelineTick, 24, 60, 100 },
    };
    const auto before = clipRecord();
    for (const auto& refusal : refusals)
        EXPECT_EQ(arrangement.addMidiClipNote(clip, refusal.tick, refusal.length, refusal.key, refusal.velocity), 0u)
            << refusal.name;
    EXPECT_EQ(arrangement.addMidiClipNote(999, 400, 24, 60, 100), 0u);
    EXPECT_EQ(clipRecord(), before);
}

TEST_F(ArrangementMidiTest, TrimmingHidesNotesAndBringsThemBack)
{
    const auto first = arrangement.addMidiClipNote(clip, 400, 24, 60, 100);
    const auto second = arrangement.addMidiClipNote(clip, 600, 24, 61, 100);
    const auto notesBefore = clipRecord().notes;

    ASSERT_TRUE(arrangement.trimMidiClipStart(clip, 500));
    // The source start advances by 500 - 384 = 116 ticks. The first note, at source tick 16, now
    // lies before the window but stays stored, so moving the start back to 384 shows it again.
    EXPECT_EQ(clipRecord().sourceStartTick, 116);
    EXPECT_EQ(clipRecord().notes, notesBefore) << "hidden notes stay in the clip";
    ASSERT_TRUE(arrangement.trimMidiClipStart(clip, 384));
    EXPECT_EQ(clipRecord().notes, notesBefore);
    EXPECT_EQ(clipRecord().sourceStartTick, 0);

    // Before the note area's origin: the notes move later in source ticks, not on the timeline.
    ASSERT_TRUE(arrangement.trimMidiClipStart(clip, 300));
    // The area gains 84 ticks at its front: its length becomes 384 + 84 = 468, and the notes go
    // from source ticks 16 and 216 to 100 and 300.
    EXPECT_EQ(clipRecord().sourceStartTick, 0);
    EXPECT_EQ(clipRecord().sourceLengthTicks, 468);
    EXPECT_EQ(noteTimelineTicks(), (std::vector<std::int64_t> { 400, 600 }));
    EXPECT_EQ(clipRecord().notes[0].noteId, first);
    EXPECT_EQ(clipRecord().notes[1].noteId, second);

    // Shortening and lengthening the end keeps the note area.
    ASSERT_TRUE(arrangement.trimMidiClipEnd(clip, 500));
    // The window [300, 500) is only 200 ticks long, yet the area keeps its 468. With the end at
    // 900 the window needs 600 ticks, more than the area has, so the area grows to match.
    EXPECT_EQ(clipRecord().sourceLengthTicks, 468);
    ASSERT_TRUE(arrangement.trimMidiClipEnd(clip, 900));
    EXPECT_EQ(clipRecord().sourceLengthTicks, 600);
    EXPECT_FALSE(arrangement.trimMidiClipEnd(clip, 900)) << "unchanged";
    EXPECT_FALSE(arrangement.trimMidiClipEnd(clip, 300)) << "empty";
    EXPECT_FALSE(arrangement.trimMidiClipStart(clip, -1));
}

TEST_F(ArrangementMidiTest, LengthChangesKeepTheLastNote)
{
    ASSERT_NE(arrangement.addMidiClipNote(clip, 600, 24, 60, 100), 0u); // source ticks [216, 240)
    ASSERT_TRUE(arrangement.trimMidiClipEnd(clip, 1000));
    ASSERT_EQ(clipRecord().sourceLengthTicks, 616);

    // Unlike trimming the end, setting the length also cuts the note area back, but not past the
    // last note's end. The area goes from 616 to max(100, 240) = 240 here and to max(300, 240) =
    // 300 below.
    ASSERT_TRUE(arrangement.setMidiClipTimelineLength(clip, 100));
    EXPECT_EQ(clipRecord().timelineLengthTicks, 100);
    EXPECT_EQ(clipRecord().sourceLengthTicks, 240) << "the hidden space after the last note is given up";
    EXPECT_FALSE(arrangement.setMidiClipTimelineLength(clip, 100));
    EXPECT_FALSE(arrangement.setMidiClipTimelineLength(clip, 0));
    ASSERT_TRUE(arrangement.setMidiClipTimelineLength(clip, 300));
    EXPECT_EQ(clipRecord().sourceLengthTicks, 300);
}

TEST_F(ArrangementMidiTest, SplitAndDuplicateCopyEveryNote)
{
    ASSERT_NE(arrangement.addMidiClipNote(clip, 400, 24, 60, 100), 0u);
    ASSERT_NE(arrangement.addMidiClipNote(clip, 700, 24, 61, 100), 0u);
    ASSERT_TRUE(arrangement.setMidiClipMuted(clip, true));

    // Starts as a non-zero value, so the check for 0 proves that a refused split still writes its
    // output. Tick 384 is the clip's own start and would leave an empty left part.
    std::uint64_t right = 42;
    EXPECT_FALSE(arrangement.splitMidiClipAtTick(clip, 384, right));
    EXPECT_EQ(right, 0u);
    ASSERT_TRUE(arrangement.splitMidiClipAtTick(clip, 500, right));
    const auto& left = clipRecord();
    const auto& part = *arrangement.findMidiClip(right);
    // The window [384, 768) divides at 500 into 116 and 268 ticks. Both parts keep the whole note
    // area; the right part's source start of 116 selects the section it plays.
    EXPECT_EQ(left.timelineLengthTicks, 116);
    EXPECT_EQ(part.timelineStartTick, 500);
    EXPECT_EQ(part.timelineLengthTicks, 268);
    EXPECT_EQ(part.sourceStartTick, 116);
    EXPECT_EQ(part.sourceLengthTicks, left.sourceLengthTicks);
    EXPECT_TRUE(part.muted);
    ASSERT_EQ(part.notes.size(), left.notes.size());
    for (std::size_t index = 0; index < part.notes.size(); ++index)
    {
        EXPECT_NE(part.notes[index].noteId, left.notes[index].noteId) << "fresh ids";
        EXPECT_EQ(part.notes[index].startTick, left.notes[index].startTick);
    }

    const auto copy = arrangement.duplicateMidiClipToAudioTrack(right, 9, 2000);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(arrangement.findMidiClip(copy)->audioTrackId, 9u);
    EXPECT_EQ(arrangement.findMidiClip(copy)->sourceStartTick, 116) << "the window travels with the copy";
    EXPECT_EQ(arrangement.duplicateMidiClipToAudioTrack(right, 0, 2000), 0u);
    EXPECT_EQ(arrangement.duplicateMidiClip(right, -1), 0u);
    EXPECT_EQ(arrangement.findMidiClip(arrangement.duplicateMidiClip(right, 3000))->audioTrackId, track);

    // Track 7 holds the left part, the right part and the duplicate at 3000. Only the copy on
    // track 9 is left afterwards, so deleting the fixture's clip again must fail.
    ASSERT_TRUE(arrangement.deleteMidiClipsForAudioTrack(track));
    EXPECT_EQ(arrangement.getMidiClipCount(), 1);
    EXPECT_FALSE(arrangement.deleteMidiClipsForAudioTrack(0));
    EXPECT_FALSE(arrangement.deleteMidiClip(clip));
    EXPECT_TRUE(arrangement.deleteMidiClip(copy));
}

TEST_F(ArrangementMidiTest, EditingNotes)
{
    const auto note = arrangement.addMidiClipNote(clip, 400, 24, 60, 100);
    const auto other = arrangement.addMidiClipNote(clip, 500, 24, 62, 100);
    struct Case
    {
        std::string name;
        std::function<bool()> edit;
        bool accepted;
    };
    // The rows run in order on one clip and build on one another: "move unchanged" is refused only
    // because the row before it made that move. Reordering them changes what they test. Ticks here
    // are source ticks, so "range unchanged" uses 400 - 384 = 16.
    const std::vector<Case> cases = {
        { "key 128", [&] { return arrangement.setMidiClipNoteKey(clip, note, 128); }, false },
        { "same key", [&] { return arrangement.setMidiClipNoteKey(clip, note, 60); }, false },
        { "key 0", [&] { return arrangement.setMidiClipNoteKey(clip, note, 0); }, true },
        { "velocity 0", [&] { return arrangement.setMidiClipNoteVelocity(clip, note, 0); }, false },
        { "velocity 128", [&] { return arrangement.setMidiClipNoteVelocity(clip, note, 128); }, false },
        { "same velocity", [&] { return arrangement.setMidiClipNoteVelocity(clip, note, 100); }, false },
        { "velocity 1", [&] { return arrangement.setMidiClipNoteVelocity(clip, note, 1); }, true },
        { "note id 0", [&] { return arrangement.setMidiClipNoteKey(clip, 0, 10); }, false },
        { "range unchanged", [&] { return arrangement.setMidiClipNoteRange(clip, note, 16, 24); }, false },
        { "range of length 0", [&] { return arrangement.setMidiClipNoteRange(clip, note, 16, 0); }, false },
        { "range before source 0", [&] { return arrangement.setMidiClipNoteRange(clip, note, -1, 24); }, false },
        { "range after the note's neighbour", [&] { return arrangement.setMidiClipNoteRange(clip, note, 200, 48); }, true },
        { "move beyond the window", [&] { return arrangement.moveMidiClipNote(clip, note, 1000, 50); }, true },
        { "move unchanged", [&] { return arrangement.moveMidiClipNote(clip, note, 1000, 50); }, false },
        { "move with key 128", [&] { return arrangement.moveMidiClipNote(clip, note, 0, 128); }, false },
        { "remove a missing note", [&] { return arrangement.removeMidiClipNote(clip, 999); }, false },
        { "remove", [&] { return arrangement.removeMidiClipNote(clip, other); }, true },
    };
    for (const auto& testCase : cases)
    {
        const auto revision = arrangement.getRevision();
        EXPECT_EQ(testCase.edit(), testCase.accepted) << testCase.name;
        EXPECT_EQ(arrangement.getRevision(), revision + (testCase.accepted ? 1u : 0u)) << testCase.name;
    }

    ASSERT_EQ(clipRecord().notes.size(), 1u);
    const auto& edited = clipRecord().notes[0];
    EXPECT_EQ(edited.startTick, 1000);
    EXPECT_EQ(edited.key, 50);
    EXPECT_EQ(edited.velocity, 1);
    EXPECT_EQ(edited.lengthTicks, 48);
    // The note ends at 1000 + 48 = 1048, so the area must reach that far. Adding a note past the
    // end stretches the window too; moving one does not.
    EXPECT_EQ(clipRecord().sourceLengthTicks, 1048) << "the note area grew, the window did not";
    EXPECT_EQ(clipRecord().timelineLengthTicks, 384);
}

TEST_F(ArrangementMidiTest, MovingAndMutingClips)
{
    EXPECT_FALSE(arrangement.moveMidiClip(clip, 384)) << "unchanged";
    EXPECT_FALSE(arrangement.moveMidiClip(clip, -1));
    ASSERT_TRUE(arrangement.moveMidiClip(clip, 0));
    EXPECT_EQ(clipRecord().timelineStartTick, 0);
    EXPECT_FALSE(arrangement.setMidiClipMuted(clip, false));
    EXPECT_TRUE(arrangement.setMidiClipMuted(clip, true));
    EXPECT_FALSE(arrangement.setMidiClipMuted(999, true));
}

TEST(ArrangementSnapGridTest, OnlyValidGridsAreStored)
{
    SequencerArrangementEngine arrangement;
    // A new engine already has this grid, so the call succeeds without raising the revision. The
    // clip setters differ: they return false when nothing changes.
    EXPECT_TRUE(arrangement.setSongTimelineGrid(SongTimelineGrid::Sixteenth));
    EXPECT_EQ(arrangement.getRevision(), 0u) << "the current grid is no change";
    EXPECT_FALSE(arrangement.setSongTimelineGrid(static_cast<SongTimelineGrid>(7)));
    EXPECT_FALSE(arrangement.setSongTimelineGrid(static_cast<SongTimelineGrid>(-1)));
    EXPECT_EQ(arrangement.songTimelineGrid(), SongTimelineGrid::Sixteenth);
    EXPECT_TRUE(arrangement.setSongTimelineGrid(SongTimelineGrid::NoSnap));
    EXPECT_EQ(arrangement.songTimelineGrid(), SongTimelineGrid::NoSnap);
    EXPECT_EQ(arrangement.getRevision(), 1u);
}
} // namespace
