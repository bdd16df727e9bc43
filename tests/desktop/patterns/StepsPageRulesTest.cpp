// The STEPS page's rules without components: steps of a pattern without grid, what a new step
// writes in each pad mode, the move's undo names, the titles and the SIG and TIMING steppers.
#include "desktop/patterns/StepsPageLayout.h"
#include "desktop/patterns/StepsPageRules.h"

#include "sequencer/Pattern.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using sequencer::TimingDivision;

// Without a grid there are still steps to show events on; one bar is enough to test rounding and
// wrapping.
sequencer::PatternMetrics noGridMetrics(int bars = 1)
{
    return sequencer::patternMetrics(bars, 4, 4, TimingDivision::NoGrid);
}

// A tick belongs to the step whose start is nearest, so a step reaches from 12 ticks before its
// start to 11 after it. The pattern is a circle: what rounds past the last step lands on step 0.
TEST(StepsPageRulesTest, NoGridStepsRoundToTheNearestStepAndWrap)
{
    const auto metrics = noGridMetrics(); // 384 ticks, 24-tick steps, 16 steps
    // Halves round up: 36 / 24 = 1.5 gives step 2, and 372 / 24 = 15.5 gives 16, which wraps to 0.
    // Ticks outside the pattern wrap too: -1 is 383, hence step 0, and 432 is 48, hence step 2.
    const std::pair<std::int64_t, int> cases[] { { 35, 1 }, { 36, 2 }, { 380, 0 }, { 0, 0 }, { 11, 0 }, { 12, 1 },
                                                 { 371, 15 }, { 372, 0 }, { -1, 0 }, { 384 + 48, 2 } };
    for (const auto& [tick, step] : cases)
        EXPECT_EQ(desktop::noGridStepForTick(tick, metrics), step) << tick;
    // Default metrics have no step to find, which is reported as -1.
    EXPECT_EQ(desktop::noGridStepForTick(10, {}), -1);

    // Two events on step 2: the one nearer the step's start (48) shows; on a tie the earlier.
    sequencer::PadPhrase phrase;
    // Id, start, length. Starts 38, 44 and 52 all round to step 2 at distances 10, 4 and 4, so the
    // tie goes to 44.
    phrase.events = { { 1, 38, 6 }, { 2, 44, 6 }, { 3, 52, 6 }, { 4, 380, 6 } };
    EXPECT_EQ(desktop::noGridEventForStep(phrase, 2, metrics)->eventId, 2u);
    phrase.events = { { 1, 44, 6 }, { 2, 52, 6 } };
    EXPECT_EQ(desktop::noGridEventForStep(phrase, 2, metrics)->eventId, 1u);
    phrase.events = { { 4, 380, 6 } };
    EXPECT_EQ(desktop::noGridEventForStep(phrase, 0, metrics)->eventId, 4u) << "the circular distance to 0 is 4";
    // Tick 380 is past 372, so it shows on step 0 and must not show on step 15 as well.
    EXPECT_EQ(desktop::noGridEventForStep(phrase, 15, metrics), nullptr);
}

