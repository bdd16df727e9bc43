/*
 * Checks how patterns and sequences are flattened into one snapshot of timed note-on and note-off
 * triggers. The pattern tests build their Pattern by hand, which lets them hold values such as an
 * id or a length of 0, while the sequence tests go through the two engines, because a sequence's
 * slots are resolved against the pattern engine when the snapshot is built. Results are read
 * either from the triggers as stored or through the order index, which lists them by time. One
 * snapshot object is often built into repeatedly, so a build has to replace what the one before it
 * left.
 */
#include "sequencer/Pattern.h"
#include "sequencer/PlaybackSnapshotBuilders.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace nolk::sequencer;

namespace
{
// Velocity, key, pan and slice get fixed values so that a test can tell whether they reached the
// triggers.
PadEvent eventAt(std::uint64_t id, std::int64_t tick, std::int64_t length = 24, int nudge = 0)
{
    PadEvent event;
    event.eventId = id;
    event.startTick = tick;
    event.lengthTicks = length;
    event.velocity = 90;
    event.nudgePercent = static_cast<std::int8_t>(nudge);
    event.key = 62;
    event.panPercent = -20;
    event.sliceNumber = 3;
    return event;
}

// A one-bar 4/4 pattern with one phrase on pad 5.
Pattern onePattern(std::vector<PadEvent> events, TimingDivision timing = TimingDivision::Sixteenth, int swing = 50)
{
    Pattern pattern;
    pattern.patternId = 7;
    pattern.bars = 1;
    pattern.timing = timing;
    pattern.swingPercent = swing;
    PadPhrase phrase;
    phrase.phraseId = 1;
    phrase.globalPadIndex = 5;
    // Not the pattern's own probability: this one ends up in the triggers, the pattern's in the
    // snapshot itself.
    phrase.probabilityPercent = 40;
    phrase.events = std::move(events);
    pattern.padPhrases.push_back(std::move(phrase));
    return pattern;
}

// (tick, noteOn, eventId) of the triggers in index order.
std::vector<std::tuple<std::int64_t, bool, std::uint64_t>> inOrder(const PatternPlaybackSnapshot& snapshot)
{
    std::vector<std::tuple<std::int64_t, bool, std::uint64_t>> result;
    for (int i = 0; i < snapshot.orderCount; ++i)
    {
        // The triggers are stored note by note, the note-on directly followed by its note-off;
        // order holds indices into them, sorted by time. Only the first orderCount entries are
        // read.
        const auto& trigger = snapshot.triggers[static_cast<std::size_t>(snapshot.order[static_cast<std::size_t>(i)])];
        result.emplace_back(trigger.tick, trigger.noteOn, trigger.eventId);
    }
    return result;
}

class PatternSnapshotTest : public ::testing::Test
{
protected:
    std::unique_ptr<PatternPlaybackSnapshot> snapshot = std::make_unique<PatternPlaybackSnapshot>();
};

TEST_F(PatternSnapshotTest, EachEventBecomesANoteOnAndANoteOff)
{
    ASSERT_TRUE(buildPatternPlaybackSnapshot(onePattern({ eventAt(1, 0), eventAt(2, 48) }), 33, *snapshot));

    using Trigger = std::tuple<std::int64_t, bool, std::uint64_t>;
    EXPECT_EQ(inOrder(*snapshot), (std::vector<Trigger> { { 0, true, 1 }, { 24, false, 1 }, { 48, true, 2 }, { 72, false, 2 } }));
    EXPECT_EQ(snapshot->sourceId, 7u);
    EXPECT_EQ(snapshot->revision, 33u);
    EXPECT_EQ(snapshot->playLengthTicks, 384);
    EXPECT_EQ(snapshot->loopLengthTicks, 384);
    EXPECT_EQ(snapshot->originTick, 0);
    EXPECT_TRUE(snapshot->looping);
    EXPECT_EQ(snapshot->lastTriggerTick, 72);
    EXPECT_EQ(snapshot->triggerCount, 4);

    // The note-off of event 2. It repeats the note's fields, so it can be matched to its note
    // without looking up the note-on.
    const auto& noteOff = snapshot->triggers[3];
    EXPECT_FALSE(noteOff.noteOn);
    EXPECT_EQ(noteOff.noteOnTick, 48);
    // Tick 48 on a sixteenth grid of 24 ticks is step 2, counted from 0.
    EXPECT_EQ(noteOff.stepIndex, 2);
    EXPECT_EQ(noteOff.globalPadIndex, 5);
    EXPECT_EQ(noteOff.probabilityPercent, 40);
    EXPECT_EQ(noteOff.velocity, 90);
    EXPECT_EQ(noteOff.key, 62);
    EXPECT_EQ(noteOff.panPercent, -20);
    EXPECT_EQ(noteOff.sliceNumber, 3);
    EXPECT_FALSE(noteOff.instrumentTrack);
    EXPECT_EQ(noteOff.audioTrackId, 0u);
    EXPECT_EQ(noteOff.noteTag, 0);
}

TEST_F(PatternSnapshotTest, SwingAndNudgeMoveTheNote)
{
    struct Case
    {
        TimingDivision timing;
        int swing, nudge;
        std::int64_t startTick, noteOnTick;
    };
    using T = TimingDivision;
    // Swing places the second step of a pair at that percentage of the pair: sixteenths at 75 put
    // tick 24 at 36, and at 60 put it at 28.8, rounded to 29. The first step of a pair stays, and
    // so do quarters, triplets and NoGrid. Nudge is a percentage of the grid step added after
    // swing: 30% of 24 is 7 ticks, so swing 75 with nudge 30 gives 36 + 7 = 43. A note nudged
    // before the pattern start wraps to its end: 0 - 7 becomes 377.
    const Case cases[] = {
        { T::Eighth, 75, 0, 48, 72 },         { T::Eighth, 75, 0, 96, 96 },       { T::Sixteenth, 75, 0, 24, 36 },
        { T::Sixteenth, 75, 0, 48, 48 },      { T::ThirtySecond, 75, 0, 12, 18 }, { T::Quarter, 75, 0, 96, 96 },
        { T::QuarterTriplet, 75, 0, 64, 64 }, { T::EighthTriplet, 75, 0, 32, 32 }, { T::SixteenthTriplet, 75, 0, 16, 16 },
        { T::ThirtySecondTriplet, 75, 0, 8, 8 }, { T::NoGrid, 75, 0, 24, 24 },    { T::Sixteenth, 50, 0, 24, 24 },
        { T::Sixteenth, 60, 0, 24, 29 },      { T::Sixteenth, 50, -30, 24, 17 },  { T::Sixteenth, 50, 30, 24, 31 },
        { T::Sixteenth, 50, -30, 0, 377 },    { T::Sixteenth, 75, 30, 24, 43 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(timingDivisionName(c.timing)) + " swing " + std::to_string(c.swing) + " nudge "
                     + std::to_string(c.nudge) + " at " + std::to_string(c.startTick));
        ASSERT_TRUE(buildPatternPlaybackSnapshot(onePattern({ eventAt(1, c.startTick, 24, c.nudge) }, c.timing, c.swing), 1, *snapshot));
        EXPECT_EQ(snapshot->triggers[0].tick, c.noteOnTick);
        // The note-off follows at the note's length, past the pattern end if need be.
        EXPECT_EQ(snapshot->triggers[1].tick, c.noteOnTick + 24);
        EXPECT_EQ(snapshot->triggers[1].noteOnTick, c.noteOnTick);
        EXPECT_EQ(snapshot->triggers[0].nudgePercent, c.nudge);
    }
}

TEST_F(PatternSnapshotTest, ANoteOffMayLiePastThePatternEnd)
{
    ASSERT_TRUE(buildPatternPlaybackSnapshot(onePattern({ eventAt(1, 360, 48) }), 1, *snapshot));
    EXPECT_EQ(snapshot->triggers[1].tick, 408);
    // The last trigger may thus lie beyond the play length of 384, which does not grow with it.
    EXPECT_EQ(snapshot->lastTriggerTick, 408);
}

TEST_F(PatternSnapshotTest, ANoteEndsAtTheNextNoteOnOfItsPadAndKey)
{
    ASSERT_TRUE(buildPatternPlaybackSnapshot(onePattern({ eventAt(1, 0, 96), eventAt(2, 48) }), 1, *snapshot));
    using Trigger = std::tuple<std::int64_t, bool, std::uint64_t>;
    // Event 1 would last until 96 but is cut at 48, where event 2 starts on the same pad and key.
    // At that shared tick the note-off has to come first, or it would follow the note-on of the
    // new note.
    EXPECT_EQ(inOrder(*snapshot), (std::vector<Trigger> { { 0, true, 1 }, { 48, false, 1 }, { 48, true, 2 }, { 72, false, 2 } }));
}

TEST_F(PatternSnapshotTest, HumanizeWindowFollowsTheGrid)
{
    struct Case
    {
        int humanize;
        TimingDivision timing;
        std::int64_t window;
    };
    // The windows fit 30% of the grid step, scaled by the humanize percentage and rounded: for
    // sixteenths at 50 that is 24 * 0.3 * 0.5 = 3.6, so 4; for quarters at 99 it is 28.5, so 29.
    const Case cases[] = { { 99, TimingDivision::Sixteenth, 7 }, { 99, TimingDivision::Quarter, 29 },
                           { 50, TimingDivision::Sixteenth, 4 }, { 0, TimingDivision::Sixteenth, 0 } };
    for (const auto& c : cases)
    {
        auto pattern = onePattern({ eventAt(1, 0) }, c.timing);
        pattern.humanizePercent = c.humanize;
        pattern.probabilityPercent = 12;
        ASSERT_TRUE(buildPatternPlaybackSnapshot(pattern, 1, *snapshot));
        EXPECT_EQ(snapshot->humanizeWindowTicks, c.window) << c.humanize;
        EXPECT_EQ(snapshot->humanizePercent, c.humanize);
        EXPECT_EQ(snapshot->probabilityPercent, 12);
        EXPECT_EQ(snapshot->timing, c.timing);
    }
}

TEST_F(PatternSnapshotTest, UnplayablePatternsDoNotBuild)
{
    struct Case
    {
        const char* name;
        Pattern pattern;
        bool builds;
    };
    auto noId = onePattern({ eventAt(1, 0) });
    noId.patternId = 0;
    auto badTiming = onePattern({ eventAt(1, 0) });
    badTiming.timing = static_cast<TimingDivision>(42);
    auto badPad = onePattern({ eventAt(1, 0) });
    badPad.padPhrases[0].globalPadIndex = 200;
    std::vector<PadEvent> full;
    // Starts wrap within the bar, so up to 22 events share a tick. This fills the snapshot
    // exactly, and the one event added below must make the build fail rather than drop a note.
    for (int i = 0; i < PatternPlaybackSnapshot::noteCapacity; ++i)
        full.push_back(eventAt(static_cast<std::uint64_t>(i + 1), i % 384, 1));
    auto tooMany = full;
    tooMany.push_back(eventAt(100000, 0, 1));

    // One bad event or phrase fails the whole build, even beside a good one. A pattern without
    // events still builds, unlike a sequence with nothing to play.
    const Case cases[] = {
        { "pattern id 0", noId, false },
        { "invalid timing", badTiming, false },
        { "pad outside 0..127", badPad, false },
        { "event length 0", onePattern({ eventAt(1, 0), eventAt(2, 24, 0) }), false },
        { "event id 0", onePattern({ eventAt(0, 0) }), false },
        { "8192 events", onePattern(full), true },
        { "8193 events", onePattern(tooMany), false },
        { "no events", onePattern({}), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildPatternPlaybackSnapshot(c.pattern, 1, *snapshot), c.builds) << c.name;
}

class SequenceSnapshotTest : public ::testing::Test
{
protected:
    // The pad has to suit the group: the tests use pads 0, 16 and 32 for groups 0, 1 and 2.
    std::uint64_t makePattern(int group, int bars, int pad, std::int64_t tick)
    {
        const auto id = patterns.createPattern(group, "P");
        patterns.setPatternBars(id, bars);
        patterns.addEvent(id, pad, tick, PadEventDefaults {});
        return id;
    }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    std::unique_ptr<PatternPlaybackSnapshot> snapshot = std::make_unique<PatternPlaybackSnapshot>();
};

TEST_F(SequenceSnapshotTest, PatternsOfAllGroupsPlayOnceFromTheirSlots)
{
    const auto groupA = makePattern(0, 1, 0, 0);
    const auto groupB = makePattern(1, 2, 16, 0);
    patterns.setPatternHumanizePercent(groupA, 99);
    const auto number = sequences.createSequence("S");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, groupA));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, groupB));

    ASSERT_TRUE(buildSequencePlaybackSnapshot(patterns, sequences, number, 9, *snapshot));
    EXPECT_EQ(snapshot->sourceId, number);
    EXPECT_EQ(snapshot->revision, 9u);
    // No length is set on the sequence, so the two-bar pattern of group B gives 2 * 384. The
    // one-bar pattern of group A is not repeated to fill the second bar, as the note-ons below
    // show.
    EXPECT_EQ(snapshot->playLengthTicks, 768);
    EXPECT_EQ(snapshot->loopLengthTicks, 768);
    EXPECT_TRUE(snapshot->looping);
    EXPECT_EQ(snapshot->humanizePercent, 0); // humanize does not apply to sequences ...
    EXPECT_EQ(snapshot->humanizeWindowTicks, 7); // ... but the scheduler's margin still covers it

    std::vector<std::pair<int, std::int64_t>> noteOns;
    for (int i = 0; i < snapshot->triggerCount; ++i)
        if (const auto& trigger = snapshot->triggers[static_cast<std::size_t>(i)]; trigger.noteOn)
            noteOns.emplace_back(trigger.globalPadIndex, trigger.tick);
    EXPECT_EQ(noteOns, (std::vector<std::pair<int, std::int64_t>> { { 0, 0 }, { 16, 0 } }));
}

