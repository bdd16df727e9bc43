/*
 * Checks how a pattern's triggers are finalised: notes cut at the next note-on of their lane,
 * playback order built, arrays reset and filled up to capacity. Truncation is tested twice, by
 * hand-written cases and against a slow reference: random notes go into one snapshot, a copy goes
 * into another, each is truncated its own way and the results are compared entry by entry. That
 * comparison works by index, so it relies on truncation changing ticks in place, without moving
 * triggers.
 */
#include "PlaybackSnapshotTestHelpers.h"

#include "sequencer/realtime/NoteTruncation.h"
#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// The plain rule, one note-off against every note-on: a note ends no later than the next
// note-on of another event in its lane, in a looping snapshot also one of the next pass.
void truncateQuadratic(PatternPlaybackSnapshot& s)
{
    // A cut needs a note-off and another event's note-on, so fewer than two triggers leave nothing
    // to do.
    if (s.triggerCount < 2 || s.playLengthTicks <= 0)
        return;
    for (int r = 0; r < s.triggerCount; ++r)
    {
        auto& off = s.triggers[static_cast<std::size_t>(r)];
        if (off.noteOn)
            continue;
        // The largest value stands for "no cutting note-on found": it is never below off.tick, so
        // such a note keeps its end.
        auto best = std::numeric_limits<std::int64_t>::max();
        for (int j = 0; j < s.triggerCount; ++j)
        {
            const auto& on = s.triggers[static_cast<std::size_t>(j)];
            // Any difference in instrument track flag, pad, audio track or key means another lane.
            // Triggers with the same event id are skipped too, so a repeated event does not cut
            // its other copy.
            if (! on.noteOn || on.eventId == off.eventId || on.instrumentTrack != off.instrumentTrack
                || on.globalPadIndex != off.globalPadIndex || on.audioTrackId != off.audioTrackId || on.key != off.key)
                continue;
            // A note-on at or before this note's start can only cut it one pass later. With a play
            // length of 384, a note from 360 to 408 and another note-on at 0 give 0 + 384 = 384,
            // so the end moves from 408 to 384.
            if (on.tick > off.noteOnTick)
                best = std::min(best, on.tick);
            else if (s.looping)
                best = std::min(best, on.tick + s.playLengthTicks);
        }
        // Only note-off ticks are written and only note-on ticks are searched, so one cut cannot
        // influence the next and the order of the outer loop does not matter.
        if (best < off.tick)
            off.tick = best;
    }
}

// Few lanes and few ticks, so notes collide often; some events repeat (a pattern placed twice).
void fillRandomly(PatternPlaybackSnapshot& snapshot, std::mt19937& random, bool looping, int notes)
{
    // Setting the count to zero is enough to reuse the snapshot, as entries beyond it are not
    // read. The play length is not set here and stays as the snapshot was made.
    snapshot.triggerCount = 0;
    snapshot.looping = looping;
    // Starts stay below 384 but lengths go up to 200, so a note can run past tick 384, as from 383
    // to 583, and wrapping cuts get exercised as well.
    std::uniform_int_distribution<int> tick(0, 383), length(1, 200), pad(0, 2), key(59, 61), repeat(0, 5),
        track(0, 3), lane(0, 1);
    std::uint64_t eventId = 1;
    for (int n = 0; n < notes; ++n)
    {
        NoteSpec note;
        // eventId is the next unused id. About one note in six takes the id given last, eventId -
        // 1; the first note cannot, because no id has been given yet.
        note.eventId = repeat(random) == 0 && eventId > 1 ? eventId - 1 : eventId++;
        note.tick = tick(random);
        note.length = length(random);
        note.key = key(random);
        if (lane(random) == 0)
        {
            note.pad = pad(random);
        }
        else
        {
            // A MIDI note: its lane is the instrument track and key, pad 0.
            note.instrumentTrack = true;
            note.audioTrackId = static_cast<std::uint64_t>(track(random));
        }
        addNote(snapshot, note);
    }
}

