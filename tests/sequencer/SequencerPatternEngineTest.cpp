/*
 * Drives the pattern engine through its public calls and checks the returned value, the stored
 * state, and the bookkeeping of ids, revision and listener. A pattern holds phrases by pad and a
 * phrase holds events in tick order, so an edit at one level can reach another: shortening a
 * pattern trims events, and a phrase that loses its last event can disappear. Comparing a counting
 * listener with the revision counter around an operation tells a real change from a refusal or a
 * no-op. In the 4/4 sixteenth grid most tests start from, a step is 24 ticks and a bar 384.
 */
#include "SequencerTestHelpers.h"

#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace nolk::sequencer;
using nolk::sequencer::test::CountingListener;

namespace
{
// A length of 0 asks the engine for one step of the pattern's grid: the event gets 24 ticks on
// sixteenths and 48 on eighths. Tests that care about clipping pass an explicit length instead.
PadEventDefaults eventDefaults(std::int64_t lengthTicks = 0)
{
    PadEventDefaults defaults;
    defaults.lengthTicks = lengthTicks;
    return defaults;
}

// Keeps the stored order and does not sort, so comparing the result with a list checks the order
// of the events as well as their ticks.
std::vector<std::int64_t> startTicksOf(const PadPhrase& phrase)
{
    std::vector<std::int64_t> ticks;
    for (const auto& event : phrase.events)
        ticks.push_back(event.startTick);
    return ticks;
}

// Adds `count` events spread over the 16 pads of group 0, one per step.
void addManyEvents(SequencerPatternEngine& engine, std::uint64_t patternId, int count)
{
    // The step count only serves to wrap long runs, while the tick is computed with a fixed 24, so
    // the pattern must be on the sixteenth grid with 96 ticks per quarter note.
    const int steps = engine.getPatternStepCount(patternId);
    // Sixteen events fill one step across the pads before the next step starts: index 0 to 15 go
    // to tick 0, index 16 to pad 0 at tick 24. In an 8-bar pattern with 128 steps, index 2048 is
    // back at tick 0, so pads then hold two events on one tick. A failed ASSERT leaves this helper
    // but not the calling test.
    for (int index = 0; index < count; ++index)
        ASSERT_NE(engine.addEvent(patternId, index % 16, (index / 16 % steps) * 24, eventDefaults()), 0u) << index;
}

// GoogleTest builds a new fixture object for each test, so the tests below start with an empty
// engine, a revision of 0 and ids that begin at 1.
class PatternEngineTest : public ::testing::Test
{
protected:
    // Attached before the test body runs, so the listener's count and the engine's revision start
    // out level.
    void SetUp() override { engine.setListener(&listener); }

    // Runs an operation and checks that it made exactly one revision step, or none.
    void expectSteps(int steps, const std::function<void()>& operation)
    {
        // Both counters are read before the operation and compared as differences, so the helper
        // also works in the middle of a test, after earlier edits. An ASSERT inside the passed
        // lambda would leave the lambda alone, and the two checks below would still run.
        const auto revisionBefore = engine.getRevision();
        const auto callsBefore = listener.calls;
        operation();
        // The revision and the listener are checked separately: a change that bumps the counter
        // without telling the listener fails here, and so does a second notification for one
        // change.
        EXPECT_EQ(engine.getRevision(), revisionBefore + static_cast<std::uint64_t>(steps));
        EXPECT_EQ(listener.calls, callsBefore + steps);
    }

    // Must stay declared before the listener, which is constructed from it; members are
    // initialised in declaration order.
    SequencerPatternEngine engine;
    CountingListener listener { engine };
};

TEST_F(PatternEngineTest, NewPatternTakesTheCreationDefaults)
{
    // The overload without a group puts the pattern in group 0. The id is compared with 1 since 0
    // is the value returned for a refusal.
    expectSteps(1, [&] { EXPECT_EQ(engine.createPattern(""), 1u); });

    const auto* pattern = engine.findPattern(1);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->groupIndex, 0);
    EXPECT_EQ(pattern->name, "");
    EXPECT_EQ(pattern->bars, 2);
    EXPECT_EQ(pattern->signatureNumerator, 4);
    EXPECT_EQ(pattern->signatureDenominator, 4);
    EXPECT_EQ(pattern->timing, TimingDivision::Sixteenth);
    EXPECT_EQ(pattern->swingPercent, 50);
    EXPECT_EQ(pattern->humanizePercent, 0);
    EXPECT_EQ(pattern->probabilityPercent, 0);
    EXPECT_TRUE(pattern->padPhrases.empty());
    // Two bars of sixteen sixteenths give 32 steps, and 32 steps of 24 ticks give the 768 ticks
    // checked next.
    EXPECT_EQ(engine.getPatternStepCount(1), 32);
    EXPECT_EQ(engine.getPatternLengthTicks(1), 768);

    // Groups 8 and -1 lie outside the range. The refused calls use up no id either, as the next
    // pattern created gets id 2.
    expectSteps(0, [&] {
        EXPECT_EQ(engine.createPattern(8, "x"), 0u);
        EXPECT_EQ(engine.createPattern(-1, "x"), 0u);
    });
    EXPECT_EQ(engine.createPattern(3, "Bass"), 2u);
    EXPECT_EQ(engine.findPattern(2)->groupIndex, 3);
    EXPECT_EQ(engine.findPattern(2)->name, "Bass");
}

