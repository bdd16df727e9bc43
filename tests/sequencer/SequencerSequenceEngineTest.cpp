/*
 * Checks the sequence engine's numbering, placing, moving, filling, copying and revision counting
 * against a real pattern engine. The sequence engine stores placements as group, pattern id and
 * start tick, while pattern lengths and groups come from the pattern engine handed to the calls
 * that need them. The fixture gives each test fresh engines; the test then edits through public
 * calls and compares slot lists, lengths and the revision. A quarter note is 96 ticks, so a 4/4
 * bar is 384, and slot lists are expected by group, then by start.
 */
#include "SequencerTestHelpers.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace nolk::sequencer;

using nolk::sequencer::test::slot;

namespace
{
using Slots = std::vector<SequencePatternSlot>;

// Patterns "A1" (group 0, 1 bar), "A2" (group 0, 2 bars), "B1" (group 1, 2 bars) and "A3"
// (group 0, 3 bars), and one sequence to place them in.
class SequenceEngineTest : public ::testing::Test
{
protected:
    // A2 and B1 get no setPatternBars call, so the tests rely on a new pattern being two bars
    // long. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        a1 = patterns.createPattern(0, "A1");
        ASSERT_TRUE(patterns.setPatternBars(a1, 1));
        a2 = patterns.createPattern(0, "A2");
        b1 = patterns.createPattern(1, "B1");
        a3 = patterns.createPattern(0, "A3");
        ASSERT_TRUE(patterns.setPatternBars(a3, 3));
        number = sequences.createSequence("");
        ASSERT_EQ(number, 1);
    }

    // The sequence has to exist, because the lookup result is dereferenced directly. The returned
    // reference points into the engine, so a test that needs the state before an edit copies it.
    const Slots& slotsOf(std::uint8_t sequenceNumber) { return sequences.findSequence(sequenceNumber)->patternSlots; }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    std::uint64_t a1 {}, a2 {}, b1 {}, a3 {};
    std::uint8_t number {};
};

TEST_F(SequenceEngineTest, NewSequencesTakeTheLowestFreeNumber)
{
    const auto* first = sequences.findSequence(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "SEQUENCE 1");
    EXPECT_EQ(first->bars, 2);
    EXPECT_EQ(first->tempoBpm, 120.0);
    EXPECT_EQ(first->signatureNumerator, 4);
    EXPECT_EQ(first->signatureDenominator, 4);
    EXPECT_TRUE(first->patternSlots.empty());
    EXPECT_EQ(sequences.getRevision(), 1u);

    EXPECT_EQ(sequences.createSequence("SEQ 1"), 2);
    EXPECT_EQ(sequences.findSequence(2)->name, "SEQ 1");
    EXPECT_EQ(sequences.createSequence(""), 3);
    // Sequences 2 and 3 remain, so the next creation takes the freed number 1 but lands at index
    // 2, giving the order 2, 3, 1. An index outside the list answers 0.
    ASSERT_TRUE(sequences.deleteSequence(1));
    EXPECT_EQ(sequences.nextSequenceNumber(), 1);
    EXPECT_EQ(sequences.createSequence(""), 1);
    EXPECT_EQ(sequences.getSequenceNumberAt(2), 1); // reused, yet listed last
    EXPECT_EQ(sequences.getSequenceNumberAt(3), 0);
    EXPECT_EQ(sequences.getSequenceNumberAt(-1), 0);

    // The assertion also guards the loop: if a creation failed early, the count would stop growing
    // and the loop would not end.
    while (sequences.getSequenceCount() < 99)
        ASSERT_NE(sequences.createSequence(""), 0);
    EXPECT_EQ(sequences.nextSequenceNumber(), 0);
    const auto revision = sequences.getRevision();
    EXPECT_EQ(sequences.createSequence(""), 0);
    // Starting from 42 shows that a refused duplicate writes 0 to its output and does not leave
    // the old value there.
    std::uint8_t newNumber = 42;
    EXPECT_FALSE(sequences.duplicateSequence(1, newNumber));
    EXPECT_EQ(newNumber, 0);
    EXPECT_EQ(sequences.getRevision(), revision);
}