// Copies what truncation reads, without copying a whole megabyte each time.
void copyTriggers(const PatternPlaybackSnapshot& from, PatternPlaybackSnapshot& to)
{
    // Fields not copied here keep their old values in the target, so a truncation rule that starts
    // reading another field needs it added.
    to.looping = from.looping;
    to.playLengthTicks = from.playLengthTicks;
    to.triggerCount = from.triggerCount;
    std::copy_n(from.triggers.begin(), from.triggerCount, to.triggers.begin());
}

void expectTruncationEqualsQuadraticRule(std::mt19937& random, bool looping, int notes)
{
    // Both snapshots are built once and reused by each later call, which is why every call must
    // refill the first and copy it to the second.
    static const auto fast = makeSnapshot();
    static const auto reference = makeSnapshot();
    fillRandomly(*fast, random, looping, notes);
    // The copy has to be taken before either truncation, since both change note-offs in place.
    copyTriggers(*fast, *reference);
    truncateNotesAtNextNoteOn(*fast);
    truncateQuadratic(*reference);
    // A failed ASSERT_EQ leaves only this helper, so the calling test goes on with its next round.
    for (int i = 0; i < fast->triggerCount; ++i)
        ASSERT_EQ(fast->triggers[static_cast<std::size_t>(i)], reference->triggers[static_cast<std::size_t>(i)]) << "trigger " << i;
}

TEST(SnapshotFinalisationTest, TruncationEqualsTheQuadraticRule)
{
    // The seed is fixed, so a failing round comes up again on the next run.
    std::mt19937 random(20240517);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // Note counts run from 1 to 97 and start over. As 97 is odd, the same count returns with
        // the other loop setting: round 0 has one note and loops, round 97 has one note and does
        // not.
        expectTruncationEqualsQuadraticRule(random, round % 2 == 0, 1 + round % 97);
    }
}

TEST(SnapshotFinalisationTest, TruncationOfALargeSnapshotEqualsTheQuadraticRule)
{
    std::mt19937 random(7);
    expectTruncationEqualsQuadraticRule(random, true, 3000);
}

