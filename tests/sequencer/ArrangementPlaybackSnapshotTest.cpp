/*
 * Turns small songs, arrangements and single clips into playback snapshots and compares their
 * triggers, lengths and status with values worked out by hand. Patterns are placed in a song or an
 * arrangement, a builder flattens them into a list of note-on and note-off triggers, and the
 * helpers below read that list back in playing order. Two tests go one step further: they publish
 * the snapshot to the scheduler and run transport blocks over it. The fixture keeps one snapshot
 * and one status for a whole test, so a later build overwrites the earlier result and checks must
 * follow their own build.
 */
#include "SequencerTestHelpers.h"
#include "SongTestHelpers.h"

#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"
#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// (tick, note-on, event id, pad) of the triggers in playing order.
using Trigger = std::tuple<std::int64_t, bool, std::uint64_t, int>;

// The triggers array is not read in storage order: `order` lists indices into it, and its first
// orderCount entries give the playing sequence.
std::vector<Trigger> triggersOf(const PatternPlaybackSnapshot& snapshot)
{
    std::vector<Trigger> triggers;
    for (int position = 0; position < snapshot.orderCount; ++position)
    {
        const auto& trigger = snapshot.triggers[static_cast<std::size_t>(snapshot.order[static_cast<std::size_t>(position)])];
        triggers.emplace_back(trigger.tick, trigger.noteOn, trigger.eventId, trigger.globalPadIndex);
    }
    return triggers;
}

// A note has an on and an off trigger; dropping the offs leaves one tick per note, still in
// playing order.
std::vector<std::int64_t> noteOnTicks(const PatternPlaybackSnapshot& snapshot)
{
    std::vector<std::int64_t> ticks;
    for (const auto& [tick, noteOn, id, pad] : triggersOf(snapshot))
        if (noteOn)
            ticks.push_back(tick);
    return ticks;
}

// One block of the transport over the ticks [start, end), ten samples a tick.
TransportBlockInfo blockOver(std::int64_t start, std::int64_t end)
{
    TransportBlockInfo block;
    block.playing = true;
    block.startTick = start;
    block.endTick = end;
    block.startTickExact = static_cast<double>(start);
    block.endTickExact = static_cast<double>(end);
    // Has to agree with numSamples below: 48 ticks give 480 samples, and 480 times 0.1 is 48 ticks
    // again.
    block.ticksPerSample = 0.1;
    block.bpm = 120.0;
    block.numSamples = static_cast<std::int32_t>((end - start) * 10);
    return block;
}

// The note-ons the scheduler plays in the block, as (transport tick, pad or key).
std::vector<std::pair<std::int64_t, int>> noteOnsIn(SequencerPlaybackScheduler& scheduler, std::int64_t start, std::int64_t end)
{
    // Sized to the most events the scheduler returns for one block; only the first result.count
    // entries are filled and may be read.
    std::vector<ScheduledPadEvent> events(SequencerPlaybackScheduler::maximumEventsPerBlock);
    const auto result = scheduler.processBlock(blockOver(start, end), events.data(), static_cast<int>(events.size()));
    std::vector<std::pair<std::int64_t, int>> heard;
    for (int index = 0; index < result.count; ++index)
        if (events[static_cast<std::size_t>(index)].noteOn)
            heard.emplace_back(events[static_cast<std::size_t>(index)].tick, events[static_cast<std::size_t>(index)].globalPadIndex);
    return heard;
}

// Adds a reusable snapshot and status to the song fixture, whose patterns, arrangement and song
// the builders read.
class ArrangementSnapshotTest : public SongTest
{
protected:
    // The 9 is the revision handed to the builder, which has to come back unchanged in the
    // snapshot.
    bool buildSong(bool loop = false, std::int64_t loopStart = 0, std::int64_t loopLength = 0)
    {
        return buildSequenceSongPlaybackSnapshot(patterns, arrangement, song, loop, loopStart, loopLength, 9, *snapshot, status);
    }

    std::unique_ptr<PatternPlaybackSnapshot> snapshot = std::make_unique<PatternPlaybackSnapshot>();
    // Starts as built, so the status checked after a test's first failing build must have been
    // written by the builder.
    ArrangementSnapshotStatus status { ArrangementSnapshotStatus::built };
};