// What each operation returns and how far it moves the revision, on sequence 1 holding A1 at
// tick 0 of group 0.
TEST_F(SequenceEngineTest, RevisionRules)
{
    using Operation = std::function<bool(SequencerSequenceEngine&, const SequencerPatternEngine&)>;
    struct Case
    {
        const char* name;
        Operation operation;
        bool result;
        int steps;
    };
    // A lambda can capture locals by name but not fixture members, so the ids are copied into
    // locals first.
    const auto a1Id = a1;
    const auto b1Id = b1;
    // Accepting an edit and counting it are separate. Writing the same name, tempo or signature
    // still adds a step, while the same bars, the pattern already at tick 0 or a move to the same
    // tick returns true and adds none. Bars 0 is raised to what the placements need: A1 is one
    // bar, so 2 becomes 1, a change. The fill row fills twice: the first call adds A1 at 384 for
    // one step, the second finds nothing to do, so the total is 1.
    const Case cases[] = {
        { "rename to the same name", [](auto& s, auto&) { return s.setSequenceName(1, "SEQUENCE 1"); }, true, 1 },
        { "rename a missing sequence", [](auto& s, auto&) { return s.setSequenceName(2, "X"); }, false, 0 },
        { "same tempo", [](auto& s, auto&) { return s.setSequenceTempo(1, 120.0); }, true, 1 },
        { "tempo 123", [](auto& s, auto&) { return s.setSequenceTempo(1, 123.0); }, true, 1 },
        { "tempo 19.9", [](auto& s, auto&) { return s.setSequenceTempo(1, 19.9); }, false, 0 },
        { "tempo 300.1", [](auto& s, auto&) { return s.setSequenceTempo(1, 300.1); }, false, 0 },
        { "tempo NaN", [](auto& s, auto&) { return s.setSequenceTempo(1, std::nan("")); }, false, 0 },
        { "same signature", [](auto& s, auto&) { return s.setSequenceSignature(1, 4, 4); }, true, 1 },
        { "signature 7/8", [](auto& s, auto&) { return s.setSequenceSignature(1, 7, 8); }, true, 1 },
        { "signature 4/8", [](auto& s, auto&) { return s.setSequenceSignature(1, 4, 8); }, false, 0 },
        { "same bars", [](auto& s, auto& p) { return s.setSequenceBars(p, 1, 2); }, true, 0 },
        { "bars 4", [](auto& s, auto& p) { return s.setSequenceBars(p, 1, 4); }, true, 1 },
        { "bars 0 takes the required bar", [](auto& s, auto& p) { return s.setSequenceBars(p, 1, 0); }, true, 1 },
        { "bars of a missing sequence", [](auto& s, auto& p) { return s.setSequenceBars(p, 9, 4); }, false, 0 },
        { "assign the pattern already at 0", [a1Id](auto& s, auto& p) { return s.assignPatternToGroup(p, 1, 0, a1Id); }, true, 0 },
        { "assign another group's pattern", [b1Id](auto& s, auto& p) { return s.assignPatternToGroup(p, 1, 0, b1Id); }, false, 0 },
        { "assign a missing pattern", [](auto& s, auto& p) { return s.assignPatternToGroup(p, 1, 0, 99); }, false, 0 },
        { "assign to group 8", [a1Id](auto& s, auto& p) { return s.assignPatternToGroup(p, 1, 8, a1Id); }, false, 0 },
        { "assign in a missing sequence", [a1Id](auto& s, auto& p) { return s.assignPatternToGroup(p, 9, 0, a1Id); }, false, 0 },
        { "move to the same tick", [a1Id](auto& s, auto& p) { return s.movePatternClip(p, 1, 0, a1Id, 0, 0); }, true, 0 },
        { "move a missing placement", [a1Id](auto& s, auto& p) { return s.movePatternClip(p, 1, 0, a1Id, 384, 768); }, false, 0 },
        { "fill with what is there", [a1Id](auto& s, auto& p) { s.setPatternLaneToFillSequence(p, 1, a1Id); return s.setPatternLaneToFillSequence(p, 1, a1Id); }, true, 1 },
        { "remove a missing placement", [a1Id](auto& s, auto&) { return s.removePatternClip(1, 0, a1Id, 384); }, false, 0 },
        { "remove pattern id 0", [](auto& s, auto&) { return s.removePatternClip(1, 0, 0, 0); }, false, 0 },
        { "remove the placement", [a1Id](auto& s, auto&) { return s.removePatternClip(1, 0, a1Id, 0); }, true, 1 },
        { "empty an empty lane", [](auto& s, auto&) { return s.removePatternFromGroup(1, 3); }, false, 0 },
        { "empty a lane", [](auto& s, auto&) { return s.removePatternFromGroup(1, 0); }, true, 1 },
        { "references to pattern 0", [](auto& s, auto&) { return s.removeReferencesToPattern(0); }, false, 0 },
        { "references to an unplaced pattern", [b1Id](auto& s, auto&) { return s.removeReferencesToPattern(b1Id); }, false, 0 },
        { "clear the sequence", [](auto& s, auto&) { return s.clearSequence(1); }, true, 1 },
        { "clear a missing sequence", [](auto& s, auto&) { return s.clearSequence(9); }, false, 0 },
        { "delete a missing sequence", [](auto& s, auto&) { return s.deleteSequence(9); }, false, 0 },
        { "duplicate into itself", [](auto& s, auto&) { return s.duplicateSequenceInto(1, 1, ""); }, false, 0 },
        { "double a 2-bar sequence", [](auto& s, auto&) { return s.doubleSequence(1); }, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets its own engine in the same starting state, so no row depends on earlier
        // ones. The revision is read after the assignment, which keeps the setup's steps out of
        // the count.
        SequencerSequenceEngine fresh;
        ASSERT_EQ(fresh.createSequence(""), 1);
        ASSERT_TRUE(fresh.assignPatternToGroup(patterns, 1, 0, a1));
        const auto before = *fresh.findSequence(1);
        const auto revision = fresh.getRevision();

        EXPECT_EQ(c.operation(fresh, patterns), c.result);
        EXPECT_EQ(fresh.getRevision(), revision + static_cast<std::uint64_t>(c.steps));
        if (! c.result)
        {
            EXPECT_EQ(*fresh.findSequence(1), before);
        }
    }

    // Clearing an engine without sequences does not touch the revision. Otherwise creation and
    // clear add one step each, so the counter reads 2 and does not restart.
    SequencerSequenceEngine empty;
    empty.clear();
    EXPECT_EQ(empty.getRevision(), 0u);
    ASSERT_EQ(empty.createSequence(""), 1);
    empty.clear();
    EXPECT_EQ(empty.getRevision(), 2u);
}

TEST_F(SequenceEngineTest, AssignedPatternsSetTheLength)
{
    EXPECT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, a1));
    EXPECT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, b1));
    EXPECT_FALSE(sequences.assignPatternToGroup(patterns, number, 0, b1));
    EXPECT_EQ(sequences.getSequenceLengthTicks(patterns, number), 768);
    EXPECT_EQ(sequences.getPatternForGroup(number, 1), b1);
    EXPECT_EQ(sequences.getPatternForGroup(number, 2), 0u);
    EXPECT_EQ(sequences.getPatternForGroup(number, 8), 0u);

    ASSERT_TRUE(sequences.setSequenceSignature(number, 7, 8));
    // A 7/8 bar is 7 * 48 = 336 ticks, so two bars give 672. The signature alone rescales the
    // length; the placements were not edited.
    EXPECT_EQ(sequences.getSequenceLengthTicks(patterns, number), 672);
    EXPECT_EQ(sequences.getSequenceLengthTicks(patterns, 42), 0);

    // Replacing the tick-0 placement keeps the lane's other placements.
    ASSERT_TRUE(sequences.setSequenceSignature(number, 4, 4));
    // Tick 384 is a bar start in 4/4 but not in 7/8, where bars begin at 0, 336 and 672, so the
    // signature is set back first.
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 384));
    // A2 runs from 0 to 768 and covers A1 at 384, yet the call succeeds: assigning does not apply
    // the overlap check that addPatternClipToGroup makes.
    EXPECT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, a2));
    EXPECT_EQ(slotsOf(number), (Slots { slot(0, a2, 0), slot(0, a1, 384), slot(1, b1, 0) }));
    EXPECT_EQ(sequences.findSequence(number)->bars, 2); // assigning never changes bars
}