// One click can write several events: the mode turns the base values into a list, one record for
// each chord note and a single record otherwise.
TEST(StepsPageRulesTest, NewStepsFollowThePadGridMode)
{
    using Mode = desktop::StepPadGridChoice::Mode;
    const auto base = desktop::defaultStepValues(24);
    EXPECT_EQ(base.velocity, 100);
    EXPECT_EQ(base.key, 60);
    EXPECT_EQ(base.lengthTicks, 24);

    struct Case
    {
        const char* name;
        desktop::StepPadGridChoice choice;
        // Expected keys in the order the records come; the count is checked with them.
        std::vector<int> keys;
        int velocity, slice;
    };
    const auto choice = [](Mode mode, auto change) {
        desktop::StepPadGridChoice c;
        c.mode = mode;
        change(c);
        return c;
    };
    // Each mode uses only its own settings: pads ignores the offset of 5. Notes adds the offset to
    // key 60, so 60 - 13 = 47, and 60 + 90 is clamped to 127. Chords adds each interval and 12 for
    // an octave: 60 + 3 - 12 = 51. An empty chord still writes the base note, and slice 70 is
    // capped at 64.
    const Case cases[] {
        { "pads", choice(Mode::pads, [](auto& c) { c.noteSemitoneOffset = 5; }), { 60 }, 100, 0 },
        { "notes without a cell", choice(Mode::notes, [](auto&) {}), { 60 }, 100, 0 },
        { "notes", choice(Mode::notes, [](auto& c) { c.noteSemitoneOffset = -13; }), { 47 }, 100, 0 },
        { "notes clamped", choice(Mode::notes, [](auto& c) { c.noteSemitoneOffset = 90; }), { 127 }, 100, 0 },
        { "chords MAJ at offset 0", choice(Mode::chords, [](auto& c) { c.chordIntervals = std::vector { 0, 4, 7 }; }),
          { 60, 64, 67 }, 100, 0 },
        { "chords an octave down",
          choice(Mode::chords, [](auto& c) { c.chordIntervals = std::vector { 0, 3, 7 }; c.chordsOctaveOffset = -1; }),
          { 48, 51, 55 }, 100, 0 },
        { "chord without intervals", choice(Mode::chords, [](auto& c) { c.chordIntervals = std::vector<int> {}; }),
          { 60 }, 100, 0 },
        { "levels", choice(Mode::levels, [](auto& c) { c.levelVelocity = 42; }), { 60 }, 42, 0 },
        { "slices", choice(Mode::slices, [](auto& c) { c.lastSlice = 70; }), { 60 }, 100, 64 },
    };
    for (const auto& c : cases)
    {
        const auto records = desktop::defaultStepEventsFor(base, c.choice);
        std::vector<int> keys;
        for (const auto& record : records)
        {
            keys.push_back(record.key);
            EXPECT_EQ(record.velocity, c.velocity) << c.name;
            EXPECT_EQ(record.sliceNumber, c.slice) << c.name;
            EXPECT_EQ(record.lengthTicks, 24) << c.name;
        }
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(StepsPageRulesTest, TextsByTheTable)
{
    // Arguments are the two steps within a page, the pad and the page, all from 0. Page 3 adds 3 *
    // 16, so step 0 reads 49. Pad 18 is 1 * 16 + 2, hence group B, pad 03.
    EXPECT_EQ(desktop::stepMoveUndoName(0, 3, 0, 0), "Move step 01 to 04 for GROUP A PAD 01");
    EXPECT_EQ(desktop::stepMoveUndoName(4, 8, 18, 0), "Move step 05 to 09 for GROUP B PAD 03");
    EXPECT_EQ(desktop::stepMoveUndoName(0, 15, 127, 3), "Move step 49 to 64 for GROUP H PAD 16");
    // 500 = 31 * 16 + 4: a group this high is written as a number instead of a letter.
    EXPECT_EQ(desktop::stepMovePadLabel(500), "GROUP 32 PAD 05");

    sequencer::Pattern pattern;
    // A default name whose number matches its slot is padded to two digits, in either case of
    // letters. "PATTERN 1" in slot 1 does not match and stays as it is; other names are trimmed
    // and put in capitals, and an empty one takes the slot's number.
    const std::tuple<const char*, int, const char*> titles[] {
        { "PATTERN 1", 0, "PATTERN 01" }, { "kick loop", 0, "KICK LOOP" }, { "pattern 2", 1, "PATTERN 02" },
        { "  Verse ", 4, "VERSE" },       { "", 2, "PATTERN 03" },         { "PATTERN 1", 1, "PATTERN 1" },
    };
    for (const auto& [name, slot, title] : titles)
    {
        pattern.name = name;
        EXPECT_EQ(desktop::patternTitleText(&pattern, slot), title) << name;
    }
    EXPECT_EQ(desktop::patternTitleText(nullptr, 0), "PATTERN --");
    EXPECT_EQ(desktop::patternSlotText(1), "02");
}

// The signature steps round a ring of five, while the timing is clamped at NoGrid and
// ThirtySecond, however large the step.
TEST(StepsPageRulesTest, SignatureCyclesAndTimingStopsAtTheEnds)
{
    std::pair<int, int> signature { 4, 4 };
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 5; ++i)
    {
        signature = desktop::steppedSignature(signature.first, signature.second, 1);
        seen.push_back(signature);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>> { { 3, 4 }, { 7, 8 }, { 5, 4 }, { 6, 8 }, { 4, 4 } }));
    EXPECT_EQ(desktop::steppedSignature(4, 4, -1), (std::pair<int, int> { 6, 8 }));
    EXPECT_EQ(desktop::steppedSignature(9, 8, 1), (std::pair<int, int> { 3, 4 })) << "an unknown one counts as 4/4";

    const std::tuple<std::optional<TimingDivision>, int, TimingDivision> timings[] {
        { TimingDivision::EighthTriplet, 1, TimingDivision::ThirtySecond },
        { TimingDivision::NoGrid, -1, TimingDivision::NoGrid },
        { TimingDivision::ThirtySecond, 1, TimingDivision::ThirtySecond },
        { std::nullopt, -1, TimingDivision::Eighth },
        { TimingDivision::Quarter, -1, TimingDivision::NoGrid },
        { TimingDivision::Sixteenth, -10, TimingDivision::NoGrid },
    };
    for (const auto& [current, delta, expected] : timings)
        EXPECT_EQ(desktop::steppedTiming(current, delta), expected);
}