TEST_F(ArrangementSnapshotTest, SongSnapshotShapes)
{
    addAudioClip(arrangement, 0, 288);
    ASSERT_TRUE(buildSong(true, 0, 288)) << "audio alone plays";
    EXPECT_EQ(snapshot->playLengthTicks, 288);
    EXPECT_EQ(snapshot->loopLengthTicks, 288);
    // An audio clip lengthens the song but adds no triggers; those come from pad and MIDI notes.
    EXPECT_EQ(snapshot->triggerCount, 0);
    EXPECT_EQ(snapshot->sourceId, 1u);
    EXPECT_EQ(snapshot->revision, 9u);

    const auto swung = makePattern(patterns, 0, 1, { { 0, 48 } });
    ASSERT_TRUE(patterns.setPatternTiming(swung, TimingDivision::Eighth));
    ASSERT_TRUE(patterns.setPatternSwingPercent(swung, 75));
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, swung, 1, first));
    ASSERT_TRUE(buildSong());
    // A beat is 96 ticks, so a pair of eighths spans 96 and the second one is written at 48. At 75
    // percent swing it moves to three quarters of the pair: 96 * 0.75 = 72.
    EXPECT_EQ(noteOnTicks(*snapshot), (std::vector<std::int64_t> { 72 }));
    EXPECT_FALSE(snapshot->looping);
    // The one-bar entry of 384 ticks now outlasts the 288-tick audio clip and sets the length.
    EXPECT_EQ(snapshot->playLengthTicks, 384);
    EXPECT_EQ(snapshot->loopLengthTicks, 384);
}

TEST_F(ArrangementSnapshotTest, LinkedClipRepeatsAtItsPatternsOwnLength)
{
    // A 3/4 bar is 3 * 96 = 288 ticks. A clip of 700 ticks has room for starts at 0, 288 and 576;
    // the next would be 864, past its end.
    const auto threeFour = makePattern(patterns, 0, 1, { { 0, 0, 24 } }, 3, 4);
    ASSERT_NE(arrangement.createDetachedPatternClips(patterns, threeFour, 0, 700), 0u);
    ASSERT_TRUE(buildSong());
    EXPECT_EQ(noteOnTicks(*snapshot), (std::vector<std::int64_t> { 0, 288, 576 }));

    // A clip far longer than the loop stops at the loop's end instead of walking every pass.
    SequencerArrangementEngine longClip;
    ASSERT_NE(longClip.createDetachedPatternClips(patterns, threeFour, 0, SequencerArrangementEngine::maximumTimelineTick - 1), 0u);
    ASSERT_TRUE(buildSequenceSongPlaybackSnapshot(patterns, longClip, song, true, 0, 576, 1, *snapshot));
    // The loop end is exclusive: the pass that would start at 576 is left out.
    EXPECT_EQ(noteOnTicks(*snapshot), (std::vector<std::int64_t> { 0, 288 }));

    ASSERT_TRUE(buildSequenceSongPlaybackSnapshot(patterns, arrangement, song, true, INT64_MAX, INT64_MAX, 1, *snapshot))
        << "a loop beyond the timeline is held on it";
    // Start and length are limited separately before they are added. The sum of two INT64_MAX
    // values would overflow, while twice the timeline's maximum still fits.
    EXPECT_EQ(snapshot->loopStartTick, SequencerArrangementEngine::maximumTimelineTick);
    EXPECT_EQ(snapshot->playLengthTicks, 2 * SequencerArrangementEngine::maximumTimelineTick);
}

