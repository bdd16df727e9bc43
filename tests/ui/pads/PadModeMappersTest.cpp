// The pad mode vocabulary: the press rule and the four cell mappers, as tables.
#include "ui/pads/PadChordsMapper.h"
#include "ui/pads/PadInteraction.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadNotesMapper.h"
#include "ui/pads/PadSlicesMapper.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk::ui;

// Checks the look-up functions behind the pad modes against literal tables, with no page or
// session involved. The mappers take a cell index counted from the top left. Levels and notes flip
// the rows so that values rise from the bottom-left cell, 12, while chords and slices keep reading
// order. The last test covers the press rule, which turns a platform and its modifiers into either
// a copy drag or an audition.
TEST(PadLevelsMapperTest, VelocitiesRiseFromTheBottomLeftCellAndOutOfRangeCellsActAsTheLast)
{
    // Fifteen steps spread 1 to 127, so step r gives 1 + 8.4 * r rounded to the nearest integer: r
    // = 2 gives 17.8, hence 18.
    const std::vector<int> byRowFlip { 1, 9, 18, 26, 35, 43, 51, 60, 68, 77, 85, 93, 102, 110, 119, 127 };
    // XOR with 12 flips the two row bits and keeps the column, so r = 0 reads cell 12 and r = 15
    // reads cell 3.
    for (std::size_t r = 0; r < byRowFlip.size(); ++r)
        EXPECT_EQ(velocityForPadIndex(r ^ 12u), byRowFlip[r]) << "row flip " << r;

    const struct
    {
        std::size_t cell;
        int velocity;
        const char* label;
    } cases[] = {
        { 12, 1, "VEL 1" },    { 3, 127, "VEL 127" }, { 0, 102, "VEL 102" },
        { 15, 26, "VEL 26" },  { 16, 26, "VEL 26" },  { 1000, 26, "VEL 26" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(velocityForPadIndex(c.cell), c.velocity) << c.cell;
        EXPECT_EQ(velocityLabelForPadIndex(c.cell), c.label) << c.cell;
    }
}

TEST(PadNotesMapperTest, LabelsAndOffsetsCountFromTheBottomLeftCell)
{
    // The offset is the row-flipped index plus 12 for each octave above 4: cell 0 at octave 0
    // gives 12 - 48 = -36.
    const struct
    {
        std::size_t cell;
        int octave;
        const char* label;
        int offset;
    } cases[] = {
        { 12, 4, "C3", 0 },    { 3, 4, "D#4", 15 },  { 0, 0, "C0", -36 },  { 12, 3, "C2", -12 },
        { 12, 0, "C-1", -48 }, { 15, 6, "D#5", 27 }, { 16, 4, "D#3", 3 },  { 13, 4, "C#3", 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(noteLabelForPadIndex(c.cell, c.octave), c.label) << c.cell << " octave " << c.octave;
        EXPECT_EQ(semitoneOffsetForPadIndex(c.cell, c.octave), c.offset) << c.cell << " octave " << c.octave;
    }
    // Without an octave argument the offsets match octave 3: cell 12 gives 0 - 12 and cell 3 gives
    // 15 - 12.
    EXPECT_EQ(chromaticOffsetForPadIndex(12), -12);
    EXPECT_EQ(chromaticOffsetForPadIndex(3), 3);
    // Note -1 wraps to name 11, B, while -1 / 12 truncates to 0, so it shares the octave number of
    // notes 0 to 11; rounding down would give B-2.
    EXPECT_EQ(padNoteName(-1), "B-1") << "negative notes wrap the name and truncate the octave";
}

TEST(PadChordsMapperTest, CellsReadTheChordTableInReadingOrder)
{
    const struct
    {
        std::size_t cell;
        const char* name;
        const char* shortName;
        std::vector<int> intervals;
    } cases[] = {
        { 0, "Major", "MAJ", { 0, 4, 7 } },
        { 7, "Minor 9", "MIN9", { 0, 3, 7, 10, 14 } },
        { 8, "Major 9", "MAJ9", { 0, 4, 7, 11, 14 } },
        { 11, "Minor Add9", "MADD9", { 0, 3, 7, 14 } },
        { 14, "Power", "PWR", { 0, 7, 12 } },
        { 15, "Octave", "OCT", { 0, 12 } },
        { 16, "Octave", "OCT", { 0, 12 } },
    };
    for (const auto& c : cases)
    {
        const auto chord = chordForPadIndex(c.cell);
        EXPECT_EQ(chord.name, c.name) << c.cell;
        EXPECT_EQ(chord.shortName, c.shortName) << c.cell;
        EXPECT_EQ(chordLabelForPadIndex(c.cell), c.shortName) << c.cell;
        ASSERT_EQ(chord.intervalCount, c.intervals.size()) << c.cell;
        // Walks the whole array, not just the used part, so entries past intervalCount must be 0.
        for (std::size_t i = 0; i < chord.intervals.size(); ++i)
            EXPECT_EQ(chord.intervals[i], i < c.intervals.size() ? c.intervals[i] : 0) << c.cell << " entry " << i;
    }
}

TEST(PadSlicesMapperTest, PagesAreClampedAndNumberCellsInReadingOrder)
{
    // Pages count from 1 and are held to 1 to 4: cell 15 on page 9 reads as page 4, 3 * 16 + 16 =
    // 64.
    const struct
    {
        std::size_t cell;
        int page;
        int slice;
    } cases[] = {
        { 0, 0, 1 }, { 0, 1, 1 }, { 15, 1, 16 }, { 16, 1, 16 }, { 0, 2, 17 }, { 15, 9, 64 }, { 3, -4, 4 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(sliceNumberForPadIndex(c.cell, c.page), c.slice) << c.cell << " page " << c.page;
        EXPECT_EQ(sliceLabelForPadIndex(c.cell, c.page), juce::String(c.slice));
    }
}

TEST(ResolvePadInteractionTest, ExactlyOneOfCopyDragAndAuditionFollowsThePlatformsModifier)
{
    using P = PadInteractionPlatform;
    // On the desktop the physical shift decides, and the first row shows the other two flags being
    // ignored. On touch the virtual shift arms the copy drag and the physical one does not; the
    // compact row arms it through copyModifier.
    const struct
    {
        P platform;
        bool virtualShift, shift, copyModifier;
        bool armCopyDrag, audition;
    } cases[] = {
        { P::desktop, true, false, true, false, true },  { P::desktop, false, true, false, true, false },
        { P::touch, true, false, false, true, false },   { P::compactTouch, false, false, true, true, false },
        { P::touch, false, true, false, false, true },
    };
    for (const auto& c : cases)
    {
        const auto result = resolvePadInteraction({ c.platform, c.virtualShift, c.shift, c.copyModifier });
        EXPECT_TRUE(result.selectPad);
        EXPECT_EQ(result.armCopyDrag, c.armCopyDrag) << static_cast<int>(c.platform) << c.virtualShift << c.shift;
        EXPECT_EQ(result.audition, c.audition) << static_cast<int>(c.platform) << c.virtualShift << c.shift;
    }
}

} // namespace
