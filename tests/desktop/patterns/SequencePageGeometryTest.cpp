// The SEQUENCE page's arithmetic: the time axis and lanes, card insets, the bar a drop lands
// on, the pools and their scroll bars, the controls popup, the card's fonts and miniature, the
// trash icon and the playhead's x.
#include "desktop/patterns/SequencePageGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nolk::test
{
namespace
{
using namespace nolk::desktop;
using Box = juce::Rectangle<int>;

// Checks the SEQUENCE page's layout functions against pixel values worked out by hand, with no
// window or component involved. The numbers depend on each other: the time axis starts 38 px into
// the timeline and ends 10 px before its right edge, and lanes, cards, drops and the playhead are
// all measured from it. Changing one of those insets therefore moves expected values in several
// tests at once. Most tests walk a table of cases and stream the case's name or input, so a
// failure tells which row broke. The tests share no state and can run in any order.
TEST(SequencePageGeometryTest, TheAxisStartsAfterTheLaneLettersAndLeavesTenPixels)
{
    struct Case
    {
        Box timeline;
        int axisWidth;
    };
    // The insets take 38 + 10 = 48 px, so 548 leaves 500 and 49 leaves 1. At 48 and below the
    // width is held at 0, never negative.
    for (const auto& c : { Case { { 100, 20, 548, 300 }, 500 }, Case { { 0, 0, 49, 300 }, 1 },
                           Case { { 0, 0, 48, 300 }, 0 }, Case { { 0, 0, 10, 300 }, 0 } })
        EXPECT_EQ(sequenceAxisWidth(c.timeline), c.axisWidth) << c.timeline.toString();

    const Box t { 100, 20, 548, 300 };
    // The result includes the timeline's own x: 100 + 38 is tick 0, and tick 768 of 1536 adds half
    // of the 500 px axis, 388. Ticks outside the sequence stick to the nearer end.
    EXPECT_EQ(sequenceTickX(t, 0, 1536), 138);
    EXPECT_EQ(sequenceTickX(t, 768, 1536), 388);
    EXPECT_EQ(sequenceTickX(t, 1536, 1536), 638);
    EXPECT_EQ(sequenceTickX(t, 5000, 1536), 638) << "clamped to the sequence's end";
    EXPECT_EQ(sequenceTickX(t, -10, 1536), 138);
}

TEST(SequencePageGeometryTest, EightLanesShareTheHeightLessTheMarginsAndGaps)
{
    struct Case
    {
        int height;
        int laneHeight;
    };
    // ih = h - 12, lane height (ih - 14) / 8.
    for (const auto& c : { Case { 300, 34 }, Case { 226, 25 }, Case { 40, 1 }, Case { 12, 0 } })
    {
        // At height 300 the lane area is 288 px and a lane (288 - 14) / 8 = 34 px, rounded down;
        // the 14 px are seven gaps of 2. At height 12 nothing is left and the lane height stops at
        // 0.
        const Box t { 10, 50, 400, c.height };
        EXPECT_EQ(sequenceLaneBounds(t, 0).getHeight(), c.laneHeight) << c.height;
        EXPECT_EQ(sequenceLaneBounds(t, 0).getY(), 56) << c.height;
        // Lanes step by their height plus the 2 px gap, so lane 3 at height 300 starts at 56 + 108
        // = 164. The minimum matters at height 12, where the gaps alone would push the lane 6 px
        // below an empty area; it stays at 56.
        EXPECT_EQ(sequenceLaneBounds(t, 3).getY(), std::min(56 + 3 * (c.laneHeight + 2), 56 + std::max(0, c.height - 12)))
            << c.height;
        EXPECT_EQ(sequenceLaneBounds(t, 7).getX(), 48);
        EXPECT_EQ(sequenceLaneBounds(t, 7).getWidth(), 352);
    }
    // The last lane's bottom stays inside the lane area.
    const Box t { 0, 0, 400, 300 };
    EXPECT_LE(sequenceLaneBounds(t, 7).getBottom(), 294);
}

TEST(SequencePageGeometryTest, CardsAreInsetMoreAtTheSequenceEdgesAndLessWhenNarrow)
{
    // Axis 400 px over 4 bars of 384 ticks: 100 px a bar; lane 0 is 34 px high at y 6.
    const Box t { 0, 0, 448, 300 };
    struct Case
    {
        const char* name;
        std::int64_t start, length, sequenceLength;
        Box card;
    };
    // A wide card gives up 5 px at the sequence's first or last edge and 2 px at an inner edge.
    // With 16 bars a bar is only 25 px wide, and the insets drop to 2 and 1. The last of those
    // bars starts at 38 + 15 * 25 = 413. Vertically a card loses 1 px above and below its 34 px
    // lane.
    const Case cases[] {
        { "first bar, ends inside", 0, 384, 1536, { 38 + 5, 7, 100 - 5 - 2, 32 } },
        { "middle", 384, 384, 1536, { 138 + 2, 7, 100 - 2 - 2, 32 } },
        { "last bar, ends at the end", 1152, 384, 1536, { 338 + 2, 7, 100 - 2 - 5, 32 } },
        { "whole sequence", 0, 1536, 1536, { 38 + 5, 7, 400 - 10, 32 } },
        { "narrow in the first bar", 0, 384, 384 * 16, { 38 + 2, 7, 25 - 2 - 1, 32 } },
        { "narrow at the end", 384 * 15, 384, 384 * 16, { 413 + 1, 7, 25 - 1 - 2, 32 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sequenceSlotCardBounds(t, 0, c.start, c.length, 384, c.sequenceLength), c.card) << c.name;
    // Lane 7 is the last one, so group 9 is clamped to it instead of being placed below the
    // timeline.
    EXPECT_EQ(sequenceSlotCardBounds(t, 9, 0, 384, 384, 1536).getY(), sequenceLaneBounds(t, 7).getY() + 1)
        << "groups past H draw in lane H";
}

TEST(SequencePageGeometryTest, ADropLandsOnTheBarUnderThePointWhereThePatternStillFits)
{
    const Box t { 0, 0, 448, 300 }; // axis from 38, 400 px
    struct Case
    {
        const char* name;
        int x, sequenceBars, patternBars, bar;
    };
    // The bar under the point is limited to the sequence's bars less the pattern's bars, and never
    // below 0. For x 430 in 8 bars of 50 px, the point is 392 px along the axis, in bar 7, but a
    // 4-bar pattern must start at bar 4 at the latest. A pattern longer than the sequence goes to
    // bar 0.
    const Case cases[] {
        { "4-bar pattern at the end of a 4-bar sequence", 437, 4, 4, 0 },
        { "4-bar pattern near the end of an 8-bar sequence", 430, 8, 4, 4 },
        { "1 bar near bar 2", 38 + 110, 4, 1, 1 },
        { "left of the axis", 0, 4, 1, 0 },
        { "right of the axis", 900, 4, 1, 3 },
        { "pattern longer than the sequence", 300, 2, 4, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sequenceDropBar(t, c.x, c.sequenceBars, c.patternBars), c.bar) << c.name;
    EXPECT_EQ(sequenceDropBar({ 0, 0, 48, 300 }, 40, 4, 1), 0) << "no axis";

    // The lane's left edge belongs to it and the right edge does not: 38 is inside, while 438,
    // which is 38 + 400, is already outside.
    EXPECT_TRUE(sequencePointInLane(t, 0, { 38, 10 }));
    EXPECT_FALSE(sequencePointInLane(t, 0, { 37, 10 })) << "left of the axis";
    EXPECT_FALSE(sequencePointInLane(t, 0, { 438, 10 })) << "past the axis";
    EXPECT_FALSE(sequencePointInLane(t, 1, { 100, 10 })) << "another lane";
    EXPECT_TRUE(sequencePointInLane(t, 1, { 100, sequenceLaneBounds(t, 1).getCentreY() }));
}

TEST(SequencePageGeometryTest, PoolsFitFourColumnsAndScrollTheEightSideways)
{
    const Box right { 700, 20, 428, 300 };
    const auto layout = calculateSequencePoolsLayout(right, 0);
    // Four columns and three 8 px gaps share the 424 px viewport: (424 - 24) / 4 = 100.
    EXPECT_EQ(layout.columnWidth, 100);
    EXPECT_EQ(layout.viewport, (Box { 702, 64, 424, 240 }));
    EXPECT_EQ(layout.scrollbarArea, (Box { 702, 312, 424, 8 }));
    EXPECT_EQ(layout.optionsButton, (Box { 1086, 26, 38, 28 }));
    EXPECT_EQ(layout.selectorButton, (Box { 1020, 26, 58, 28 }));
    EXPECT_EQ(layout.titleArea, (Box { 704, 24, 308, 32 }));
    EXPECT_EQ(layout.columns[0], (Box { 702, 64, 100, 240 }));
    EXPECT_EQ(layout.columns[3].getRight(), layout.viewport.getRight()) << "four columns fill the viewport";
    // Eight columns with seven 8 px gaps are 856 px wide, so 432 px can be scrolled.
    EXPECT_EQ(layout.maximumScrollX, 8 * 100 + 56 - 424);

    struct Case
    {
        int wanted, clamped;
    };
    for (const auto& c : { Case { -40, 0 }, Case { 100, 100 }, Case { 10000, 432 } })
    {
        // The wanted scroll is clamped inside the layout, so callers may pass any offset and must
        // read scrollX back for the one in use. The columns already have it subtracted: at 432 the
        // second one starts at 810 - 432 = 378.
        const auto scrolled = calculateSequencePoolsLayout(right, c.wanted);
        EXPECT_EQ(scrolled.scrollX, c.clamped) << c.wanted;
        EXPECT_EQ(scrolled.columns[1].getX(), 702 + 108 - c.clamped) << c.wanted;
    }

    // The horizontal thumb only while the eight columns are wider than the viewport, and at
    // least 36 px wide.
    const auto thumb = sequencePoolsHorizontalThumb(layout);
    EXPECT_FALSE(thumb.isEmpty());
    // The track is the viewport's width less half a pixel at each side, 423 px, and the thumb
    // takes the visible share of the 856 px content, about 209 px.
    EXPECT_NEAR(thumb.getWidth(), 423.0f * 423.0f / 856.0f, 0.01f);
    auto fits = layout;
    // The thumb's visibility follows maximumScrollX, so zeroing that field in a copy is enough to
    // stand for columns that fit.
    fits.maximumScrollX = 0;
    EXPECT_TRUE(sequencePoolsHorizontalThumb(fits).isEmpty());
    const auto narrow = calculateSequencePoolsLayout({ 0, 0, 60, 300 }, 1000);
    ASSERT_GT(narrow.maximumScrollX, 0);
    EXPECT_GE(sequencePoolsHorizontalThumb(narrow).getWidth(), 36.0f);
    const auto end = sequencePoolsHorizontalThumb(calculateSequencePoolsLayout(right, 432));
    EXPECT_NEAR(end.getRight(), 702.5f + 423.0f, 0.01f) << "at the end of the track when scrolled to the end";
}

TEST(SequencePageGeometryTest, PoolCardsStackAt82PixelsAndTheColumnScrollsWithinItsContent)
{
    const Box column { 10, 100, 120, 200 }; // inner 184, header 24, card area 160 high
    // The 8 px padding and the 24 px header put the first card at 100 + 8 + 24 = 132. The card
    // area's right edge at 112 leaves room for the scroll thumb, which starts at 117.
    EXPECT_EQ(sequencePoolCardArea(column), (Box { 18, 132, 94, 160 }));
    EXPECT_EQ(sequencePoolCardBounds(column, 0, 0), (Box { 18, 132, 94, 74 }));
    // Cards are 74 px high with 8 px between them, hence 82 px from one to the next; the scroll
    // offset is subtracted, giving 266 here.
    EXPECT_EQ(sequencePoolCardBounds(column, 2, 30), (Box { 18, 132 - 30 + 164, 94, 74 }));
    struct Case
    {
        int count, content, maximum;
    };
    // The last card has no gap after it: five cards need 5 * 82 - 8 = 402 px, and 402 - 160 = 242
    // can be scrolled. Two cards need 156 px and still fit.
    for (const auto& c : { Case { 0, 0, 0 }, Case { 1, 74, 0 }, Case { 2, 156, 0 }, Case { 5, 402, 242 } })
    {
        EXPECT_EQ(sequencePoolContentHeight(c.count), c.content) << c.count;
        EXPECT_EQ(sequencePoolMaximumScroll(column, c.count), c.maximum) << c.count;
    }
    EXPECT_TRUE(sequencePoolScrollThumb(column, 2, 0).isEmpty()) << "fits";
    const auto top = sequencePoolScrollThumb(column, 5, 0);
    EXPECT_EQ(top.getY(), 132.0f);
    EXPECT_NEAR(top.getHeight(), 160.0f * 160.0f / 402.0f, 0.01f);
    EXPECT_EQ(top.getX(), 10.0f + 104.0f + 3.0f);
    const auto bottom = sequencePoolScrollThumb(column, 5, 242);
    EXPECT_NEAR(bottom.getBottom(), 292.0f, 0.01f);
    // Sixty cards are 4912 px high, so a proportional thumb would be about 5 px; the 18 px minimum
    // keeps it large enough to grab.
    EXPECT_GE(sequencePoolScrollThumb(column, 60, 0).getHeight(), 18.0f);
}

TEST(SequencePageGeometryTest, TheControlsPopupHangsUnderTheSelectorInsideThePage)
{
    struct Case
    {
        Box selector;
        int width, height;
        Box popup;
    };
    // The popup's right edge lines up with the selector's, and its top is 6 px below the selector:
    // 1000 + 58 - 150 = 908 and 26 + 28 + 6 = 60. It then keeps 4 px from the page's edges, so a
    // 1200 px page limits x to 1046. When the page is lower than the popup, the top margin wins
    // and y is 4.
    const Case cases[] {
        { { 1000, 26, 58, 28 }, 1280, 330, { 908, 60, 150, 104 } },
        { { 1200, 26, 58, 28 }, 1280, 330, { 1108, 60, 150, 104 } },
        { { 1200, 26, 58, 28 }, 1200, 330, { 1046, 60, 150, 104 } },
        { { 80, 26, 73, 28 }, 1280, 330, { 4, 60, 150, 104 } },
        { { 1000, 26, 58, 28 }, 1280, 100, { 908, 4, 150, 104 } },
        { { 1000, -40, 58, 30 }, 1280, 330, { 908, 4, 150, 104 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sequenceControlsPopupBounds(c.selector, c.width, c.height), c.popup) << c.selector.toString();
    const Box popup { 908, 60, 150, 104 };
    EXPECT_EQ(sequenceControlsStepperBounds(popup, 0), (Box { 916, 69, 134, 38 }));
    EXPECT_EQ(sequenceControlsStepperBounds(popup, 1), (Box { 916, 115, 134, 38 }));
}

TEST(SequencePageGeometryTest, CardFontsPreviewAndTrashFollowTheCardsSize)
{
    struct Case
    {
        int height;
        float title, subtitle;
        bool preview;
    };
    // Heights 47 and 48 sit on either side of the point where the miniature appears; the fonts do
    // not change there.
    for (const auto& c : { Case { 40, 9.5f, 8.5f, false }, Case { 47, 9.5f, 8.5f, false }, Case { 48, 9.5f, 8.5f, true },
                           Case { 74, 10.5f, 9.5f, true } })
    {
        const auto layout = sequenceCardLayout({ 0, 0, 160, c.height }, false);
        EXPECT_EQ(layout.titleFontHeight, c.title) << c.height;
        EXPECT_EQ(layout.subtitleFontHeight, c.subtitle) << c.height;
        EXPECT_EQ(layout.preview.has_value(), c.preview) << c.height;
        EXPECT_FALSE(layout.trash.has_value());
    }
    const auto pool = sequenceCardLayout({ 18, 132, 94, 74 }, false);
    EXPECT_EQ(*pool.preview, (Box { 26, 153, 78, 34 }));
    EXPECT_EQ(pool.subtitle, (Box { 26, 189, 78, 13 }));

    struct TrashCase
    {
        Box card;
        int side;
    };
    // The expected sides fit a third of the card's shorter side, held between 12 and 18 px: 45
    // gives 15, 74 would give 24 and stops at 18, and the 30 px wide card gives 10 and is raised
    // to 12.
    for (const auto& c : { TrashCase { { 0, 0, 200, 35 }, 12 }, TrashCase { { 0, 0, 30, 80 }, 12 },
                           TrashCase { { 0, 0, 200, 36 }, 12 }, TrashCase { { 0, 0, 200, 45 }, 15 },
                           TrashCase { { 0, 0, 200, 74 }, 18 } })
    {
        EXPECT_EQ(sequenceTrashIconSize(c.card), c.side) << c.card.toString();
        EXPECT_EQ(sequenceTrashIconBounds(c.card), (Box { c.card.getRight() - c.side - 5, c.card.getBottom() - c.side - 5,
                                                          c.side, c.side }));
    }
    const auto timeline = sequenceCardLayout({ 0, 0, 200, 45 }, true);
    ASSERT_TRUE(timeline.trash.has_value());
    // What is taken off is 8 px padding at each side, the 15 px icon and an 8 px gap, leaving 161
    // px.
    EXPECT_EQ(timeline.subtitle.getWidth(), 200 - 16 - 15 - 8) << "the subtitle stops before the trash icon";
}

// A lane too low for two lines puts the title and the length on one, before the trash icon, so
// the two are never drawn over each other.
TEST(SequencePageGeometryTest, ACardTooLowForTwoLinesHasOne)
{
    for (const int height : { 35, 40, 74 })
    {
        const auto layout = sequenceCardLayout({ 0, 0, 200, height }, true);
        EXPECT_FALSE(layout.oneLine) << height;
        EXPECT_LE(layout.title.getBottom(), layout.subtitle.getY()) << height;
    }
    // 34 is the highest card with one line, as 35 above already has two. Title and subtitle then
    // get the same rectangle, so drawing code has to look at oneLine before placing the texts.
    for (const int height : { 16, 24, 34 })
    {
        const auto layout = sequenceCardLayout({ 10, 20, 200, height }, true);
        EXPECT_TRUE(layout.oneLine) << height;
        EXPECT_EQ(layout.title, (Box { 18, 24, 200 - 16 - 12 - 8, height - 8 })) << height;
        EXPECT_EQ(layout.subtitle, layout.title);
        EXPECT_FALSE(layout.title.intersects(*layout.trash)) << height;
    }
}

TEST(SequencePageGeometryTest, EventBarsStayInsideTheCardAndAreAtLeastFourPixels)
{
    const Box preview { 26, 153, 78, 34 };
    // Two rows of 17 px: bars 8 px thick.
    const auto first = sequenceCardEventBounds(preview, 0, 2, 0, 96, 768);
    // The event is 96 / 768 of 78 px, 9.75 px, and is drawn 2 px shorter, rounded to 8. Its centre
    // is the middle of the 17 px row, 8.5 rounded to 9, less half the thickness.
    EXPECT_EQ(first, (Box { 26, 153 + 9 - 4, 8, 8 }));
    const auto second = sequenceCardEventBounds(preview, 1, 2, 384, 96, 768);
    EXPECT_EQ(second.getY(), 153 + 26 - 4);
    EXPECT_EQ(second.getX(), 26 + 39);

    const auto tooLong = sequenceCardEventBounds(preview, 0, 1, 0, 100000, 768);
    EXPECT_LE(tooLong.getRight(), preview.getRight()) << "an event longer than the pattern stops at the card's edge";
    EXPECT_EQ(tooLong.getWidth(), 76);
    const auto late = sequenceCardEventBounds(preview, 0, 1, 5000, 5000, 768);
    EXPECT_LE(late.getX(), preview.getRight());
    EXPECT_EQ(sequenceCardEventBounds(preview, 0, 1, 0, 0, 768).getWidth(), 4) << "a zero-length event";

    struct WidthCase
    {
        std::int64_t length;
        int width;
    };
    // 78 px over 780 ticks: d = length / 10.
    for (const auto& c : { WidthCase { 50, 4 }, WidthCase { 60, 5 }, WidthCase { 70, 5 }, WidthCase { 200, 18 } })
        EXPECT_EQ(sequenceCardEventBounds(preview, 0, 1, 0, c.length, 780).getWidth(), c.width) << c.length;

    struct ThicknessCase
    {
        int rows, thickness;
    };
    // Row height 34 / rows: round(0.48 r), 3 below 4, at most 9.
    for (const auto& c : { ThicknessCase { 1, 9 }, ThicknessCase { 2, 8 }, ThicknessCase { 4, 4 }, ThicknessCase { 5, 3 },
                           ThicknessCase { 16, 3 } })
        EXPECT_EQ(sequenceCardEventBounds(preview, 0, c.rows, 0, 96, 768).getHeight(), c.thickness) << c.rows;
}

TEST(SequencePageGeometryTest, ThePlayheadIsFoldedIntoTheSequenceAndShownOnlyOnTheAxis)
{
    const Box t { 300, 40, 448, 200 }; // axis 400 px
    struct Case
    {
        std::optional<double> tick;
        std::int64_t length;
        std::optional<double> x;
    };
    // The x is relative to the timeline, so its left edge at 300 does not appear. Tick 1920 wraps
    // to 384, a quarter of the axis: 38 + 100. Tick -384 wraps to 1152, giving 338; a plain
    // remainder would stay negative and land left of the axis. Length 0 has no position to wrap
    // into and gives none.
    const Case cases[] {
        { 0.0, 1536, 38.0 },
        { 768.0, 1536, 238.0 },
        { 1536.0 + 384.0, 1536, 138.0 },
        { -384.0, 1536, 338.0 },
        { std::nullopt, 1536, std::nullopt },
        { 100.0, 0, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sequencePlayheadX(t, c.tick, c.length), c.x) << (c.tick ? *c.tick : -1.0);
    EXPECT_FALSE(sequencePlayheadX({ 0, 0, 48, 200 }, 0.0, 1536).has_value()) << "no axis";
    EXPECT_FALSE(sequencePlayheadX({ 0, 0, 448, 12 }, 0.0, 1536).has_value()) << "too low";
    EXPECT_FALSE(sequencePlayheadX(t, std::nan(""), 1536).has_value());
}

} // namespace
} // namespace nolk::test