// Every operation on a pattern with one event (pad 0, tick 0) and an empty second pattern:
// what it returns and whether it counts as a change.
TEST_F(PatternEngineTest, EachCallMakesOneStepOnChangeAndNoneOtherwise)
{
    using Operation = std::function<bool(SequencerPatternEngine&, std::uint64_t eventId)>;
    // The result and the change are separate columns because a call can succeed without changing
    // anything: setting bars to the 2 they already have returns true, yet leaves the revision
    // alone.
    struct Case
    {
        const char* name;
        Operation operation;
        bool result;
        bool changes;
    };
    // Rows use fixed ids: pattern 1 holds the event, 2 is empty and 9 does not exist. Pattern
    // settings such as bars, swing or timing make no step when the value stays the same. A rename,
    // an event value or a move does make one even when nothing differs, as with velocity 127 or a
    // move to tick 0. Limits are probed on both sides, for instance swing 75 against 76. Bars are
    // the exception: 65 is stored as 64, while 0 is refused.
    const Case cases[] = {
        { "rename to the same name", [](auto& e, auto) { return e.setPatternName(1, "A"); }, true, true },
        { "rename a missing pattern", [](auto& e, auto) { return e.setPatternName(9, "A"); }, false, false },
        { "group unchanged", [](auto& e, auto) { return e.setPatternGroup(1, 0); }, true, false },
        { "group of a pattern with phrases", [](auto& e, auto) { return e.setPatternGroup(1, 1); }, false, false },
        { "group of an empty pattern", [](auto& e, auto) { return e.setPatternGroup(2, 5); }, true, true },
        { "group 8", [](auto& e, auto) { return e.setPatternGroup(2, 8); }, false, false },
        { "bars unchanged", [](auto& e, auto) { return e.setPatternBars(1, 2); }, true, false },
        { "bars 0", [](auto& e, auto) { return e.setPatternBars(1, 0); }, false, false },
        { "bars 65 stores 64", [](auto& e, auto) { return e.setPatternBars(1, 65); }, true, true },
        { "signature unchanged", [](auto& e, auto) { return e.setPatternSignature(1, 4, 4); }, true, false },
        { "signature 4/8", [](auto& e, auto) { return e.setPatternSignature(1, 4, 8); }, false, false },
        { "signature 7/8", [](auto& e, auto) { return e.setPatternSignature(1, 7, 8); }, true, true },
        { "timing unchanged", [](auto& e, auto) { return e.setPatternTiming(1, TimingDivision::Sixteenth); }, true, false },
        { "timing 9", [](auto& e, auto) { return e.setPatternTiming(1, static_cast<TimingDivision>(9)); }, false, false },
        { "timing NO", [](auto& e, auto) { return e.setPatternTiming(1, TimingDivision::NoGrid); }, true, true },
        { "swing unchanged", [](auto& e, auto) { return e.setPatternSwingPercent(1, 50); }, true, false },
        { "swing 49", [](auto& e, auto) { return e.setPatternSwingPercent(1, 49); }, false, false },
        { "swing 76", [](auto& e, auto) { return e.setPatternSwingPercent(1, 76); }, false, false },
        { "swing 75", [](auto& e, auto) { return e.setPatternSwingPercent(1, 75); }, true, true },
        { "humanize 100", [](auto& e, auto) { return e.setPatternHumanizePercent(1, 100); }, false, false },
        { "humanize 99", [](auto& e, auto) { return e.setPatternHumanizePercent(1, 99); }, true, true },
        { "probability -1", [](auto& e, auto) { return e.setPatternProbabilityPercent(1, -1); }, false, false },
        { "probability unchanged", [](auto& e, auto) { return e.setPatternProbabilityPercent(1, 0); }, true, false },
        { "clear an empty pattern", [](auto& e, auto) { return e.clearPattern(2); }, true, false },
        { "clear a pattern", [](auto& e, auto) { return e.clearPattern(1); }, true, true },
        { "clear a missing pattern", [](auto& e, auto) { return e.clearPattern(9); }, false, false },
        { "clear a pad without phrase", [](auto& e, auto) { return e.clearPadPhrase(1, 1); }, false, false },
        { "clear a pad of another group", [](auto& e, auto) { return e.clearPadPhrase(1, 16); }, false, false },
        { "clear a pad phrase", [](auto& e, auto) { return e.clearPadPhrase(1, 0); }, true, true },
        { "velocity 0", [](auto& e, auto id) { return e.setEventVelocity(1, id, 0); }, false, false },
        { "velocity 128", [](auto& e, auto id) { return e.setEventVelocity(1, id, 128); }, false, false },
        { "velocity unchanged", [](auto& e, auto id) { return e.setEventVelocity(1, id, 127); }, true, true },
        { "nudge 31", [](auto& e, auto id) { return e.setEventNudge(1, id, 31); }, false, false },
        { "nudge -30", [](auto& e, auto id) { return e.setEventNudge(1, id, -30); }, true, true },
        { "key 128", [](auto& e, auto id) { return e.setEventKey(1, id, 128); }, false, false },
        { "key 0", [](auto& e, auto id) { return e.setEventKey(1, id, 0); }, true, true },
        { "pan -101", [](auto& e, auto id) { return e.setEventPan(1, id, -101); }, false, false },
        { "pan 100", [](auto& e, auto id) { return e.setEventPan(1, id, 100); }, true, true },
        { "slice 65", [](auto& e, auto id) { return e.setEventSlice(1, id, 65); }, false, false },
        { "slice 64", [](auto& e, auto id) { return e.setEventSlice(1, id, 64); }, true, true },
        { "value of event id 0", [](auto& e, auto) { return e.setEventVelocity(1, 0, 100); }, false, false },
        { "value of a missing event", [](auto& e, auto id) { return e.setEventVelocity(1, id + 1, 100); }, false, false },
        { "value in the wrong pattern", [](auto& e, auto id) { return e.setEventVelocity(2, id, 100); }, false, false },
        { "length 0", [](auto& e, auto id) { return e.setEventLength(1, id, 0); }, false, false },
        { "length unchanged", [](auto& e, auto id) { return e.setEventLength(1, id, 24); }, true, true },
        { "move to the end", [](auto& e, auto id) { return e.moveEvent(1, id, 768); }, false, false },
        { "move to -1", [](auto& e, auto id) { return e.moveEvent(1, id, -1); }, false, false },
        { "move in place", [](auto& e, auto id) { return e.moveEvent(1, id, 0); }, true, true },
        { "remove a missing event", [](auto& e, auto id) { return e.removeEvent(1, id + 1); }, false, false },
        { "remove event id 0", [](auto& e, auto) { return e.removeEvent(1, 0); }, false, false },
        { "remove the event", [](auto& e, auto id) { return e.removeEvent(1, id); }, true, true },
        { "add with velocity 0", [](auto& e, auto) { PadEventDefaults d; d.velocity = 0; return e.addEvent(1, 1, 0, d) != 0; }, false, false },
        { "add with length -1", [](auto& e, auto) { PadEventDefaults d; d.lengthTicks = -1; return e.addEvent(1, 1, 0, d) != 0; }, false, false },
        { "add with nudge 31", [](auto& e, auto) { PadEventDefaults d; d.nudgePercent = 31; return e.addEvent(1, 1, 0, d) != 0; }, false, false },
        { "add with slice 65", [](auto& e, auto) { PadEventDefaults d; d.sliceNumber = 65; return e.addEvent(1, 1, 0, d) != 0; }, false, false },
        { "add with key 128", [](auto& e, auto) { PadEventDefaults d; d.key = 128; return e.addEvent(1, 1, 0, d) != 0; }, false, false },
        { "add at -1", [](auto& e, auto) { return e.addEvent(1, 1, -1, eventDefaults()) != 0; }, false, false },
        { "add on pad 128", [](auto& e, auto) { return e.addEvent(1, 128, 0, eventDefaults()) != 0; }, false, false },
        { "delete a missing pattern", [](auto& e, auto) { return e.deletePattern(9); }, false, false },
        { "delete a pattern", [](auto& e, auto) { return e.deletePattern(2); }, true, true },
        { "toggle a step of another group's pad", [](auto& e, auto) { return e.toggleStep(1, 16, 0, eventDefaults()); }, false, false },
        { "toggle step 32 of 32", [](auto& e, auto) { return e.toggleStep(1, 0, 32, eventDefaults()); }, false, false },
        { "toggle with invalid defaults", [](auto& e, auto) { PadEventDefaults d; d.panPercent = 101; return e.toggleStep(1, 0, 1, d); }, false, false },
        { "double a 2-bar pattern", [](auto& e, auto) { return e.doublePattern(1); }, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new engine per row keeps rows independent, so one that deletes or clears a pattern
        // cannot affect the next. The fixture's own engine and listener take no part in this test.
        SequencerPatternEngine fresh;
        // The rows name patterns 1 and 2 literally, so these ids are asserted and not merely
        // expected.
        ASSERT_EQ(fresh.createPattern(0, "A"), 1u);
        ASSERT_EQ(fresh.createPattern(0, "B"), 2u);
        const auto eventId = fresh.addEvent(1, 0, 0, eventDefaults());
        ASSERT_NE(eventId, 0u);

        // Connected after the setup edits, so its count starts at 0 and covers nothing but the
        // operation under test.
        CountingListener watcher { fresh };
        fresh.setListener(&watcher);
        // The saved state, the revision and the call count together form the baseline; it has to
        // be taken after the setup and before the operation.
        const auto before = fresh.saveToVar();
        const auto revisionBefore = fresh.getRevision();

        EXPECT_EQ(c.operation(fresh, eventId), c.result);
        // One step at most, even for an operation that touches many things, such as doubling or
        // clearing a pattern.
        EXPECT_EQ(fresh.getRevision(), revisionBefore + (c.changes ? 1u : 0u));
        EXPECT_EQ(watcher.calls, c.changes ? 1 : 0);
        if (c.changes)
        {
            EXPECT_EQ(watcher.lastRevisionSeen, fresh.getRevision()); // told after the change
        }
        // The comparison goes through JSON text so that it looks at the whole saved content and
        // not at single fields.
        if (! c.result)
        {
            EXPECT_EQ(test::toJsonText(fresh.saveToVar()), test::toJsonText(before)); // a refusal changes nothing
        }
    }
}

TEST_F(PatternEngineTest, IdsAreNeverReused)
{
    EXPECT_EQ(engine.createPattern("A"), 1u);
    EXPECT_EQ(engine.createPattern("B"), 2u);
    // Event ids come from a counter of their own that runs across the engine: the first event gets
    // 1 although it sits in pattern 2.
    EXPECT_EQ(engine.addEvent(2, 0, 0, eventDefaults()), 1u);
    EXPECT_TRUE(engine.deletePattern(2));
    // Pattern 2 was the newest and is gone, but the counter does not step back, so the next id is
    // 3.
    EXPECT_EQ(engine.createPattern("C"), 3u);

    // Clearing removes the patterns and leaves the id counters where they are, as the ids 4 and 2
    // below show. Anything still holding an old id therefore cannot hit a newer pattern or event
    // by accident.
    expectSteps(1, [&] { engine.clear(); });
    expectSteps(0, [&] { engine.clear(); }); // nothing left to clear
    EXPECT_EQ(engine.getPatternCount(), 0);

    EXPECT_EQ(engine.createPattern("D"), 4u);
    EXPECT_EQ(engine.addEvent(4, 0, 0, eventDefaults()), 2u);
    // Phrases are numbered separately too. Phrase 1 was made by the first event in pattern 2, and
    // this one by the first event in pattern 4.
    EXPECT_EQ(engine.findPadPhrase(4, 0)->phraseId, 2u);
}

TEST_F(PatternEngineTest, AddedEventsTakeTheDefaultsAndStayInsideThePattern)
{
    const auto patternId = engine.createPattern("A");

    EXPECT_EQ(engine.addEvent(patternId, 16, 0, eventDefaults()), 0u); // pad of group B

    // The values differ from one another, so a mix-up between two fields would show in the
    // comparison with the stored event.
    PadEventDefaults defaults;
    defaults.velocity = 100;
    defaults.key = 60;
    defaults.lengthTicks = 24;
    defaults.nudgePercent = -15;
    defaults.panPercent = 25;
    defaults.sliceNumber = 0;
    const auto id = engine.addEvent(patternId, 0, 0, defaults);
    ASSERT_NE(id, 0u);
    const auto* phrase = engine.findPadPhrase(patternId, 0);
    ASSERT_NE(phrase, nullptr);
    ASSERT_EQ(phrase->events.size(), 1u);
    // The initialiser follows the field order of the event: id, start, length, velocity, nudge,
    // key, pan, slice. Comparing whole events covers them in one check.
    EXPECT_EQ(phrase->events[0], (PadEvent { id, 0, 24, 100, -15, 60, 25, 0 }));

    const auto plainId = engine.addEvent(patternId, 1, 48, PadEventDefaults {});
    // With untouched defaults the event lasts one sixteenth, 24 ticks, at velocity 127 and key 60,
    // with nudge, pan and slice at 0.
    EXPECT_EQ(engine.findPadPhrase(patternId, 1)->events[0], (PadEvent { plainId, 48, 24, 127, 0, 60, 0, 0 }));

    // The pattern length is an exclusive end: in 768 ticks the last valid start is 767.
    EXPECT_EQ(engine.addEvent(patternId, 0, 768, eventDefaults()), 0u);
    const auto lastTick = engine.addEvent(patternId, 0, 767, eventDefaults(96));
    ASSERT_NE(lastTick, 0u);
    // The requested 96 ticks would run to 863, so the length is cut to 768 - 767 = 1. An event
    // that starts inside the pattern is shortened, not refused.
    EXPECT_EQ(engine.findEvent(patternId, lastTick).event->lengthTicks, 1);
}

TEST_F(PatternEngineTest, PatternsHoldAtMost8192Events)
{
    const auto patternId = engine.createPattern("Full");
    // 64 bars give 1024 steps, enough room that the limit reached below is the number of events
    // and not the length of the pattern.
    ASSERT_TRUE(engine.setPatternBars(patternId, 64));
    // The last index, 8190, lands on step 511, so the second half of the pattern stays empty. One
    // more event brings the total to 8192.
    addManyEvents(engine, patternId, 8191);
    EXPECT_NE(engine.addEvent(patternId, 3, 0, eventDefaults()), 0u);
    expectSteps(0, [&] {
        EXPECT_EQ(engine.addEvent(patternId, 3, 0, eventDefaults()), 0u);
        // Step 1023 is valid and has no event on pad 5, so toggling has to add one and meets the
        // same limit. On an occupied step the toggle would remove an event and succeed.
        EXPECT_FALSE(engine.toggleStep(patternId, 5, 1023, eventDefaults()));
    });
}

TEST_F(PatternEngineTest, EventsStaySortedByTickThenId)
{
    const auto patternId = engine.createPattern("A");
    // The event at tick 96 is added first, so insertion order and tick order disagree. The third
    // event shares its tick and has the higher id, which places it after this one.
    const auto late = engine.addEvent(patternId, 0, 96, eventDefaults());
    const auto early = engine.addEvent(patternId, 0, 0, eventDefaults());
    const auto sameTick = engine.addEvent(patternId, 0, 96, eventDefaults());
    const auto* phrase = engine.findPadPhrase(patternId, 0);
    ASSERT_EQ(phrase->events.size(), 3u);
    EXPECT_EQ(phrase->events[0].eventId, early);
    EXPECT_EQ(phrase->events[1].eventId, late);
    EXPECT_EQ(phrase->events[2].eventId, sameTick);

    // Moving re-sorts the phrase: the first event goes from tick 0 to 760 and becomes the last
    // one.
    ASSERT_TRUE(engine.moveEvent(patternId, early, 760));
    // Looked up again after the edit, so the checks do not rest on a pointer taken before it.
    phrase = engine.findPadPhrase(patternId, 0);
    EXPECT_EQ(phrase->events[2].eventId, early);
    // 768 - 760 leaves 8 of the 24 ticks.
    EXPECT_EQ(phrase->events[2].lengthTicks, 8); // clipped at the pattern end
}

TEST_F(PatternEngineTest, DoublingCopiesAfterTheActiveLength)
{
    const auto patternId = engine.createPattern("Waltz");
    ASSERT_TRUE(engine.setPatternBars(patternId, 1));
    // One bar of 3/4 is 3 x 96 = 288 ticks, or 12 sixteenths. A length other than 384 shows that
    // doubling shifts by the pattern's real length and not by a fixed 4/4 bar.
    ASSERT_TRUE(engine.setPatternSignature(patternId, 3, 4));
    ASSERT_TRUE(engine.setPatternTiming(patternId, TimingDivision::Sixteenth));
    EXPECT_EQ(engine.getPatternStepCount(patternId), 12);
    ASSERT_NE(engine.addEvent(patternId, 0, 0, eventDefaults(24)), 0u);
    // An event at 280 with 24 ticks would end at 304, so it is already cut to 8 ticks when it is
    // added.
    const auto tail = engine.addEvent(patternId, 0, 280, eventDefaults(24));
    ASSERT_NE(tail, 0u);

    expectSteps(1, [&] { EXPECT_TRUE(engine.doublePattern(patternId)); });
    EXPECT_EQ(engine.getPatternStepCount(patternId), 24);
    // The copies sit 288 ticks after their originals: 0 becomes 288 and 280 becomes 568. The
    // originals keep their places.
    EXPECT_EQ(startTicksOf(*engine.findPadPhrase(patternId, 0)), (std::vector<std::int64_t> { 0, 280, 288, 568 }));
    const auto& copies = engine.findPadPhrase(patternId, 0)->events;
    // The copy at 568 keeps the shortened 8 ticks and ends exactly at the new length of 576; the
    // extra room does not bring back the 24 first asked for.
    EXPECT_EQ(copies[3].lengthTicks, 8);
    EXPECT_GT(copies[2].eventId, tail); // copies take new ids
}

TEST_F(PatternEngineTest, DoublingRefusals)
{
    struct Case
    {
        int bars;
        int events;
        bool doubles;
    };
    // Bar counts 1, 2, 4 and 8 can double, while 3 and 16 are refused even when empty. The last
    // two rows test the event limit at 8 bars: 4096 events become exactly 8192, while 4097 would
    // need 8194.
    const Case cases[] = {
        { 1, 0, true }, { 2, 0, true }, { 4, 0, true }, { 8, 0, true }, { 3, 0, false }, { 16, 0, false },
        { 8, 4096, true }, { 8, 4097, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bars << " bars, " << c.events << " events");
        SequencerPatternEngine fresh;
        const auto patternId = fresh.createPattern("A");
        ASSERT_TRUE(fresh.setPatternBars(patternId, c.bars));
        // 4096 events on the 128 steps of 8 bars wrap around once, leaving two events per pad on
        // each step. Doubling has to cope with such shared ticks.
        addManyEvents(fresh, patternId, c.events);
        // Taken after the events are in, so that a refused doubling can be compared with the full
        // pattern, phrases included.
        const auto before = test::toJsonText(fresh.saveToVar());
        const auto revision = fresh.getRevision();

        EXPECT_EQ(fresh.doublePattern(patternId), c.doubles);
        if (c.doubles)
        {
            EXPECT_EQ(fresh.findPattern(patternId)->bars, c.bars * 2);
            EXPECT_EQ(fresh.getRevision(), revision + 1);
        }
        else
        {
            EXPECT_EQ(test::toJsonText(fresh.saveToVar()), before);
            EXPECT_EQ(fresh.getRevision(), revision);
        }
    }
    // The fixture's engine is still empty here, so this is a doubling of an id that does not
    // exist.
    EXPECT_FALSE(engine.doublePattern(42));
}

TEST_F(PatternEngineTest, ShorteningTrimsEventsAndEmptyPhrases)
{
    const auto patternId = engine.createPattern("A");
    ASSERT_NE(engine.addEvent(patternId, 0, 0, eventDefaults()), 0u);
    // Runs from 360 to 408 and so crosses tick 384, the end of the pattern once it has one bar. It
    // should survive with 384 - 360 = 24 ticks.
    const auto cut = engine.addEvent(patternId, 0, 360, eventDefaults(48));
    ASSERT_NE(engine.addEvent(patternId, 0, 400, eventDefaults()), 0u);
    ASSERT_NE(engine.addEvent(patternId, 1, 500, eventDefaults()), 0u);      // only event of pad 1
    ASSERT_NE(engine.addEvent(patternId, 2, 500, eventDefaults()), 0u);      // only event of pad 2,
    ASSERT_TRUE(engine.setPadPhraseProbabilityPercent(patternId, 2, 30));   // which has a probability

    // Dropping three events, shortening one and removing a phrase still count as a single change.
    expectSteps(1, [&] { EXPECT_TRUE(engine.setPatternBars(patternId, 1)); });
    EXPECT_EQ(startTicksOf(*engine.findPadPhrase(patternId, 0)), (std::vector<std::int64_t> { 0, 360 }));
    EXPECT_EQ(engine.findEvent(patternId, cut).event->lengthTicks, 24);
    // Pad 1 lost its only event and had no probability, so its phrase went as well. Pad 2 lost its
    // only event too, but the probability of 30 keeps its phrase.
    EXPECT_EQ(engine.findPadPhrase(patternId, 1), nullptr);
    ASSERT_NE(engine.findPadPhrase(patternId, 2), nullptr);
    EXPECT_TRUE(engine.findPadPhrase(patternId, 2)->events.empty());

    // Lengthening moves and deletes nothing.
    ASSERT_TRUE(engine.setPatternBars(patternId, 4));
    // The trim is final: the event from tick 400 does not return when the pattern grows to four
    // bars.
    EXPECT_EQ(startTicksOf(*engine.findPadPhrase(patternId, 0)), (std::vector<std::int64_t> { 0, 360 }));
}

TEST_F(PatternEngineTest, SignatureMinimumsRaiseBars)
{
    const auto patternId = engine.createPattern("A");
    ASSERT_TRUE(engine.setPatternBars(patternId, 1));
    // A 7/8 pattern needs at least two bars, so this call raises the bars together with the
    // signature, and both count as one step.
    expectSteps(1, [&] { EXPECT_TRUE(engine.setPatternSignature(patternId, 7, 8)); });
    EXPECT_EQ(engine.findPattern(patternId)->bars, 2);
    // A 7/8 bar is 7 x 48 = 336 ticks, and two of them make 672.
    EXPECT_EQ(engine.getPatternLengthTicks(patternId), 672);

    // The minimum is applied before the comparison with the stored value: 1 becomes 2, which is
    // already there, so the call returns true without a step.
    expectSteps(0, [&] { EXPECT_TRUE(engine.setPatternBars(patternId, 1)); }); // raised back to 2
    EXPECT_EQ(engine.findPattern(patternId)->bars, 2);
    EXPECT_TRUE(engine.setPatternBars(patternId, 65));
    EXPECT_EQ(engine.findPattern(patternId)->bars, 64);

    // A 2-bar 4/4 pattern set to 3/4 shrinks from 768 to 576 ticks.
    const auto other = engine.createPattern("B");
    // Tick 576 is exactly the new end, and the end is exclusive, so this event is dropped and pad
    // 0 loses its phrase.
    ASSERT_NE(engine.addEvent(other, 0, 576, eventDefaults()), 0u);
    // Starts 6 ticks before the new end and so keeps 576 - 570 = 6 of its 48 ticks.
    const auto running = engine.addEvent(other, 1, 570, eventDefaults(48));
    ASSERT_TRUE(engine.setPatternSignature(other, 3, 4));
    EXPECT_EQ(engine.findPadPhrase(other, 0), nullptr);
    EXPECT_EQ(engine.findEvent(other, running).event->lengthTicks, 6);
}

TEST_F(PatternEngineTest, StepsFollowTheCurrentGrid)
{
    const auto patternId = engine.createPattern("A");
    const auto onSecondStep = engine.addEvent(patternId, 0, 24, eventDefaults());
    ASSERT_TRUE(engine.setPatternTiming(patternId, TimingDivision::Eighth));
    // A change of grid leaves the events where they are; it alters what a step number means, not
    // the stored ticks.
    EXPECT_EQ(engine.findEvent(patternId, onSecondStep).event->startTick, 24);
    // A step matches an event by its exact start. Tick 24 lies within the first eighth, 0 to 47,
    // and still is not found on step 0.
    EXPECT_EQ(engine.findStepEvent(patternId, 0, 0), 0u);
    EXPECT_EQ(engine.findStepEvent(patternId, 0, 1), 0u); // step 1 is tick 48 now

    // Step 0 counts as empty, so the toggle adds an event at tick 0 and leaves the one at 24
    // alone.
    EXPECT_TRUE(engine.toggleStep(patternId, 0, 0, eventDefaults()));
    EXPECT_EQ(startTicksOf(*engine.findPadPhrase(patternId, 0)), (std::vector<std::int64_t> { 0, 24 }));
    EXPECT_EQ(engine.findPadPhrase(patternId, 0)->events[0].lengthTicks, 48); // one step of 1/8
    EXPECT_EQ(engine.getStepStartTick(patternId, 3), 144);
    // Valid steps run from 0 to 15. The fallback of 0 is also the true start of step 0, so a
    // caller cannot use it to detect a bad step.
    EXPECT_EQ(engine.getStepStartTick(patternId, 16), 0); // 16 steps of 1/8 in two bars
}

TEST_F(PatternEngineTest, TogglingTwoEventsOnOneStep)
{
    const auto patternId = engine.createPattern("A");
    const auto first = engine.addEvent(patternId, 0, 48, eventDefaults());
    const auto second = engine.addEvent(patternId, 0, 48, eventDefaults());
    // Tick 48 is step 2 on the sixteenth grid. Of two events on one step, the one with the lower
    // id is found.
    EXPECT_EQ(engine.findStepEvent(patternId, 0, 2), first);

    // A toggle removes one event per call, the one found above. Two stacked events therefore need
    // two toggles to clear the step, and the third toggle below adds a new event.
    expectSteps(1, [&] { EXPECT_TRUE(engine.toggleStep(patternId, 0, 2, eventDefaults())); });
    EXPECT_EQ(engine.findStepEvent(patternId, 0, 2), second);
    EXPECT_TRUE(engine.toggleStep(patternId, 0, 2, eventDefaults()));
    EXPECT_EQ(engine.findPadPhrase(patternId, 0), nullptr); // last event gone, phrase with it
    EXPECT_TRUE(engine.toggleStep(patternId, 0, 2, eventDefaults()));
    const auto added = engine.findStepEvent(patternId, 0, 2);
    // The added event gets a fresh id, even though both earlier events on this step are gone.
    EXPECT_GT(added, second);
}

TEST_F(PatternEngineTest, PhraseProbability)
{
    const auto patternId = engine.createPattern("A");
    // A probability of 0 is what a pad without a phrase already amounts to, so the call succeeds
    // and creates none.
    expectSteps(0, [&] { EXPECT_TRUE(engine.setPadPhraseProbabilityPercent(patternId, 3, 0)); });
    EXPECT_EQ(engine.getPadPhraseCount(patternId), 0);

    // A value above 0 has to be stored somewhere, so this creates a phrase without events,
    // complete with its own id.
    expectSteps(1, [&] { EXPECT_TRUE(engine.setPadPhraseProbabilityPercent(patternId, 3, 40)); });
    const auto* phrase = engine.findPadPhrase(patternId, 3);
    ASSERT_NE(phrase, nullptr);
    EXPECT_TRUE(phrase->events.empty());
    EXPECT_EQ(phrase->probabilityPercent, 40);
    EXPECT_NE(phrase->phraseId, 0u);
    EXPECT_EQ(engine.findPadPhraseById(patternId, phrase->phraseId), phrase);

    expectSteps(0, [&] { EXPECT_TRUE(engine.setPadPhraseProbabilityPercent(patternId, 3, 40)); });
    // Back at 0 with no events, the phrase holds nothing worth keeping and is removed.
    expectSteps(1, [&] { EXPECT_TRUE(engine.setPadPhraseProbabilityPercent(patternId, 3, 0)); });
    EXPECT_EQ(engine.findPadPhrase(patternId, 3), nullptr);

    // Probabilities run from 0 to 99. Pad 16 exists but belongs to group 1, while this pattern is
    // in group 0 with pads 0 to 15; pad 128 is beyond the pads altogether.
    expectSteps(0, [&] {
        EXPECT_FALSE(engine.setPadPhraseProbabilityPercent(patternId, 3, 100));
        EXPECT_FALSE(engine.setPadPhraseProbabilityPercent(patternId, 3, -1));
        EXPECT_FALSE(engine.setPadPhraseProbabilityPercent(patternId, 16, 10));
        EXPECT_FALSE(engine.setPadPhraseProbabilityPercent(patternId, 128, 10));
    });

    // A pad's last event takes its phrase with it unless the phrase carries a probability.
    const auto plain = engine.addEvent(patternId, 4, 0, eventDefaults());
    // Pads 4 and 5 differ only in the probability given to pad 5, which is what decides whether
    // the phrase outlives its event.
    const auto kept = engine.addEvent(patternId, 5, 0, eventDefaults());
    ASSERT_TRUE(engine.setPadPhraseProbabilityPercent(patternId, 5, 30));
    ASSERT_TRUE(engine.removeEvent(patternId, plain));
    ASSERT_TRUE(engine.removeEvent(patternId, kept));
    EXPECT_EQ(engine.findPadPhrase(patternId, 4), nullptr);
    ASSERT_NE(engine.findPadPhrase(patternId, 5), nullptr);
    EXPECT_TRUE(engine.findPadPhrase(patternId, 5)->events.empty());

    // Such a phrase still counts as content: the group cannot change under it.
    expectSteps(0, [&] { EXPECT_FALSE(engine.setPatternGroup(patternId, 1)); });
}

TEST_F(PatternEngineTest, DuplicatesCopyContentUnderNewIds)
{
    // Starts at 99 so that the reset to 0 on a refusal can be seen.
    std::uint64_t newId = 99;
    EXPECT_FALSE(engine.duplicatePattern(7, newId));
    EXPECT_EQ(newId, 0u);

    // Group 2 covers pads 32 to 47, hence pads 33, 35 and 40 below.
    const auto source = engine.createPattern(2, "Drums");
    ASSERT_TRUE(engine.setPatternSwingPercent(source, 60));
    ASSERT_TRUE(engine.setPatternBars(source, 3));
    // Added at 48 before 0, so the copy has to match the sorted order and not the order of the
    // calls. Pad 35 later gets a phrase without events, which must be copied too.
    ASSERT_NE(engine.addEvent(source, 33, 48, eventDefaults()), 0u);
    ASSERT_NE(engine.addEvent(source, 33, 0, eventDefaults()), 0u);
    ASSERT_NE(engine.addEvent(source, 40, 96, eventDefaults()), 0u);
    ASSERT_TRUE(engine.setPadPhraseProbabilityPercent(source, 35, 20));

    expectSteps(1, [&] { EXPECT_TRUE(engine.duplicatePattern(source, newId)); });
    EXPECT_EQ(engine.getPatternIdAt(1), newId);
    // Both references are taken after the duplication, as that call adds to the list of patterns.
    const auto& original = *engine.findPattern(source);
    const auto& copy = *engine.findPattern(newId);
    EXPECT_EQ(copy.name, "Drums");
    EXPECT_EQ(copy.groupIndex, 2);
    EXPECT_EQ(copy.bars, 3);
    EXPECT_EQ(copy.swingPercent, 60);
    // An ASSERT, since the loop uses one index for both lists; the same holds for the events
    // further down.
    ASSERT_EQ(copy.padPhrases.size(), original.padPhrases.size());
    for (std::size_t p = 0; p < copy.padPhrases.size(); ++p)
    {
        const auto& a = original.padPhrases[p];
        const auto& b = copy.padPhrases[p];
        EXPECT_NE(a.phraseId, b.phraseId);
        EXPECT_EQ(a.globalPadIndex, b.globalPadIndex);
        EXPECT_EQ(a.probabilityPercent, b.probabilityPercent);
        ASSERT_EQ(a.events.size(), b.events.size());
        for (std::size_t e = 0; e < a.events.size(); ++e)
        {
            // A local copy takes over the new id, so one whole-event comparison covers the
            // remaining fields. The ids themselves must differ, which is checked separately.
            auto renamed = a.events[e];
            renamed.eventId = b.events[e].eventId;
            EXPECT_EQ(renamed, b.events[e]);
            EXPECT_NE(a.events[e].eventId, b.events[e].eventId);
        }
    }
}

TEST_F(PatternEngineTest, DuplicatingIntoAnotherPatternKeepsItsId)
{
    const auto source = engine.createPattern(1, "Source");
    ASSERT_NE(engine.addEvent(source, 16, 0, eventDefaults()), 0u);
    // Source and target are in different groups and both have content, so the copy has to replace
    // the phrases and the group together.
    const auto target = engine.createPattern(0, "Target");
    ASSERT_NE(engine.addEvent(target, 0, 0, eventDefaults()), 0u);

    // Refused in turn: a pattern copied onto itself, a missing target and a missing source.
    expectSteps(0, [&] {
        EXPECT_FALSE(engine.duplicatePatternInto(source, source, ""));
        EXPECT_FALSE(engine.duplicatePatternInto(source, 77, ""));
        EXPECT_FALSE(engine.duplicatePatternInto(77, target, ""));
    });

    expectSteps(1, [&] { EXPECT_TRUE(engine.duplicatePatternInto(source, target, "")); });
    const auto& copy = *engine.findPattern(target);
    EXPECT_EQ(copy.patternId, target);
    EXPECT_EQ(copy.name, "Source");
    EXPECT_EQ(copy.groupIndex, 1); // changes group although it had phrases
    // The target's own phrase on pad 0 is gone; content is replaced, not merged.
    ASSERT_EQ(copy.padPhrases.size(), 1u);
    EXPECT_EQ(copy.padPhrases[0].globalPadIndex, 16);

    EXPECT_TRUE(engine.duplicatePatternInto(source, target, "Renamed"));
    EXPECT_EQ(engine.findPattern(target)->name, "Renamed");
    EXPECT_EQ(engine.getPatternCount(), 2);
}

TEST_F(PatternEngineTest, ListsAndGroupQueries)
{
    // B is created between the two patterns of group 1, so a position in the whole list differs
    // from a position within the group.
    const auto a = engine.createPattern(1, "A");
    const auto b = engine.createPattern(0, "B");
    const auto c = engine.createPattern(1, "C");
    EXPECT_EQ(engine.getPatternCount(), 3);
    EXPECT_EQ(engine.getPatternIdAt(0), a);
    // An index outside the list yields 0, which is free to mean nothing because real ids begin at
    // 1.
    EXPECT_EQ(engine.getPatternIdAt(3), 0u);
    EXPECT_EQ(engine.getPatternIdAt(-1), 0u);
    EXPECT_EQ(engine.getPatternCountForGroup(1), 2);
    EXPECT_EQ(engine.getPatternCountForGroup(8), 0);
    // C is at index 2 in the full list but at index 1 among the patterns of group 1.
    EXPECT_EQ(engine.getPatternIdForGroupAt(1, 1), c);
    EXPECT_EQ(engine.getPatternIdForGroupAt(1, 2), 0u);
    EXPECT_EQ(engine.getPatternIdForGroupAt(0, 0), b);
    EXPECT_EQ(engine.getPatternIdForGroupAt(0, -1), 0u);
    EXPECT_EQ(engine.getPatternLengthTicks(99), 0);
    EXPECT_EQ(engine.getPadPhraseAt(a, 0), nullptr);
    // The lookup result can be tested directly as a condition and is false when nothing was found.
    EXPECT_FALSE(engine.findEvent(a, 1));

    EXPECT_TRUE(engine.deletePattern(b));
    EXPECT_EQ(engine.getPatternIdAt(1), c); // order of the rest is kept
}

TEST_F(PatternEngineTest, ListenerCanBeDetachedAndTravelsWithAMove)
{
    engine.setListener(nullptr);
    ASSERT_EQ(engine.createPattern("A"), 1u);
    // The revision advances even with no listener attached, so code that polls the counter still
    // sees the change.
    EXPECT_EQ(engine.getRevision(), 1u);
    EXPECT_EQ(listener.calls, 0);

    engine.setListener(&listener);
    // The move carries over the content, the revision, the id counters and the listener pointer:
    // the next pattern gets id 2 and the listener hears about it.
    SequencerPatternEngine moved = std::move(engine);
    EXPECT_EQ(moved.getRevision(), 1u);
    EXPECT_EQ(moved.getPatternCount(), 1);
    EXPECT_EQ(moved.createPattern("B"), 2u);
    // The call count is enough here: the listener was built on the engine that has been moved
    // from, not on the new one.
    EXPECT_EQ(listener.calls, 1);
}
} // namespace