TEST_F(SequenceEngineTest, PlacementsStartOnFreeBars)
{
    // Each refusal below breaks one rule: 96 is inside a bar, -384 is a bar multiple but negative,
    // A1 is not in group 1, no pattern has id 99, and sequence 5 does not exist.
    const auto revision = sequences.getRevision();
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 96));
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, a1, -384));
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 1, a1, 0));
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, 99, 0));
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, 5, 0, a1, 0));
    EXPECT_EQ(sequences.getRevision(), revision);

    EXPECT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 0));
    // Ranges exclude their end tick: the first placement covers 0 to 383 and leaves 384 free.
    EXPECT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 384)); // right after the first
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 0));  // overlap
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, a2, 384)); // 2 bars over the placement at 384
    EXPECT_TRUE(sequences.addPatternClipToGroup(patterns, number, 1, b1, 0));   // other lanes are free

    // Far placements grow the sequence beyond 64 bars; beyond the start limit they are refused.
    EXPECT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 384 * 99));
    // The placement starts at bar 99 counted from zero and lasts one bar, so the sequence needs
    // 100 bars to hold it.
    EXPECT_EQ(sequences.findSequence(number)->bars, 100);
    const auto limit = SequencerSequenceEngine::maximumSlotStartTick;
    // The division and multiplication give the first bar start beyond the limit, so the tick is
    // aligned and the limit is what refuses it.
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, a1, (limit / 384 + 1) * 384));
    // This is the highest bar start a 64-bit tick can hold. Adding A1's 384 ticks would overflow,
    // so the refusal must not depend on computing the end.
    EXPECT_FALSE(sequences.addPatternClipToGroup(patterns, number, 0, a1, std::numeric_limits<std::int64_t>::max() / 384 * 384));
}