TEST_F(SequenceSnapshotTest, APatternPlacedTwicePlaysAtBothSlots)
{
    const auto pattern = makePattern(2, 1, 32, 96);
    const auto number = sequences.createSequence("S");
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 2, pattern, 0));
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 2, pattern, 384));

    ASSERT_TRUE(buildSequencePlaybackSnapshot(patterns, sequences, number, 1, *snapshot));
    std::vector<std::int64_t> noteOns;
    for (const auto& [tick, noteOn, id] : inOrder(*snapshot))
        if (noteOn)
            noteOns.push_back(tick);
    // The slot's start is added to the event's tick: 0 + 96 and 384 + 96.
    EXPECT_EQ(noteOns, (std::vector<std::int64_t> { 96, 480 }));
}

// A note that starts before the sequence end keeps its note-off even when that lies past the
// end: dropping it would leave the note sounding for good.
TEST_F(SequenceSnapshotTest, ANoteStartingBeforeTheEndKeepsItsNoteOff)
{
    const auto pattern = makePattern(0, 1, 0, 0);
    const auto eventId = patterns.findPattern(pattern)->padPhrases[0].events[0].eventId;
    // Nudged 7 ticks before the start, the note wraps to 377, and its length of 24 takes the
    // note-off to 401, past the sequence end at 384.
    patterns.setEventNudge(pattern, eventId, -30);
    const auto number = sequences.createSequence("S");
    ASSERT_TRUE(sequences.setSequenceBars(patterns, number, 1));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, pattern));

    ASSERT_TRUE(buildSequencePlaybackSnapshot(patterns, sequences, number, 1, *snapshot));
    using Trigger = std::tuple<std::int64_t, bool, std::uint64_t>;
    EXPECT_EQ(inOrder(*snapshot), (std::vector<Trigger> { { 377, true, eventId }, { 401, false, eventId } }));
}