TEST_F(ArrangementSnapshotTest, LoopingSongPlaysTheFirstEntryOnlyInTheFirstPass)
{
    const auto a = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto b = makePattern(patterns, 0, 1, { { 1, 0 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, a, 1, first));
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, b, 1, first));
    ASSERT_TRUE(buildSong(true, 384, 384));
    // The play length runs from tick 0 to the loop's end, 384 + 384, so the entry before the loop
    // is part of the snapshot and is heard once.
    EXPECT_EQ(snapshot->playLengthTicks, 768);
    EXPECT_EQ(snapshot->loopStartTick, 384);
    EXPECT_EQ(snapshot->loopLengthTicks, 384);
    EXPECT_EQ(snapshot->originTick, 0);
    EXPECT_TRUE(snapshot->looping);
    EXPECT_EQ(noteOnTicks(*snapshot), (std::vector<std::int64_t> { 0, 384 }));

    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    scheduler->publishPatternSnapshot(*snapshot);
    using Heard = std::vector<std::pair<std::int64_t, int>>;
    EXPECT_EQ(noteOnsIn(*scheduler, 0, 48), (Heard { { 0, 0 } }));
    EXPECT_EQ(noteOnsIn(*scheduler, 384, 432), (Heard { { 384, 1 } }));
    // Transport tick 768 is one loop length past 384, so the scheduler reads the snapshot at 384
    // again and finds pattern b on pad 1. The event still reports the transport tick, not the
    // snapshot's.
    EXPECT_EQ(noteOnsIn(*scheduler, 768, 816), (Heard { { 768, 1 } })) << "the second pass repeats only the loop";
}

TEST_F(ArrangementSnapshotTest, MidiClipsInTheSongAndAlone)
{
    const auto muted = arrangement.createMidiClip(7, 0, 384);
    ASSERT_NE(arrangement.addMidiClipNote(muted, 0, 48, 60, 100), 0u);
    ASSERT_TRUE(arrangement.setMidiClipMuted(muted, true));
    const auto playing = arrangement.createMidiClip(8, 400, 200);
    const auto early = arrangement.addMidiClipNote(playing, 400, 48, 62, 100);
    const auto late = arrangement.addMidiClipNote(playing, 550, 100, 64, 100);
    ASSERT_NE(early, 0u);
    ASSERT_NE(late, 0u);
    ASSERT_TRUE(arrangement.trimMidiClipStart(playing, 420)) << "the first note now starts before the window";
    ASSERT_TRUE(arrangement.trimMidiClipEnd(playing, 600)) << "and the last one runs past it";
    addAudioClip(arrangement, 0, 700);

    ASSERT_TRUE(buildSong());
    std::vector<std::tuple<std::int64_t, std::int64_t, std::uint64_t, std::int32_t>> notes;
    // This goes through storage order, which is why the notes are sorted before they are compared.
    for (int index = 0; index < snapshot->triggerCount; ++index)
    {
        const auto& trigger = snapshot->triggers[static_cast<std::size_t>(index)];
        EXPECT_TRUE(trigger.instrumentTrack);
        EXPECT_EQ(trigger.audioTrackId, 8u) << "the muted clip is silent in the song";
        // A note-off also carries the tick of its note-on, so this one trigger gives both ends of
        // the note.
        if (! trigger.noteOn)
            notes.emplace_back(trigger.noteOnTick, trigger.tick, trigger.eventId, trigger.noteTag);
    }
    std::sort(notes.begin(), notes.end());
    ASSERT_EQ(notes.size(), 2u);
    // The first note spans 400 to 448; the trimmed start cuts it to 420 while its end stays. The
    // tag is the note id plus 100000.
    EXPECT_EQ(notes[0], std::make_tuple(std::int64_t { 420 }, std::int64_t { 448 }, early, static_cast<std::int32_t>(100000 + early)));
    EXPECT_EQ(notes[1], std::make_tuple(std::int64_t { 550 }, std::int64_t { 600 }, late, static_cast<std::int32_t>(100000 + late)))
        << "cut at the clip end";

    ASSERT_TRUE(buildArrangementMidiClipPlaybackSnapshot(arrangement, muted, 3, *snapshot, status));
    // The two triggers are the on and the off of its single note.
    EXPECT_EQ(snapshot->triggerCount, 2) << "alone, a muted clip plays";
    EXPECT_FALSE(snapshot->looping);
    EXPECT_EQ(snapshot->playLengthTicks, 384);
    EXPECT_FALSE(buildArrangementMidiClipPlaybackSnapshot(arrangement, 0, 3, *snapshot, status));
    EXPECT_EQ(status, ArrangementSnapshotStatus::nothingToPlay);
}