// The second pass is shifted by the old sequence length, not by each pattern's length. A1 is
// therefore repeated at 768, and 384 to 768 stays empty.
TEST_F(SequenceEngineTest, DoublingRepeatsEveryPlacement)
{
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, a1));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, b1));
    EXPECT_TRUE(sequences.doubleSequence(number));
    EXPECT_EQ(sequences.findSequence(number)->bars, 4);
    EXPECT_EQ(slotsOf(number), (Slots { slot(0, a1, 0), slot(0, a1, 768), slot(1, b1, 0), slot(1, b1, 768) }));

    for (const int bars : { 1, 16, 3 })
    {
        const auto other = sequences.createSequence("");
        ASSERT_TRUE(sequences.setSequenceBars(patterns, other, bars));
        EXPECT_FALSE(sequences.doubleSequence(other)) << bars;
    }
}

TEST_F(SequenceEngineTest, DuplicatesTakeANewNumberAndName)
{
    ASSERT_EQ(sequences.createSequence("SEQ 1"), 2);
    ASSERT_EQ(sequences.createSequence(""), 3);
    ASSERT_TRUE(sequences.deleteSequence(1));
    ASSERT_TRUE(sequences.setSequenceTempo(2, 99.5));
    ASSERT_TRUE(sequences.setSequenceSignature(2, 5, 4));
    // A 5/4 bar is 5 * 96 = 480 ticks, so this is the start of the second bar. The signature has
    // to be set first, since 480 is no bar start in 4/4.
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, 2, 0, a1, 480));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 2, 1, b1));

    std::uint8_t copyNumber = 0;
    EXPECT_TRUE(sequences.duplicateSequence(2, copyNumber));
    EXPECT_EQ(copyNumber, 1);
    EXPECT_EQ(sequences.getSequenceNumberAt(2), 1);
    // Comparing the whole struct shows that tempo, signature, bars and placements carry over, with
    // just the number and the name made from it differing.
    auto expected = *sequences.findSequence(2);
    expected.sequenceNumber = 1;
    expected.name = "SEQUENCE 1";
    EXPECT_EQ(*sequences.findSequence(1), expected);

    EXPECT_FALSE(sequences.duplicateSequenceInto(2, 2, ""));
    EXPECT_FALSE(sequences.duplicateSequenceInto(2, 50, ""));
    // An empty name here takes over the source's name, unlike in duplicateSequence, where the copy
    // is named after its number.
    EXPECT_TRUE(sequences.duplicateSequenceInto(2, 3, ""));
    EXPECT_EQ(sequences.findSequence(3)->name, "SEQ 1");
    EXPECT_EQ(sequences.findSequence(3)->patternSlots, expected.patternSlots);
    EXPECT_EQ(sequences.getSequenceNumberAt(1), 3); // keeps its place
    EXPECT_TRUE(sequences.duplicateSequenceInto(2, 3, "Copy"));
    EXPECT_EQ(sequences.findSequence(3)->name, "Copy");
}

