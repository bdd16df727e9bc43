/*
 * Checks how sequences are written to JSON and read back, and how loading treats damaged or
 * unusual input. Sequences refer to patterns by id, so loading takes the pattern engine as well
 * and checks the placements against it; the fixture supplies three known patterns for this. Most
 * round trips go through one helper that saves to text, loads into a new engine and compares.
 * Loading repairs or drops single entries but refuses a document that is not an object, and it
 * must accept overlapping and off-grid placements because editing can produce them.
 */
#include "SequencerTestHelpers.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace nolk::sequencer;
using nolk::sequencer::test::keysOf;
using nolk::sequencer::test::parseJson;
using nolk::sequencer::test::toJsonText;

using nolk::sequencer::test::slot;

namespace
{
using Slots = std::vector<SequencePatternSlot>;

// Pattern 1 is group 0 with 1 bar, pattern 2 group 0 with 2 bars, pattern 3 group 1 with 2 bars.
class SequenceEngineJsonTest : public ::testing::Test
{
protected:
    // The tests write the pattern ids 1 to 3 as literals, so they are asserted here; a failed
    // ASSERT in SetUp keeps the test body from running. Pattern 1 is 384 ticks long, the other two
    // 768.
    void SetUp() override
    {
        ASSERT_EQ(patterns.createPattern(0, "A1"), 1u);
        ASSERT_TRUE(patterns.setPatternBars(1, 1));
        ASSERT_EQ(patterns.createPattern(0, "A2"), 2u);
        ASSERT_EQ(patterns.createPattern(1, "B2"), 3u);
    }

    // Saves, loads into a new engine, and checks the loaded sequences against the saved ones:
    // same numbers, names, tempi, signatures, placements and length in ticks.
    SequencerSequenceEngine expectReloadKeepsEverything(const SequencerSequenceEngine& original)
    {
        // The helper returns a value, so it can use EXPECT but not ASSERT, which needs a void
        // function.
        SequencerSequenceEngine loaded;
        // The trip goes through text and not straight from one var to the other, so number types
        // and decimals pass through real JSON. The patterns must be in their final state before
        // the helper is called, since placements are checked against them.
        EXPECT_TRUE(loaded.loadFromVar(parseJson(toJsonText(original.saveToVar()).toRawUTF8()), patterns));
        EXPECT_EQ(loaded.getSequenceCount(), original.getSequenceCount());
        for (int index = 0; index < original.getSequenceCount(); ++index)
        {
            const auto number = original.getSequenceNumberAt(index);
            EXPECT_EQ(loaded.getSequenceNumberAt(index), number);
            const auto* before = original.findSequence(number);
            const auto* after = loaded.findSequence(number);
            // Avoids reading through a null pointer; a sequence that did not load already shows up
            // in the comparison of numbers above.
            if (after == nullptr)
                continue;

            EXPECT_EQ(after->name, before->name);
            // The tempo is a double that passes through decimal text, so a small tolerance
            // applies. The other fields must match exactly.
            EXPECT_NEAR(after->tempoBpm, before->tempoBpm, 0.001);
            EXPECT_EQ(after->signatureNumerator, before->signatureNumerator);
            EXPECT_EQ(after->signatureDenominator, before->signatureDenominator);
            EXPECT_EQ(after->patternSlots, before->patternSlots);
            // Both lengths are computed from the same patterns, so a difference can only come from
            // the sequences.
            EXPECT_EQ(loaded.getSequenceLengthTicks(patterns, number), original.getSequenceLengthTicks(patterns, number));
        }
        return loaded;
    }

    // Shared by saving and loading tests; a test that edits it must restore what later steps rely
    // on.
    SequencerPatternEngine patterns;
};

TEST_F(SequenceEngineJsonTest, WritesKeysInOrder)
{
    SequencerSequenceEngine sequences;
    ASSERT_EQ(sequences.createSequence("Verse"), 1);
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, 1));
    const auto saved = sequences.saveToVar();

    // Key order is part of the check, as the vectors are compared element by element.
    EXPECT_EQ(keysOf(saved), (std::vector<std::string> { "sequences" }));
    const auto& sequence = saved["sequences"][0];
    EXPECT_EQ(keysOf(sequence), (std::vector<std::string> { "sequenceNumber", "name", "bars", "tempoBpm", "signatureNumerator",
                                                           "signatureDenominator", "patternSlots" }));
    // The number types matter to the loader: it skips a sequence number written as 4.0 and drops a
    // group written as 0.0, while a pattern id of 3.0 or a start of 384.0 is accepted. That
    // matches the int and double fields checked here.
    EXPECT_TRUE(sequence["sequenceNumber"].isInt());
    EXPECT_TRUE(sequence["tempoBpm"].isDouble());
    const auto& slotObject = sequence["patternSlots"][0];
    EXPECT_EQ(keysOf(slotObject), (std::vector<std::string> { "groupIndex", "patternId", "startTick" }));
    EXPECT_TRUE(slotObject["groupIndex"].isInt());
    EXPECT_TRUE(slotObject["patternId"].isDouble());
    EXPECT_TRUE(slotObject["startTick"].isDouble());
}