TEST(ArrangementSnapshotNoteTagTest, NoteTagsAreNeverZeroAndFoldTheHighBits)
{
    SequencerArrangementEngine arrangement;
    // Loading from JSON lets the test choose the note ids, including one that doesn't fit in 32
    // bits.
    ASSERT_TRUE(arrangement.loadFromVar(parseJson(R"({"MidiClips": [{"midiClipId": 1, "audioTrackId": 2,
        "timelineStartTick": 0, "timelineLengthTicks": 384, "notes": [
        {"noteId": 1, "startTick": 0, "lengthTicks": 24},
        {"noteId": 4294967297, "startTick": 48, "lengthTicks": 24},
        {"noteId": 1073741823, "startTick": 96, "lengthTicks": 24}]}]})")));
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    ASSERT_TRUE(buildArrangementMidiClipPlaybackSnapshot(arrangement, 1, 1, *snapshot));

    std::vector<std::pair<std::uint64_t, std::int32_t>> tags;
    for (int index = 0; index < snapshot->triggerCount; ++index)
        if (snapshot->triggers[static_cast<std::size_t>(index)].noteOn)
            tags.emplace_back(snapshot->triggers[static_cast<std::size_t>(index)].eventId,
                              snapshot->triggers[static_cast<std::size_t>(index)].noteTag);
    // 4294967297 is 2^32 + 1; without its high bits it is 1, so it gets the same tag as note 1.
    // Tags can therefore collide, while eventId keeps the full id. The largest tag here,
    // 1073841823, still fits in a signed 32-bit value, and the added 100000 keeps tags away from
    // zero.
    EXPECT_EQ(tags, (std::vector<std::pair<std::uint64_t, std::int32_t>> {
                        { 1, 100001 }, { 4294967297ull, 100001 }, { 1073741823, 1073741823 + 100000 } }));
}

TEST_F(ArrangementSnapshotTest, PadClipPreviewPlaysOnlyTheListedClips)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 96 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 2, first));
    const auto second = entryIds(song, arrangement)[1];
    const auto clip = clipsOfBlock(arrangement, second).back();

    // 999 names no clip. Unknown ids are skipped as long as at least one listed clip can play.
    const std::uint64_t ids[] = { clip.clipId, 999 };
    ASSERT_TRUE(buildArrangementPadClipPlaybackSnapshot(patterns, arrangement, ids, 2, 4, *snapshot, status));
    EXPECT_EQ(triggersOf(*snapshot).size(), 2u);
    EXPECT_EQ(std::get<3>(triggersOf(*snapshot).front()), clip.globalPadIndex);
    EXPECT_FALSE(snapshot->looping);
    // The length is counted from tick 0 of the timeline, not from the clip: the second entry
    // covers 384 to 768.
    EXPECT_EQ(snapshot->playLengthTicks, 768);

    // A null list is refused even though the count says 2, and so is a list holding nothing but
    // the unknown id, as ids + 1 does below.
    EXPECT_FALSE(buildArrangementPadClipPlaybackSnapshot(patterns, arrangement, nullptr, 2, 4, *snapshot, status));
    EXPECT_EQ(status, ArrangementSnapshotStatus::nothingToPlay);
    EXPECT_FALSE(buildArrangementPadClipPlaybackSnapshot(patterns, arrangement, ids + 1, 1, 4, *snapshot, status));
    EXPECT_EQ(status, ArrangementSnapshotStatus::nothingToPlay);
}