// A move names a placement by group, pattern and current start, then gives the new start. P and Q
// are both one bar long, so each fits exactly where the other was.
TEST_F(SequenceEngineTest, MovingSwapsWithOneDisplacedPlacement)
{
    const auto p = patterns.createPattern(0, "P");
    const auto q = patterns.createPattern(0, "Q");
    ASSERT_TRUE(patterns.setPatternBars(p, 1));
    ASSERT_TRUE(patterns.setPatternBars(q, 1));
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, p, 0));
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, q, 384));

    EXPECT_TRUE(sequences.movePatternClip(patterns, number, 0, p, 0, 384));
    EXPECT_EQ(slotsOf(number), (Slots { slot(0, q, 0), slot(0, p, 384) }));

    EXPECT_FALSE(sequences.movePatternClip(patterns, number, 0, p, 384, 96));
    EXPECT_FALSE(sequences.movePatternClip(patterns, number, 0, p, 384, -384));
    EXPECT_FALSE(sequences.movePatternClip(patterns, number, 1, p, 384, 0));

    // A 2-bar placement moved over two others fails.
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, a2, 768));
    // At tick 0, A2 would cover 0 to 768 and displace both Q at 0 and P at 384. The list is copied
    // by value because a reference would follow a partial edit and hide it.
    const auto before = slotsOf(number);
    EXPECT_FALSE(sequences.movePatternClip(patterns, number, 0, a2, 768, 0));
    EXPECT_EQ(slotsOf(number), before);

    // Moving into free space grows the sequence.
    EXPECT_TRUE(sequences.movePatternClip(patterns, number, 0, a2, 768, 1536));
    // A2 now begins at bar 1536 / 384 = 4, counted from zero, and lasts two bars, so the sequence
    // needs six.
    EXPECT_EQ(sequences.findSequence(number)->bars, 6);
}

TEST_F(SequenceEngineTest, FillingALaneRepeatsThePattern)
{
    ASSERT_TRUE(sequences.setSequenceBars(patterns, number, 4));
    EXPECT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, a1));
    EXPECT_EQ(slotsOf(number), (Slots { slot(0, a1, 0), slot(0, a1, 384), slot(0, a1, 768), slot(0, a1, 1152) }));
    const auto revision = sequences.getRevision();
    EXPECT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, a1));
    EXPECT_EQ(sequences.getRevision(), revision);

    // A longer pattern in another group grows the sequence; the filled lane keeps its extent.
    const auto b3 = patterns.createPattern(1, "B3");
    ASSERT_TRUE(patterns.setPatternBars(b3, 3));
    ASSERT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, a1)); // unchanged
    EXPECT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, b3));
    // Three bars do not divide four, so the sequence grows to the next whole repeat: two times
    // three is six. Group 0 still ends at tick 1536.
    EXPECT_EQ(sequences.findSequence(number)->bars, 6);
    EXPECT_EQ(slotsOf(number), (Slots { slot(0, a1, 0), slot(0, a1, 384), slot(0, a1, 768), slot(0, a1, 1152),
                                        slot(1, b3, 0), slot(1, b3, 1152) }));

    // Filling again now stretches the filled lane of group 0 over the six bars.
    const auto b1Bar = patterns.createPattern(1, "B1 bar");
    // One bar divides six, so the bar count stays. B3's two placements give way to six repeats,
    // and A1 goes from four repeats to six in the same call.
    ASSERT_TRUE(patterns.setPatternBars(b1Bar, 1));
    EXPECT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, b1Bar));
    Slots expected;
    for (int bar = 0; bar < 6; ++bar)
        expected.push_back(slot(0, a1, bar * 384));
    for (int bar = 0; bar < 6; ++bar)
        expected.push_back(slot(1, b1Bar, bar * 384));
    EXPECT_EQ(slotsOf(number), expected);

    // Repeats never start past the start limit: a fill that would place one there is refused.
    const auto far = patterns.createPattern(2, "Far");
    // The limit applies to starts and not to ends, so a 64-bar pattern may begin on the last
    // permitted bar and reach far beyond it.
    ASSERT_TRUE(patterns.setPatternBars(far, 64));
    const auto lastBarStart = SequencerSequenceEngine::maximumSlotStartTick / 384 * 384;
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 2, far, lastBarStart));
    const auto beforeFarFill = *sequences.findSequence(number);
    // Covering the grown sequence with one-bar repeats would need 63 starts after the limit, so
    // the fill is refused as a whole.
    EXPECT_FALSE(sequences.setPatternLaneToFillSequence(patterns, number, a1));
    EXPECT_EQ(*sequences.findSequence(number), beforeFarFill);

    EXPECT_FALSE(sequences.setPatternLaneToFillSequence(patterns, number, 99));
    EXPECT_FALSE(sequences.setPatternLaneToFillSequence(patterns, 9, a1));
}