TEST_F(SequenceEngineJsonTest, SaveAndLoadKeepEverySequence)
{
    SequencerSequenceEngine sequences;
    ASSERT_EQ(sequences.createSequence(""), 1);
    ASSERT_EQ(sequences.createSequence("Chorus"), 2);
    ASSERT_EQ(sequences.createSequence(""), 3);
    // Unlike pattern ids, a sequence number becomes free again. The new sequence takes number 1
    // but goes to the end, so the list reads 2, 3, 1 and the reload has to keep the order as well
    // as the numbers.
    ASSERT_TRUE(sequences.deleteSequence(1));
    ASSERT_EQ(sequences.createSequence("Intro"), 1); // listed last
    ASSERT_TRUE(sequences.setSequenceTempo(2, 133.333));
    ASSERT_TRUE(sequences.setSequenceSignature(3, 6, 8));
    ASSERT_TRUE(sequences.setSequenceBars(patterns, 3, 8));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 2, 0, 1));
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, 2, 0, 2, 768));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 2, 1, 3));
    ASSERT_TRUE(sequences.setPatternLaneToFillSequence(patterns, 3, 1));

    auto loaded = expectReloadKeepsEverything(sequences);
    // Loading counts as one change, however many sequences it brings in.
    EXPECT_EQ(loaded.getRevision(), 1u);
    // Comparing the full text also covers the bars, which the helper does not compare by
    // themselves.
    EXPECT_EQ(toJsonText(loaded.saveToVar()), toJsonText(sequences.saveToVar()));
}

TEST_F(SequenceEngineJsonTest, RefusedValueLeavesTheEngineUnchanged)
{
    SequencerSequenceEngine sequences;
    ASSERT_EQ(sequences.createSequence("Keep"), 1);
    const auto revision = sequences.getRevision();
    // An array, a string, an empty var and a number: none of them is an object, so the load is
    // refused before anything is replaced.
    for (const auto& refused : { parseJson("[1, 2]"), juce::var("text"), juce::var(), juce::var(3) })
    {
        EXPECT_FALSE(sequences.loadFromVar(refused, patterns));
        EXPECT_EQ(sequences.getSequenceCount(), 1);
        EXPECT_EQ(sequences.getRevision(), revision);
    }

    // An object without the array is valid and means no sequences. Loading replaces and does not
    // merge, so the existing sequence goes, and that counts as one change.
    EXPECT_TRUE(sequences.loadFromVar(parseJson("{}"), patterns));
    EXPECT_EQ(sequences.getSequenceCount(), 0);
    EXPECT_EQ(sequences.getRevision(), revision + 1);
}