TEST(SnapshotFinalisationTest, TruncationCases)
{
    // firstNoteOff is the tick where the first note must end after finalising; the end of the
    // second is not checked.
    struct Case
    {
        const char* name;
        bool looping;
        NoteSpec first, second;
        std::int64_t firstNoteOff;
    };
    // The leading numbers of a note are event id, pad, tick and length. In the same-tick case the
    // other note-on is not later than the start, so it counts as 0 + 384 and cuts the end from 500
    // to 384.
    const Case cases[] = {
        { "cut at the next note-on", true, { 1, 0, 0, 96 }, { 2, 0, 48, 24 }, 48 },
        { "other key is not cut", true, { 1, 0, 0, 96 }, { 2, 0, 48, 24, 0, 100, 61 }, 96 },
        { "other pad is not cut", true, { 1, 0, 0, 96 }, { 2, 1, 48, 24 }, 96 },
        { "cut by the next pass", true, { 1, 0, 360, 48 }, { 2, 0, 0, 24 }, 384 },
        { "no next pass without a loop", false, { 1, 0, 360, 48 }, { 2, 0, 0, 24 }, 408 },
        { "same event never cuts itself", true, { 1, 0, 0, 96 }, { 1, 0, 48, 24 }, 96 },
        { "a note-on at the same tick cuts only in the next pass", true, { 1, 0, 0, 500 }, { 2, 0, 0, 24 }, 384 },
        { "other instrument track is not cut", true, { 1, 0, 0, 96, 0, 100, 60, true, 1 }, { 2, 0, 48, 24, 0, 100, 60, true, 2 }, 96 },
        { "same instrument track is cut", true, { 1, 0, 0, 96, 0, 100, 60, true, 1 }, { 2, 0, 48, 24, 0, 100, 60, true, 1 }, 48 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto snapshot = makeSnapshot(384, c.looping);
        addNote(*snapshot, c.first);
        addNote(*snapshot, c.second);
        finaliseSnapshotTriggers(*snapshot);
        // Index 1 is the first note's note-off, because a note adds its note-on and then its
        // note-off, and sorting goes into order rather than moving the triggers.
        EXPECT_EQ(snapshot->triggers[1].tick, c.firstNoteOff);
    }
}

TEST(SnapshotFinalisationTest, OrderSortsByTickThenNoteOffFirstThenEventId)
{
    // Each note gets a pad of its own, so nothing is truncated and the ends stay at 72, 48, 72 and
    // 400.
    auto snapshot = makeSnapshot();
    addNote(*snapshot, { 5, 0, 48, 24 });
    addNote(*snapshot, { 9, 1, 0, 48 });  // note-off at 48 ties with the note-on of event 5
    addNote(*snapshot, { 3, 2, 48, 24 }); // note-on at 48 with a lower id
    addNote(*snapshot, { 7, 3, 0, 400 }); // note-off past the loop end
    finaliseSnapshotTriggers(*snapshot);

    ASSERT_EQ(snapshot->orderCount, 8);
    EXPECT_EQ(snapshot->lastTriggerTick, 400);
    struct Expected
    {
        std::int64_t tick;
        bool noteOn;
        std::uint64_t eventId;
    };
    // At tick 48 the note-off of event 9 comes first although its id is the highest; the note-ons
    // of 3 and 5 then follow by id.
    const Expected expected[] = { { 0, true, 7 },  { 0, true, 9 },  { 48, false, 9 }, { 48, true, 3 },
                                  { 48, true, 5 }, { 72, false, 3 }, { 72, false, 5 }, { 400, false, 7 } };
    for (int i = 0; i < 8; ++i)
    {
        // order holds indices into triggers, so playback order is read through it.
        const auto& trigger = snapshot->triggers[static_cast<std::size_t>(snapshot->order[static_cast<std::size_t>(i)])];
        EXPECT_EQ(trigger.tick, expected[i].tick) << i;
        EXPECT_EQ(trigger.noteOn, expected[i].noteOn) << i;
        EXPECT_EQ(trigger.eventId, expected[i].eventId) << i;
    }
}

TEST(SnapshotFinalisationTest, ResetKeepsTheTriggerArraysAndAppendStopsWhenFull)
{
    auto snapshot = makeSnapshot();
    snapshot->padLatencyMs[5] = 30;
    snapshot->maxPadLatencyMs = 30;
    snapshot->looping = false;
    snapshot->swingPercent = 70;
    addNote(*snapshot, { 1, 0, 0, 24 });
    resetPlaybackSnapshot(*snapshot);

    EXPECT_EQ(snapshot->triggerCount, 0);
    EXPECT_EQ(snapshot->sourceId, 0u);
    EXPECT_TRUE(snapshot->looping);
    EXPECT_EQ(snapshot->swingPercent, 50);
    EXPECT_EQ(snapshot->timing, TimingDivision::Sixteenth);
    EXPECT_EQ(snapshot->padLatencyMs[5], 0);
    EXPECT_EQ(snapshot->maxPadLatencyMs, 0);

    // The count is set directly to one below capacity, which saves filling the array. The first
    // append takes the last place, the second is refused and leaves the count at capacity.
    snapshot->triggerCount = PatternPlaybackSnapshot::triggerCapacity - 1;
    EXPECT_TRUE(appendPlaybackTrigger(*snapshot, PlaybackTrigger {}));
    EXPECT_FALSE(appendPlaybackTrigger(*snapshot, PlaybackTrigger {}));
    EXPECT_EQ(snapshot->triggerCount, PatternPlaybackSnapshot::triggerCapacity);
}

} // namespace