TEST_F(ArrangementSnapshotTest, FailuresSayWhy)
{
    EXPECT_FALSE(buildSong());
    EXPECT_EQ(status, ArrangementSnapshotStatus::nothingToPlay);
    EXPECT_FALSE(buildArrangementPlaybackSnapshot(patterns, arrangement, false, 0, 0, 1, *snapshot, status));
    EXPECT_EQ(status, ArrangementSnapshotStatus::nothingToPlay);

    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 1, first));
    // The clip now takes its notes from the pattern, so deleting the pattern leaves it without a
    // source.
    ASSERT_TRUE(arrangement.relinkPadClipToPattern(patterns, arrangement.getPadClipAt(0)->clipId));
    ASSERT_TRUE(patterns.deletePattern(pattern));
    // The two builders differ on purpose here: the song build fails as a whole on a clip without a
    // source, while the arrangement build succeeds and leaves that clip's notes out.
    EXPECT_FALSE(buildSong());
    EXPECT_EQ(status, ArrangementSnapshotStatus::unplayableSource);
    EXPECT_TRUE(buildArrangementPlaybackSnapshot(patterns, arrangement, false, 0, 0, 1, *snapshot, status))
        << "the arrangement plays what it can";
    EXPECT_EQ(snapshot->triggerCount, 0);

    // More notes than the largest snapshot holds: reported as such, not as silence.
    const auto dense = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 48 }, { 0, 96 }, { 0, 144 }, { 0, 192 }, { 0, 240 } });
    SequencerArrangementEngine busy;
    const auto notesPerPass = 6;
    // The division rounds down, so one more pass always goes over the limit: a capacity of 100
    // would give 17 passes and 102 notes. A pass is one bar of 384 ticks, which sets the clip
    // length below.
    const auto passes = PatternPlaybackSnapshot::largestNoteCapacity / notesPerPass + 1;
    ASSERT_NE(busy.createDetachedPatternClips(patterns, dense, 0, 384 * passes), 0u);
    EXPECT_FALSE(buildSequenceSongPlaybackSnapshot(patterns, busy, song, false, 0, 0, 1, *snapshot, status));
    EXPECT_EQ(status, ArrangementSnapshotStatus::tooManyNotes);
}

// A song with more notes than a new snapshot holds (two entries of a full 64-bar pattern)
// grows its snapshot while building; the scheduler plays the second entry from it without
// allocating on the audio thread.
TEST_F(ArrangementSnapshotTest, BusySongGrowsItsSnapshotAndPlaysToTheEnd)
{
    const auto full = patterns.createPattern(0, "full");
    ASSERT_TRUE(patterns.setPatternBars(full, 64));
    PadEventDefaults defaults;
    // Notes start 3 ticks apart, so a length of 2 ends each one before the next begins.
    defaults.lengthTicks = 2;
    // 64 bars are 24576 ticks, which hold 8192 notes at this spacing. The index modulo 16 spreads
    // them over sixteen pads, so a pad repeats every 48 ticks.
    for (int index = 0; index < SequencerPatternEngine::maximumEventsPerPattern; ++index)
        ASSERT_NE(patterns.addEvent(full, index % 16, index * 3, defaults), 0u);
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, full, 2, first));

    ASSERT_TRUE(buildSong()) << static_cast<int>(status);
    // Two entries, each with a pattern's full set of notes, and two triggers per note make the
    // factor of four.
    EXPECT_EQ(snapshot->triggerCount, 4 * PatternPlaybackSnapshot::noteCapacity);
    EXPECT_EQ(snapshot->playLengthTicks, 2 * 64 * 384);

    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    scheduler->publishPatternSnapshot(*snapshot);
    std::vector<ScheduledPadEvent> events(SequencerPlaybackScheduler::maximumEventsPerBlock);
    const auto secondEntryEnd = std::int64_t { 2 } * 64 * 384;

    // Created after the snapshot is published and the event buffer allocated, so that setup isn't
    // counted and the figures cover the processBlock calls. Anything allocated between here and
    // the checks would fail the test.
    nolk::test::AllocationCounter counter;
    int heard = 0;
    // Starts 96 ticks before the end, without playing what comes earlier, and runs four blocks of
    // 24 ticks with 8 note-ons in each.
    for (std::int64_t tick = secondEntryEnd - 96; tick < secondEntryEnd; tick += 24)
    {
        const auto result = scheduler->processBlock(blockOver(tick, tick + 24), events.data(), static_cast<int>(events.size()));
        for (int index = 0; index < result.count; ++index)
            heard += events[static_cast<std::size_t>(index)].noteOn ? 1 : 0;
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    EXPECT_EQ(heard, 32) << "the last 96 ticks of the second entry hold a note every 3 ticks";
}

} // namespace
