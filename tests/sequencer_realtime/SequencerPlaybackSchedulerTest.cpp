/*
 * Checks which note-ons and note-offs the playback scheduler places in an audio block, at which
 * sample and in which order. The fixture tests put notes into a pattern snapshot, hand it over
 * with publish(), play one hand-made block with run() and compare what came out. Publishing has to
 * come before the block, as a scheduler without a pattern returns no events. One test recomputes
 * random blocks with a plain scan over passes and triggers. The last two take their blocks from a
 * real transport, to check step timing over many bars and continuity across a tempo change.
 */
#include "PlaybackSnapshotTestHelpers.h"

#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "sequencer/realtime/SequencerTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
TransportBlockInfo blockOf(double startTick, double endTick, double ticksPerSample, std::uint64_t generation = 0)
{
    TransportBlockInfo block;
    block.playing = true;
    block.startTickExact = startTick;
    block.endTickExact = endTick;
    block.startTick = static_cast<std::int64_t>(std::floor(startTick));
    block.endTick = static_cast<std::int64_t>(std::ceil(endTick));
    block.ticksPerSample = ticksPerSample;
    block.bpm = 120.0;
    block.generation = generation;
    block.numSamples = static_cast<std::int32_t>(std::lround((endTick - startTick) / ticksPerSample));
    return block;
}

// The three fields of a scheduled event that are compared as a list. With the defaulted equality a
// whole vector is checked at once, so a missing, extra or misordered event fails just like a wrong
// offset.
struct Played
{
    bool noteOn;
    std::uint64_t eventId;
    std::int32_t sampleOffset;