TEST_F(SequenceEngineTest, ThreeBarPatternGrowsSequenceAndRebuildsFilledLanes)
{
    ASSERT_TRUE(sequences.setSequenceBars(patterns, number, 4));
    const auto b1Bar = patterns.createPattern(1, "B one bar");
    ASSERT_TRUE(patterns.setPatternBars(b1Bar, 1));
    ASSERT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, b1Bar));
    const auto c = patterns.createPattern(2, "C");
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 2, c, 384)); // not from tick 0: no filled lane

    EXPECT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, a3));
    EXPECT_EQ(sequences.findSequence(number)->bars, 6);
    // The seven slots are 2 of A3, 4 of the one-bar pattern and 1 of C. The size is asserted first
    // because the checks below index directly.
    const auto& slots = slotsOf(number);
    ASSERT_EQ(slots.size(), 7u);
    EXPECT_EQ(slots[0], slot(0, a3, 0));
    EXPECT_EQ(slots[1], slot(0, a3, 1152));
    // These repeats cover the former four bars; the two bars added by the fill stay empty in this
    // lane.
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(slots[2 + static_cast<std::size_t>(index)], slot(1, b1Bar, index * 384));
    EXPECT_EQ(slots[6], slot(2, c, 384));
}

// One call adds a single revision step although it takes a placement out of two sequences.
TEST_F(SequenceEngineTest, RemovingReferencesReachesEverySequence)
{
    const auto second = sequences.createSequence("");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, a1));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, second, 0, a1));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, second, 1, b1));
    const auto revision = sequences.getRevision();
    EXPECT_TRUE(sequences.removeReferencesToPattern(a1));
    EXPECT_EQ(sequences.getRevision(), revision + 1);
    EXPECT_TRUE(slotsOf(number).empty());
    EXPECT_EQ(slotsOf(second), (Slots { slot(1, b1, 0) }));
}

// Deleting a pattern does not go through the sequence engine, so its placement stays behind with
// an id that no longer resolves. It then adds no length and blocks no bar.
TEST_F(SequenceEngineTest, MissingPatternsCountForNothing)
{
    const auto gone = patterns.createPattern(0, "Gone");
    ASSERT_TRUE(patterns.setPatternBars(gone, 8));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, gone));
    EXPECT_EQ(sequences.getSequenceLengthTicks(patterns, number), 8 * 384);
    ASSERT_TRUE(patterns.deletePattern(gone));
    // Assigning left the sequence at two bars, so once the eight-bar pattern is gone the length
    // falls from 3072 ticks to 768.
    EXPECT_EQ(sequences.getSequenceLengthTicks(patterns, number), 2 * 384);
    // Placing over it is allowed, since it plays nothing.
    EXPECT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, a1, 384));
}
} // namespace