TEST_F(SequenceSnapshotTest, SequencesWithoutPlayableSlotsDoNotBuild)
{
    const auto gone = makePattern(0, 1, 0, 0);
    const auto regrouped = patterns.createPattern(1, "R");
    const auto empty = patterns.createPattern(2, "empty");
    const auto missingOnly = sequences.createSequence("missing");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, missingOnly, 0, gone));
    // Deleted only after it was assigned, so the slot is left naming a pattern that the engine no
    // longer has.
    ASSERT_TRUE(patterns.deletePattern(gone));
    const auto wrongGroup = sequences.createSequence("moved");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, wrongGroup, 1, regrouped));
    ASSERT_TRUE(patterns.setPatternGroup(regrouped, 3)); // the slot still names group B
    // Gives the moved pattern a note to play, so that the failed build below comes from the group
    // mismatch and not from an empty pattern.
    ASSERT_NE(patterns.addEvent(regrouped, 48, 0, PadEventDefaults {}), 0u);
    const auto silent = sequences.createSequence("silent");
    // This slot is valid in pattern and group; the build fails only because the pattern has no
    // events.
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, silent, 2, empty));

    EXPECT_FALSE(buildSequencePlaybackSnapshot(patterns, sequences, missingOnly, 1, *snapshot));
    EXPECT_FALSE(buildSequencePlaybackSnapshot(patterns, sequences, wrongGroup, 1, *snapshot));
    EXPECT_FALSE(buildSequencePlaybackSnapshot(patterns, sequences, silent, 1, *snapshot));
    EXPECT_FALSE(buildSequencePlaybackSnapshot(patterns, sequences, 42, 1, *snapshot));
}

} // namespace