TEST_F(SequenceEngineJsonTest, LoadsDocumentVariations)
{
    struct Case
    {
        const char* name;
        const char* sequences; // the "sequences" array
        std::function<void(const SequencerSequenceEngine&)> check;
    };
    // Lists the numbers in stored order, so a check covers both which entries survived and how
    // they are ordered.
    const auto numbers = [](const SequencerSequenceEngine& s) {
        std::vector<int> result;
        for (int index = 0; index < s.getSequenceCount(); ++index)
            result.push_back(s.getSequenceNumberAt(index));
        return result;
    };
    // A bad entry costs that entry and not the document, so each row expects the load itself to
    // succeed. Placements are judged one by one as well: pattern 1 is in group 0, so placing it in
    // group 1 is dropped while its valid neighbours stay.
    const Case cases[] = {
        { "numbers outside 1..99 or not integers are skipped",
          R"([{"sequenceNumber": 0}, {"sequenceNumber": 100}, {"sequenceNumber": "3"}, {"sequenceNumber": 4.0},
              {"sequenceNumber": -1}, {}, 7, null, {"sequenceNumber": 99}, {"sequenceNumber": 5}])",
          [&](const auto& s) { EXPECT_EQ(numbers(s), (std::vector<int> { 99, 5 })); } },
        { "invalid tempo or signature skips the entry",
          R"([{"sequenceNumber": 1, "tempoBpm": 10}, {"sequenceNumber": 2, "signatureNumerator": 4, "signatureDenominator": 8},
              {"sequenceNumber": 3, "tempoBpm": 300.5}, {"sequenceNumber": 4, "tempoBpm": 90},
              {"sequenceNumber": 6, "tempoBpm": "fast"}])",
          [&](const auto& s) {
              // Tempi of 10 and 300.5 are out of range and 4/8 is no accepted signature, so
              // entries 1, 2 and 3 go. A tempo that is not a number is treated as missing, so
              // entry 6 stays with the default of 120.
              EXPECT_EQ(numbers(s), (std::vector<int> { 4, 6 }));
              EXPECT_EQ(s.findSequence(4)->tempoBpm, 90.0);
              EXPECT_EQ(s.findSequence(6)->tempoBpm, 120.0);
          } },
        { "the first of two equal numbers wins",
          R"([{"sequenceNumber": 2, "name": "first"}, {"sequenceNumber": 2, "name": "second"}])",
          [&](const auto& s) {
              EXPECT_EQ(numbers(s), (std::vector<int> { 2 }));
              // The later entry is dropped whole; its name does not overwrite the first.
              EXPECT_EQ(s.findSequence(2)->name, "first");
          } },
        { "bars are limited to 1..64",
          R"([{"sequenceNumber": 1, "bars": 0}, {"sequenceNumber": 2, "bars": 100}, {"sequenceNumber": 3},
              {"sequenceNumber": 4, "bars": 3.0}, {"sequenceNumber": 5, "bars": -7}])",
          [](const auto& s) {
              // Integers are clamped, so 0 and -7 become 1 and 100 becomes 64. A missing value and
              // the non-integer 3.0 both fall back to the default of 2.
              EXPECT_EQ(s.findSequence(1)->bars, 1);
              EXPECT_EQ(s.findSequence(2)->bars, 64);
              EXPECT_EQ(s.findSequence(3)->bars, 2);
              EXPECT_EQ(s.findSequence(4)->bars, 2);
              EXPECT_EQ(s.findSequence(5)->bars, 1);
          } },
        { "an empty or missing name stays empty",
          R"([{"sequenceNumber": 1, "name": ""}, {"sequenceNumber": 2}])",
          [](const auto& s) {
              EXPECT_EQ(s.findSequence(1)->name, "");
              EXPECT_EQ(s.findSequence(2)->name, "");
          } },
        { "a kept 2-bar placement raises bars 1 to 2",
          R"([{"sequenceNumber": 1, "bars": 1, "patternSlots": [{"groupIndex": 0, "patternId": 2, "startTick": 0}]}])",
          [](const auto& s) { EXPECT_EQ(s.findSequence(1)->bars, 2); } },
        { "placements of missing patterns, wrong groups or bad numbers are dropped",
          R"([{"sequenceNumber": 1, "bars": 4, "patternSlots": [
              {"groupIndex": 0, "patternId": 9, "startTick": 0},
              {"groupIndex": 1, "patternId": 1, "startTick": 0},
              {"groupIndex": 8, "patternId": 1, "startTick": 0},
              {"groupIndex": 0.0, "patternId": 1, "startTick": 0},
              {"patternId": 1, "startTick": 0},
              {"groupIndex": 0, "patternId": -1, "startTick": 0},
              {"groupIndex": 0, "patternId": 1, "startTick": -384},
              {"groupIndex": 0, "patternId": 1, "startTick": 1e300},
              {"groupIndex": 0, "patternId": 1e300, "startTick": 0},
              {"groupIndex": 0, "patternId": 1, "startTick": 16777600},
              "slot", null,
              {"groupIndex": 1, "patternId": 3.0, "startTick": 384.0},
              {"groupIndex": 0, "patternId": 1}]}])",
          // The last one: a missing start reads as 0.
          [](const auto& s) { EXPECT_EQ(s.findSequence(1)->patternSlots, (Slots { slot(0, 1, 0), slot(1, 3, 384) })); } },
        { "placements off the bar grid or overlapping load as written, sorted",
          R"([{"sequenceNumber": 1, "patternSlots": [
              {"groupIndex": 0, "patternId": 2, "startTick": 384},
              {"groupIndex": 0, "patternId": 1, "startTick": 96},
              {"groupIndex": 0, "patternId": 2, "startTick": 0}]}])",
          [](const auto& s) {
              // Written as 384, 96, 0 and stored by start tick. The bars are raised from the
              // default 2 to fit: the last placement ends at 384 + 768 = 1152, which is three bars
              // of 384.
              EXPECT_EQ(s.findSequence(1)->patternSlots, (Slots { slot(0, 2, 0), slot(0, 1, 96), slot(0, 2, 384) }));
              EXPECT_EQ(s.findSequence(1)->bars, 3);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SequencerSequenceEngine sequences;
        // The temporary string lives until the end of this statement, long enough for the parser
        // to read from its pointer.
        const auto document = parseJson((std::string(R"({"sequences": )") + c.sequences + "}").c_str());
        ASSERT_TRUE(sequences.loadFromVar(document, patterns));
        c.check(sequences);
    }
}