TEST(StepsPageRulesTest, StepGridGapsAndMinimumCellSizes)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int columnGap, groupGap, rowGap, cellWidth, cellHeight;
    };
    // Sixteen columns in groups of four have 12 column gaps and 3 group gaps, and eight rows have
    // 7 row gaps; 18 px of the height go to what is above the cells. For 539 x 240 a cell is 467 /
    // 16 = 29 wide and 194 / 8 = 24 high. The last area has too little room, so cells keep their
    // 10 x 8 minimum and overflow it.
    const Case cases[] {
        { { 0, 0, 539, 240 }, 3, 12, 4, (539 - 36 - 36) / 16, (222 - 28) / 8 },
        { { 0, 0, 540, 300 }, 4, 13, 5, (540 - 48 - 39) / 16, (282 - 35) / 8 },
        { { 0, 0, 100, 50 }, 3, 12, 4, 10, 8 },
    };
    for (const auto& c : cases)
    {
        const auto layout = desktop::calculateStepGridLayout(c.area);
        EXPECT_EQ(layout.columnGap, c.columnGap) << c.area.toString();
        EXPECT_EQ(layout.groupGap, c.groupGap) << c.area.toString();
        EXPECT_EQ(layout.rowGap, c.rowGap) << c.area.toString();
        EXPECT_EQ(layout.cells[0].getWidth(), c.cellWidth) << c.area.toString();
        EXPECT_EQ(layout.cells[0].getHeight(), c.cellHeight) << c.area.toString();
        // Column 4 starts a group gap after column 3; column 1 a column gap after column 0.
        EXPECT_EQ(layout.cells[4].getX() - layout.cells[3].getRight(), c.groupGap);
        EXPECT_EQ(layout.cells[1].getX() - layout.cells[0].getRight(), c.columnGap);
        EXPECT_EQ(layout.cells[16].getY() - layout.cells[0].getBottom(), c.rowGap);
        EXPECT_EQ(layout.stepHeaderAreas[5].getX(), layout.cells[5].getX());
        EXPECT_EQ(layout.groupSeparatorAreas[0].getX(), layout.cells[3].getRight() + 6);
    }
}

TEST(StepsPageRulesTest, DetailsColumnLayout)
{
    // The content is inset 2 px at each side, so it runs from 902 to 1238.
    const auto layout = desktop::calculatePatternDetailsLayout({ 900, 12, 340, 306 });
    // Controls 178 high, an 18 px gap, the rest is the preview.
    EXPECT_EQ(layout.previewArea, juce::Rectangle<int>(900, 12 + 178 + 18, 340, 306 - 196));
    EXPECT_EQ(layout.optionsButton, juce::Rectangle<int>(900 + 2 + 336 - 38, 18, 38, 28));
    EXPECT_EQ(layout.titleArea, juce::Rectangle<int>(902, 16, 336 - 38 - 8, 32));
    // Slots 1 and 3 stay empty: steppers 0 and 2 share the first row in halves, and 4 to 7 share a
    // lower row in quarters, the last ending at 1238.
    EXPECT_TRUE(layout.steppers[1].isEmpty());
    EXPECT_TRUE(layout.steppers[3].isEmpty());
    EXPECT_EQ(layout.steppers[0].getWidth(), (336 - 8) / 2);
    EXPECT_EQ(layout.steppers[2].getX(), 902 + 164 + 8);
    EXPECT_EQ(layout.steppers[4].getWidth(), (336 - 24) / 4);
    EXPECT_EQ(layout.steppers[7].getRight(), 902 + 4 * 78 + 3 * 8);
    EXPECT_GT(layout.steppers[4].getY(), layout.steppers[0].getBottom());
}

} // namespace
} // namespace nolk::test