    bool operator==(const Played&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a note-on
// of event 2 at sample 480 reads {on 2 @480}.
void PrintTo(const Played& played, std::ostream* out)
{
    *out << "{" << (played.noteOn ? "on" : "off") << " " << played.eventId << " @" << played.sampleOffset << "}";
}

// GoogleTest builds a new fixture for each test, so the revision, the overflow count and the
// published pattern start afresh and no test depends on another.
class SchedulerTest : public ::testing::Test
{
protected:
    SchedulerTest() : scheduler(std::make_unique<SequencerPlaybackScheduler>()), snapshot(makeSnapshot()) {}

    // Call this after the last addNote. The trigger pass needs the complete set of notes, because
    // a later note on the same pad can move the note-off of an earlier one.
    void publish(bool finalise = true)
    {
        if (finalise)
            finaliseSnapshotTriggers(*snapshot);
        scheduler->publishPatternSnapshot(*snapshot);
    }

    // Plays one block and leaves its events in the fixture. The next call overwrites both events
    // and last, so a test that compares two runs has to copy the first result before it runs
    // again.
    SchedulerBlockResult run(const TransportBlockInfo& block, int capacity = SequencerPlaybackScheduler::maximumEventsPerBlock)
    {
        // A capacity of 0 still allocates one element, so the scheduler gets a real pointer and
        // zero capacity is tested apart from a null buffer.
        events.assign(static_cast<std::size_t>(std::max(capacity, 1)), ScheduledPadEvent {});
        last = scheduler->processBlock(block, events.data(), capacity);
        // Cutting the buffer to the reported count makes events.size() the number of scheduled
        // events.
        events.resize(static_cast<std::size_t>(last.count));
        return last;
    }

    std::vector<Played> played() const
    {
        std::vector<Played> result;
        for (const auto& event : events)
            result.push_back({ event.noteOn, event.eventId, event.sampleOffset });
        return result;
    }

    std::unique_ptr<SequencerPlaybackScheduler> scheduler;
    std::unique_ptr<PatternPlaybackSnapshot> snapshot;
    std::vector<ScheduledPadEvent> events;
    SchedulerBlockResult last;
};

// Blocks over a one-bar pattern, each with every event it must hold, in order.
TEST_F(SchedulerTest, BlocksHoldExactlyTheTriggersInsideThem)
{
    addNote(*snapshot, { 1, 0, 0, 24 });
    addNote(*snapshot, { 2, 1, 48, 24 });
    addNote(*snapshot, { 3, 2, 96, 24 });
    addNote(*snapshot, { 4, 3, 377, 24 }); // a note nudged to just before the loop end
    addNote(*snapshot, { 5, 4, 360, 48 }); // its note-off lies in the next pass
    publish();

    struct Case
    {
        const char* name;
        TransportBlockInfo block;
        std::vector<Played> expected;
    };
    // Offsets are ticks from the block start divided by ticks per sample. Event 4 starts at 377,
    // so in the block from 360 it lands on 17 / 0.025 = 680. Its note-off at 401 is tick 17 of the
    // next pass, so in the block from 384 it lands on 17 / 0.05 = 340. Events 1 and 5 both end 24
    // ticks into that pass and share sample 480, where the lower id comes first.
    const Case cases[] = {
        { "offsets at 0.1 ticks per sample", blockOf(0, 96, 0.1),
          { { true, 1, 0 }, { false, 1, 240 }, { true, 2, 480 }, { false, 2, 720 } } },
        { "a trigger at the block end belongs to the next block", blockOf(48, 96, 0.05), { { true, 2, 0 }, { false, 2, 480 } } },
        { "the next block starts with it", blockOf(96, 120, 0.05), { { true, 3, 0 } } },
        { "a note just before the loop end", blockOf(360, 384, 0.025), { { true, 5, 0 }, { true, 4, 680 } } },
        { "a note-off in the next pass's time", blockOf(384, 432, 0.05),
          { { true, 1, 0 }, { false, 4, 340 }, { false, 1, 480 }, { false, 5, 480 } } },
        { "a block across the loop end plays both passes", blockOf(370, 400, 0.1),
          { { true, 4, 70 }, { true, 1, 140 } } },
        { "a seek back repeats no note-on before the block", blockOf(24, 48, 0.025, 1), { { false, 1, 0 } } },
        { "a far pass plays like the first", blockOf(384.0 * 1000 + 48, 384.0 * 1000 + 96, 0.05), { { true, 2, 0 }, { false, 2, 480 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = run(c.block);
        EXPECT_EQ(played(), c.expected);
        // There was one publication, so the revision stays 1 through all the blocks, while the
        // generation must come back as the block gave it: 1 for the seek, 0 otherwise.
        EXPECT_EQ(result.revision, 1u);
        EXPECT_EQ(result.generation, c.block.generation);
        EXPECT_FALSE(result.overflowed);
    }
}

TEST_F(SchedulerTest, EventTickNamesTheOccurrenceInBothNoteOnAndNoteOff)
{
    addNote(*snapshot, { 1, 0, 360, 48 });
    publish();

    // The block runs from tick 1128 to 1200. The note starts at 1128 in pass 2 and ends at 1176,
    // already in pass 3, yet both events carry tick 1128, so a note-off can be matched to the
    // note-on it belongs to.
    run(blockOf(384.0 * 2 + 360, 384.0 * 3 + 48, 0.1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].noteOn);
    EXPECT_EQ(events[0].tick, 384 * 2 + 360);
    EXPECT_FALSE(events[1].noteOn);
    EXPECT_EQ(events[1].tick, 384 * 2 + 360);
}

TEST_F(SchedulerTest, NoteOffOfACutNoteComesBeforeTheNextNoteOn)
{
    // Event 2 would last until 96, but event 1 starts on the same pad at 48 and cuts it there. The
    // ids are chosen so that sorting by id alone would put the note-on first; the note-off has to
    // win the tie, or it would end the note that has just begun.
    addNote(*snapshot, { 2, 0, 0, 96 });
    addNote(*snapshot, { 1, 0, 48, 24 });
    publish();

    run(blockOf(48, 72, 0.025));
    EXPECT_EQ(played(), (std::vector<Played> { { false, 2, 0 }, { true, 1, 0 } }));
}

TEST_F(SchedulerTest, NothingIsScheduledWithoutAPlayingBlockOrAPublication)
{
    addNote(*snapshot, { 1, 0, 0, 24 });

    EXPECT_EQ(run(blockOf(0, 48, 0.1)).count, 0); // nothing published yet
    EXPECT_EQ(last.revision, 0u);

    publish();
    auto stopped = blockOf(0, 48, 0.1, 4);
    // Set after blockOf, which divides by this value to find the sample count.
    stopped.ticksPerSample = 0.0;
    EXPECT_EQ(run(stopped).count, 0);
    // Even a block that schedules nothing reports the generation it was given.
    EXPECT_EQ(last.generation, 4u);

    auto notPlaying = blockOf(0, 48, 0.1);
    notPlaying.playing = false;
    EXPECT_EQ(run(notPlaying).count, 0);

    auto notANumber = blockOf(0, 48, 0.1);
    notANumber.startTickExact = std::nan("");
    EXPECT_EQ(run(notANumber).count, 0);
    notANumber = blockOf(0, 48, 0.1);
    notANumber.ticksPerSample = std::nan("");
    EXPECT_EQ(run(notANumber).count, 0);

    EXPECT_EQ(run(blockOf(0, 48, 0.1), 0).count, 0);
    EXPECT_EQ(scheduler->processBlock(blockOf(0, 48, 0.1), nullptr, 16).count, 0);

    // The same block does give two events once a pattern is published, which shows that the zeros
    // above come from the bad input. Clearing the pattern, and likewise resetting the scheduler,
    // brings the count back to 0 until the next publication.
    EXPECT_EQ(run(blockOf(0, 48, 0.1)).count, 2);
    scheduler->clearPublishedPattern();
    EXPECT_EQ(run(blockOf(0, 48, 0.1)).count, 0);

    publish();
    scheduler->reset();
    EXPECT_EQ(run(blockOf(0, 48, 0.1)).count, 0);
}

TEST_F(SchedulerTest, ASnapshotThatDoesNotLoopPlaysOnce)
{
    snapshot = makeSnapshot(384, false);
    addNote(*snapshot, { 1, 0, 0, 24 });
    publish();

    // The pattern is 384 ticks long. A looping one would play its first note again at 384, but
    // here that block has to stay empty.
    EXPECT_EQ(run(blockOf(0, 48, 0.1)).count, 2);
    EXPECT_EQ(run(blockOf(384, 432, 0.1)).count, 0);
}

// Pads 0..n-1 with one 24-tick note each at tick 0, event ids 1..n.
TEST_F(SchedulerTest, AFullBlockKeepsTheEventsThatComeFirstAndCountsTheRest)
{
    struct Case
    {
        int pads, capacity, count;
        bool overflowed;
    };
    // Each pad gives a note-on at sample 0 and a note-off at 240, so 32 pads make 64 events and
    // 128 pads make 256. With room for 8, only the first eight note-ons survive and the other 248
    // events are counted as overflow.
    const Case cases[] = { { 32, 128, 64, false }, { 128, 300, 256, false }, { 128, 8, 8, true }, { 128, 1000, 256, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pads) + " pads, capacity " + std::to_string(c.capacity));
        snapshot = makeSnapshot();
        for (int pad = 0; pad < c.pads; ++pad)
            addNote(*snapshot, { static_cast<std::uint64_t>(pad + 1), pad, 0, 24 });
        publish();

        // The scheduler lives through all the cases and its overflow count adds up, so each case
        // checks the difference.
        const auto overflowBefore = scheduler->getOverflowCount();
        const auto result = run(blockOf(0, 48, 0.1), c.capacity);
        EXPECT_EQ(result.count, c.count);
        EXPECT_EQ(result.overflowed, c.overflowed);
        EXPECT_EQ(scheduler->getOverflowCount() - overflowBefore, static_cast<std::uint64_t>(2 * c.pads - c.count));
        for (int i = 0; i < result.count; ++i)
        {
            const auto& event = events[static_cast<std::size_t>(i)];
            // The note-ons fill the first places in id order and the note-offs follow in the same
            // order. With 32 pads, index 32 is the note-off of id 32 - 32 + 1 = 1. When the buffer
            // is smaller than the number of pads, it holds note-ons alone.
            const bool noteOn = i < std::min(c.pads, result.count);
            EXPECT_EQ(event.noteOn, noteOn) << i;
            EXPECT_EQ(event.sampleOffset, noteOn ? 0 : 240) << i;
            EXPECT_EQ(event.eventId, static_cast<std::uint64_t>(noteOn ? i + 1 : i - c.pads + 1)) << i;
        }
    }
    scheduler->reset();
    EXPECT_EQ(scheduler->getOverflowCount(), 0u);
}

TEST_F(SchedulerTest, InsertionKeepsOffsetThenNoteOffFirstThenEventIdOrder)
{
    auto make = [](std::int32_t offset, bool noteOn, std::uint64_t id) {
        ScheduledPadEvent event;
        event.sampleOffset = offset;
        event.noteOn = noteOn;
        event.eventId = id;
        return event;
    };
    std::vector<ScheduledPadEvent> array(4);
    SchedulerBlockResult result;
    // After four insertions the array is full, with the note-on of id 5 at sample 10 in last
    // place. The fifth event belongs at sample 0, so it moves in and pushes id 5 out, which counts
    // as one overflow. It equals an event already there, and both are kept: insertion does not
    // remove duplicates.
    for (const auto& event : { make(10, true, 5), make(0, true, 9), make(10, false, 7), make(10, true, 2), make(0, true, 9) })
        scheduler->insertEvent(event, array.data(), 4, result);

    EXPECT_EQ(result.count, 4);
    EXPECT_TRUE(result.overflowed);
    EXPECT_EQ(scheduler->getOverflowCount(), 1u);
    const std::pair<std::int32_t, std::uint64_t> expected[] = { { 0, 9 }, { 0, 9 }, { 10, 7 }, { 10, 2 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(array[static_cast<std::size_t>(i)].sampleOffset, expected[i].first) << i;
        EXPECT_EQ(array[static_cast<std::size_t>(i)].eventId, expected[i].second) << i;
    }
}

// 32 pads at probability 99: the same notes drop each time a pass plays, a note-on never
// without its note-off, and over many passes about 85 of 200 notes drop.
TEST_F(SchedulerTest, ProbabilityDropsWholeNotesTheSameWayEveryTime)
{
    for (int pad = 0; pad < 32; ++pad)
        addNote(*snapshot, { static_cast<std::uint64_t>(pad + 1), pad, 0, 24, 99 });
    publish();

    run(blockOf(0, 48, 0.1));
    // Copied because the next run replaces the events. Playing the same block twice must drop the
    // same notes, so the decision may not depend on how many blocks were played before.
    const auto firstRun = played();
    EXPECT_LT(firstRun.size(), 64u);
    EXPECT_GT(firstRun.size(), 0u);
    run(blockOf(0, 48, 0.1));
    EXPECT_EQ(played(), firstRun);

    int kept = 0;
    constexpr int passes = 400;
    for (int pass = 0; pass < passes; ++pass)
    {
        const double start = 384.0 * pass;
        run(blockOf(start, start + 48, 0.1));
        std::multiset<std::uint64_t> on, off;
        for (const auto& event : events)
            (event.noteOn ? on : off).insert(event.eventId);
        // Multisets compare how often an id occurs as well as which ids occur, so a note-off left
        // without its note-on fails, and so does the reverse.
        ASSERT_EQ(on, off) << "pass " << pass;
        kept += static_cast<int>(on.size());
    }
    const double dropShare = 1.0 - static_cast<double>(kept) / (32.0 * passes);
    // 400 passes of 32 notes make 12800 decisions. A share of 0.425 keeps about 7360 of them, and
    // the tolerance of 0.03 allows 384 notes either way.
    EXPECT_NEAR(dropShare, 85.0 / 200.0, 0.03);
}

// Humanize 99 at 1/16: a window of 7 ticks either way, the note's note-on and note-off moved
// together, different passes moved differently, and velocities spread by up to 32.
TEST_F(SchedulerTest, HumanizeMovesEachStepWithinItsWindow)
{
    snapshot->humanizePercent = 99;
    snapshot->humanizeWindowTicks = 7;
    addNote(*snapshot, { 1, 0, 24, 24, 0, 100 });
    publish();

    std::set<std::int64_t> shifts;
    std::set<int> velocities;
    for (int pass = 0; pass < 200; ++pass)
    {
        const double start = 384.0 * pass;
        // The block reaches from 0 to 96 so that both events fit at any shift: the earliest
        // note-on is at 17 and the latest note-off at 31 + 24 = 55.
        run(blockOf(start, start + 96, 0.1));
        ASSERT_EQ(events.size(), 2u) << "pass " << pass;
        const auto& on = events[0];
        const auto& off = events[1];
        ASSERT_TRUE(on.noteOn);
        const auto onTick = static_cast<std::int64_t>(std::lround(on.sampleOffset * 0.1));
        EXPECT_GE(onTick, 17);
        EXPECT_LE(onTick, 31);
        EXPECT_EQ(on.tick - 384 * pass, onTick);
        EXPECT_EQ(off.tick, on.tick);
        // 240 samples are the full 24 ticks at 0.1 ticks per sample, so the shift leaves the
        // note's length alone. The note-off also keeps the written velocity of 100; only the
        // note-on's velocity is varied.
        EXPECT_EQ(off.sampleOffset - on.sampleOffset, 240);
        EXPECT_EQ(off.velocity, 100);
        EXPECT_GE(on.velocity, 100 - 32);
        EXPECT_LE(on.velocity, 100 + 32);
        shifts.insert(onTick - 24);
        velocities.insert(on.velocity);
    }
    // Seven ticks either way allow 15 different shifts and 32 either way allow 65 velocities.
    // Asking for more than 10 and 30 in 200 passes fails a shift or velocity that hardly varies,
    // without needing each value to turn up.
    EXPECT_GT(shifts.size(), 10u);
    EXPECT_GT(velocities.size(), 30u);
}

// 50 ms of latency at 120 BPM is 9.6, so 10 ticks; never earlier than the pass start, and
// instrument-track notes are not moved.
TEST_F(SchedulerTest, LatencyCompensationPlaysExternalPadsEarlier)
{
    snapshot->padLatencyMs[3] = 50;
    snapshot->maxPadLatencyMs = 50;
    addNote(*snapshot, { 1, 3, 48, 24 });
    addNote(*snapshot, { 2, 3, 5, 24 });
    addNote(*snapshot, { 3, 0, 48, 24, 0, 100, 60, true, 9 });
    publish();

    run(blockOf(0, 96, 0.1));
    std::vector<std::pair<std::uint64_t, std::int64_t>> noteOns;
    for (const auto& event : events)
        if (event.noteOn)
            noteOns.emplace_back(event.eventId, event.tick);
    // Event 1 moves from 48 to 38. Event 2 starts at 5, less than the 10 ticks of lead, and stops
    // at 0 instead of falling into the pass before. Event 3 stays at 48, so the ids come out as 2,
    // 1, 3.
    EXPECT_EQ(noteOns, (std::vector<std::pair<std::uint64_t, std::int64_t>> { { 2, 0 }, { 1, 38 }, { 3, 48 } }));

    // A block that ends before the note's own tick still holds its early note-on.
    run(blockOf(384 + 30, 384 + 40, 0.1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 1u);
    EXPECT_EQ(events[0].tick, 384 + 38);
    EXPECT_EQ(events[0].sampleOffset, 80);
}

// A song looping from 384 for 384 ticks: what lies before the loop plays only once.
TEST_F(SchedulerTest, MaterialBeforeTheLoopStartPlaysOnlyInTheFirstPass)
{
    snapshot = makeSnapshot(768, true);
    snapshot->loopStartTick = 384;
    snapshot->loopLengthTicks = 384;
    addNote(*snapshot, { 1, 0, 0, 24 });
    addNote(*snapshot, { 2, 1, 384, 24 });
    publish();

    // Pass p adds p x 384 ticks to the notes. Pass 0 therefore covers the lead-in as well as the
    // first time through the loop, and at 768 pass 1 brings event 2 back. Event 1 would return at
    // 384 if the loop start were ignored, which the second block would show.
    run(blockOf(0, 48, 0.1));
    EXPECT_EQ(played(), (std::vector<Played> { { true, 1, 0 }, { false, 1, 240 } }));
    run(blockOf(384, 432, 0.1));
    EXPECT_EQ(played(), (std::vector<Played> { { true, 2, 0 }, { false, 2, 240 } }));
    for (const double start : { 768.0, 768.0 + 384 * 50, 768.0 + 384 * 5000 })
    {
        run(blockOf(start, start + 48, 0.1));
        EXPECT_EQ(played(), (std::vector<Played> { { true, 2, 0 }, { false, 2, 240 } })) << start;
    }
}

// The scheduler looks only at passes and index windows near the block. Without humanize and
// probability the result is easy to compute by brute force over every pass and every trigger:
// the windows must never lose or add an event, with loop starts and latency leads anywhere.
TEST_F(SchedulerTest, WindowsFindExactlyWhatABruteForceScanFinds)
{
    // The fixed seed gives the same rounds on each run with the same standard library. Adding,
    // removing or reordering a draw changes all the rounds after it.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> coin(0, 1), tickIn(0, 767), lengthIn(1, 120), padIn(0, 7), latencyIn(0, 100),
        bpmIn(30, 320), samplesIn(1, 3000), blockStartIn(0, 6000);

    for (int round = 0; round < 150; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::int64_t loopStart = coin(random) ? 384 : 0;
        const std::int64_t loopLength = coin(random) ? 384 : 96;
        // One round in five does not loop. The snapshot is set up again in place, so the loop
        // fields and latencies are filled in afterwards.
        resetSnapshot(*snapshot, loopStart + loopLength, round % 5 != 0);
        snapshot->loopStartTick = loopStart;
        snapshot->loopLengthTicks = loopLength;
        for (int pad = 0; pad < 8; ++pad)
        {
            snapshot->padLatencyMs[static_cast<std::size_t>(pad)] = coin(random) ? static_cast<std::uint8_t>(latencyIn(random)) : 0;
            // The maximum has to cover each pad's latency, since it tells how far ahead of a
            // note's own tick an early trigger can lie.
            snapshot->maxPadLatencyMs = std::max(snapshot->maxPadLatencyMs, snapshot->padLatencyMs[static_cast<std::size_t>(pad)]);
        }
        for (std::uint64_t id = 1; id <= 40; ++id)
        {
            const std::int64_t tick = tickIn(random) % (loopStart + loopLength);
            addNote(*snapshot, { id, padIn(random), tick, lengthIn(random), 0, 100, 60 + static_cast<int>(id % 3) });
        }
        publish();

        const double bpm = bpmIn(random);
        const double ticksPerSample = bpm * 96.0 / (48000.0 * 60.0);
        // The span 0 to 1 is only a start. The exact ticks, tempo and sample count are replaced
        // below while startTick and endTick stay 0 and 1, so the expected events rest on the exact
        // fields alone.
        auto block = blockOf(0, 1, ticksPerSample);
        block.bpm = bpm;
        block.numSamples = samplesIn(random);
        block.startTickExact = blockStartIn(random) + 0.37 * coin(random);
        block.endTickExact = block.startTickExact + block.numSamples * ticksPerSample;

        std::vector<ScheduledPadEvent> expected;
        const auto& s = *snapshot;
        const std::int64_t period = s.looping ? s.loopLengthTicks : s.playLengthTicks;
        // A lead cannot move a trigger before its pass start, so a pass starting after the block
        // end has nothing to add. The extra 2 is a margin. Without looping, pass 0 is the only
        // one.
        const std::int64_t lastPass = s.looping ? static_cast<std::int64_t>(block.endTickExact) / period + 2 : 0;
        for (std::int64_t pass = 0; pass <= lastPass; ++pass)
            for (int position = 0; position < s.orderCount; ++position)
            {
                const auto& trigger = s.triggers[static_cast<std::size_t>(s.order[static_cast<std::size_t>(position)])];
                // The test uses the note-on tick even for a note-off. With a loop start of 384, a
                // note from 370 to 390 is left out of later passes as a whole, rather than leaving
                // its note-off behind inside the loop.
                if (s.looping && pass > 0 && trigger.noteOnTick < s.loopStartTick)
                    continue;
                const auto latency = s.padLatencyMs[trigger.globalPadIndex];
                // A beat has 96 ticks and a minute 60000 ms. The largest values drawn, 320 BPM and
                // 100 ms, give 51.2, so 51 ticks of lead.
                const std::int64_t lead = latency == 0 ? 0 : std::llround(bpm * latency * 96.0 / 60000.0);
                const std::int64_t passStart = pass * period;
                // The lead is limited by the trigger's own tick, separately for note-on and
                // note-off. With a lead of 10, a note from 5 to 29 plays from 0 to 19.
                const auto fire = static_cast<double>(passStart + trigger.tick - std::min(trigger.tick, lead));
                // The block includes its start and excludes its end. The small tolerance shifts
                // both edges alike, so a trigger a rounding error before a boundary counts for the
                // block that starts there and not for the one that ends there.
                if (block.startTickExact > fire + 1e-9 || fire >= block.endTickExact - 1e-9)
                    continue;
                ScheduledPadEvent event;
                event.noteOn = trigger.noteOn;
                event.eventId = trigger.eventId;
                // An event falls on the first sample at or after its tick: at 0.004 ticks per
                // sample, 0.63 ticks into the block is 157.5 samples, so 158. Subtracting 1e-9
                // keeps a whole number that came out slightly high from moving up one sample, and
                // the clamp keeps the result inside the block.
                event.sampleOffset = static_cast<std::int32_t>(std::clamp(
                    std::ceil((fire - block.startTickExact) / ticksPerSample - 1e-9), 0.0, block.numSamples - 1.0));
                event.tick = passStart + trigger.noteOnTick - std::min(trigger.noteOnTick, lead);
                expected.push_back(event);
            }
        // false sorts before true, so note-offs come first on a shared sample. The sort goes by
        // sample and not by exact tick, as two ticks can round to the same sample.
        std::stable_sort(expected.begin(), expected.end(), [](const ScheduledPadEvent& a, const ScheduledPadEvent& b) {
            return std::make_tuple(a.sampleOffset, a.noteOn, a.eventId) < std::make_tuple(b.sampleOffset, b.noteOn, b.eventId);
        });

        run(block);
        ASSERT_FALSE(last.overflowed);
        // The loop below indexes both lists with one counter, so a difference in size has to end
        // the test here.
        ASSERT_EQ(events.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(events[i].noteOn, expected[i].noteOn) << i;
            EXPECT_EQ(events[i].eventId, expected[i].eventId) << i;
            EXPECT_EQ(events[i].sampleOffset, expected[i].sampleOffset) << i;
            EXPECT_EQ(events[i].tick, expected[i].tick) << i;
        }
    }
}

} // namespace

// The transport and the scheduler together, as the engine drives them: sixteenths at 120 BPM
// and 44.1 kHz last 5512.5 frames, so step n must start on frame ceil(n x 5512.5) whatever
// the block size. Adding up each block's ticks let the position drift, and hundreds of the
// whole-frame steps came a frame late (or early), differently for each block size.
TEST(TransportAndScheduler, EveryStepStartsOnItsOwnFrameAtAnyBlockSize)
{
    constexpr double sampleRate = 44100.0;
    constexpr int bars = 64;
    auto snapshot = makeSnapshot();
    for (int step = 0; step < 16; ++step)
        addNote(*snapshot, { static_cast<std::uint64_t>(step + 1), 0, step * 24, 12 });
    finaliseSnapshotTriggers(*snapshot);

    // 88200 frames are exactly one bar, so there a step falls on the end of each block and must go
    // to the next one. The other sizes put the steps at changing places within the blocks.
    for (const int blockSize : { 64, 441, 512, 8192, 88200 })
    {
        SCOPED_TRACE(blockSize);
        SequencerTransport transport;
        transport.prepare(sampleRate);
        auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
        scheduler->publishPatternSnapshot(*snapshot);
        transport.playFromTick(0);

        std::vector<ScheduledPadEvent> events(SequencerPlaybackScheduler::maximumEventsPerBlock);
        const auto totalFrames = static_cast<std::int64_t>(bars * 16 * 5512.5);
        std::int64_t step = 0;
        int misplaced = 0;
        for (std::int64_t frame = 0; frame < totalFrames; frame += blockSize)
        {
            const auto block = transport.processBlock(blockSize);
            const auto result = scheduler->processBlock(block, events.data(), static_cast<int>(events.size()));
            for (int index = 0; index < result.count; ++index)
                if (events[static_cast<std::size_t>(index)].noteOn)
                {
                    // Step 1 is due at 5512.5 and so on frame 5513, step 2 on frame 11025. The
                    // count runs on from the first note-on instead of using event ids, so one lost
                    // or repeated note also makes the notes after it count as misplaced.
                    const auto expected = static_cast<std::int64_t>(std::ceil(static_cast<double>(step) * 5512.5));
                    misplaced += frame + events[static_cast<std::size_t>(index)].sampleOffset != expected ? 1 : 0;
                    ++step;
                }
        }
        // Blocks of 8192 frames do not divide the total evenly. The last one runs past the end and
        // already holds the first step of the next bar, so the count may exceed 1024.
        EXPECT_GE(step, bars * 16);
        EXPECT_EQ(misplaced, 0);
    }
}

// A tempo change counts on from where the old tempo brought the position, and the ticks of
// one block end exactly where the next block's begin.
TEST(TransportAndScheduler, ATempoChangeKeepsThePositionContinuous)
{
    SequencerTransport transport;
    transport.prepare(44100.0);
    transport.playFromTick(0);
    const auto first = transport.processBlock(4410); // 0.1 s at 120 BPM: 19.2 ticks
    transport.setTempoBpm(90.0);
    const auto second = transport.processBlock(4410); // 0.1 s at 90 BPM: 14.4 ticks
    EXPECT_DOUBLE_EQ(first.endTickExact, 19.2);
    // Compared without tolerance: a trigger in even the smallest gap between the two blocks would
    // belong to neither.
    EXPECT_EQ(second.startTickExact, first.endTickExact);
    EXPECT_DOUBLE_EQ(second.endTickExact, 19.2 + 14.4);
    EXPECT_EQ(second.frameOffsetOfTick(second.startTickExact), 0);
    // Tick 24 lies 4.8 ticks into the new tempo: 1470 frames at 306.25 frames a tick.
    EXPECT_EQ(second.frameOffsetOfTick(24.0), 1470);
}