// States the editing operations reach without checking the bar grid or overlaps must come
// back unchanged from a save and load, as undo, reopening and rendering all go through one.
TEST_F(SequenceEngineJsonTest, EditedStatesLoadBackUnchanged)
{
    // A filled 4-bar lane whose pattern then grows to 2 bars: the placements now overlap.
    {
        // Four bars are 1536 ticks, so the 384-tick pattern fills the lane with four placements.
        SequencerSequenceEngine sequences;
        ASSERT_EQ(sequences.createSequence(""), 1);
        ASSERT_TRUE(sequences.setSequenceBars(patterns, 1, 4));
        ASSERT_TRUE(sequences.setPatternLaneToFillSequence(patterns, 1, 1));
        ASSERT_EQ(sequences.findSequence(1)->patternSlots, (Slots { slot(0, 1, 0), slot(0, 1, 384), slot(0, 1, 768), slot(0, 1, 1152) }));
        // Each placement now lasts 768 ticks and covers the start of the next. The growth has to
        // come before the reload, which checks against the patterns as they are then.
        ASSERT_TRUE(patterns.setPatternBars(1, 2));

        const auto loaded = expectReloadKeepsEverything(sequences);
        EXPECT_EQ(loaded.findSequence(1)->patternSlots.size(), 4u);
        // Restored because the blocks below count on pattern 1 being one bar long.
        ASSERT_TRUE(patterns.setPatternBars(1, 1));
    }

    // A placement at 384 after a change to 7/8 lies off the new bar grid.
    {
        SequencerSequenceEngine sequences;
        ASSERT_EQ(sequences.createSequence(""), 1);
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, 1));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, 1, 0, 1, 384));
        // A 7/8 bar is 336 ticks, so bar lines fall at 0, 336 and 672, and the placement at 384
        // stays between two of them.
        ASSERT_TRUE(sequences.setSequenceSignature(1, 7, 8));

        const auto loaded = expectReloadKeepsEverything(sequences);
        EXPECT_EQ(loaded.findSequence(1)->patternSlots, (Slots { slot(0, 1, 0), slot(0, 1, 384) }));
    }

    // Assigning a longer pattern at tick 0 runs it over the next placement of the lane.
    {
        SequencerSequenceEngine sequences;
        ASSERT_EQ(sequences.createSequence(""), 1);
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, 1));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, 1, 0, 1, 384));
        // Replaces the placement at tick 0 and leaves the one at 384 in place. Pattern 2 runs to
        // 768, so the two overlap for 384 ticks.
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, 2));

        const auto loaded = expectReloadKeepsEverything(sequences);
        EXPECT_EQ(loaded.findSequence(1)->patternSlots, (Slots { slot(0, 2, 0), slot(0, 1, 384) }));
    }

    // Doubling a 2-bar sequence that holds a 4-bar pattern repeats it over itself.
    {
        // Created within this block, so its id is taken from the call and not written as a
        // literal.
        const auto longPattern = patterns.createPattern(0, "Long");
        ASSERT_TRUE(patterns.setPatternBars(longPattern, 4));
        SequencerSequenceEngine sequences;
        ASSERT_EQ(sequences.createSequence(""), 1);
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, longPattern));
        ASSERT_TRUE(sequences.doubleSequence(1));
        // The repeat starts at 768, the old length of the sequence, while the first placement runs
        // on to 1536. The shift follows the sequence and not the pattern.
        ASSERT_EQ(sequences.findSequence(1)->patternSlots, (Slots { slot(0, longPattern, 0), slot(0, longPattern, 768) }));

        const auto loaded = expectReloadKeepsEverything(sequences);
        EXPECT_EQ(loaded.findSequence(1)->patternSlots.size(), 2u);
    }
}

TEST_F(SequenceEngineJsonTest, NinetyNineSequencesRoundTrip)
{
    SequencerSequenceEngine sequences;
    // Fills the whole range of valid numbers, 1 to 99; creating a sequence returns 0 when it
    // fails.
    for (int index = 0; index < 99; ++index)
    {
        const auto number = sequences.createSequence("");
        ASSERT_NE(number, 0);
        // Bars run from 1 to 64 and start over, so index 64 asks for 1 bar again and the last one,
        // index 98, for 35.
        ASSERT_TRUE(sequences.setSequenceBars(patterns, number, 1 + index % 64));
        // Tempi climb from 20 to 20 + 98 x 2.75 = 289.5, with fractions on the way that have to
        // survive the text form.
        ASSERT_TRUE(sequences.setSequenceTempo(number, 20.0 + index * 2.75));
        ASSERT_TRUE(sequences.setPatternLaneToFillSequence(patterns, number, 1));
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, 3));
    }
    // The returned engine is not needed; the comparisons happen inside the helper.
    expectReloadKeepsEverything(sequences);
}
} // namespace
