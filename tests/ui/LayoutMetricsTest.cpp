// The three layout calculators against the worked examples and the edges
// where their rules switch.
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Box = juce::Rectangle<int>;
using namespace nolk::ui;

TEST(DesktopWorkspaceLayoutMetricsTest, MainWindowAt1280By720)
{
    // The arguments are the window's bounds, the share of the timeline, and whether the lower pane
    // is collapsed.
    const auto m = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 1280, 720 }, 0.5f, false);
    EXPECT_EQ(m.bounds, Box(0, 0, 1280, 720));
    EXPECT_EQ(m.header, Box(0, 0, 1280, 51));
    EXPECT_EQ(m.modeBar, Box(0, 669, 1280, 51));
    // Header and mode bar take 51 each of the 720, which leaves 618. Less the splitter's 8 that is
    // 610, and half of it is 305 for each pane.
    EXPECT_EQ(m.timelinePane, Box(0, 51, 1280, 305));
    EXPECT_EQ(m.splitter, Box(0, 356, 1280, 8));
    EXPECT_EQ(m.lowerPane, Box(0, 364, 1280, 305));
    EXPECT_FLOAT_EQ(m.splitRatio, 0.5f);
    EXPECT_EQ(m.minimumTimelineHeight, 218);
    EXPECT_EQ(m.minimumLowerHeight, 278);

    // Toolbar and ruler come off the timeline pane's top: 305 - 42 - 26 = 237 for the body, which
    // track list and lanes share side by side.
    EXPECT_EQ(m.timelineToolbar, Box(0, 51, 1280, 42));
    EXPECT_EQ(m.timelineRuler, Box(0, 93, 1280, 26));
    EXPECT_EQ(m.timelineBody, Box(0, 119, 1280, 237));
    EXPECT_EQ(m.trackList, Box(0, 119, 256, 237));
    EXPECT_EQ(m.trackLanes, Box(256, 119, 1024, 237));

    // Centred in the bar's height: (51 - 34) / 2 = 8 below 669.
    EXPECT_EQ(m.workspaceToggle, Box(1230, 677, 34, 34));
    // The band starts at 12 and is 1280 - 24 - 42 - 8 = 1206 wide. Its middle is 615, and 615 -
    // 186 = 429. The page buttons end at the band's right end, 850 + 8 x 46 = 1218.
    EXPECT_EQ(m.transport, Box(429, 669, 372, 51));
    for (size_t i = 0; i < m.pageButtons.size(); ++i)
        EXPECT_EQ(m.pageButtons[i], Box(850 + 46 * static_cast<int>(i), 669, 46, 51)) << "page button " << i;
    // Slots of 68 with gaps of 8 step by 76; five of them and four gaps fill the transport's 372.
    const int slotX[] = { 429, 505, 581, 657, 733 };
    for (size_t i = 0; i < m.transportButtons.size(); ++i)
        EXPECT_EQ(m.transportButtons[i], Box(slotX[i], 676, 68, 37)) << "transport slot " << i;
    // 18 pixels stay free above and below, 720 - 36 = 684, and the width of 760 is centred: (1280
    // - 760) / 2 = 260.
    EXPECT_EQ(m.modalBounds, Box(260, 18, 760, 684));
}

TEST(DesktopWorkspaceLayoutMetricsTest, MiddleHeightsShareTheSplit)
{
    // For 400, less the splitter 392 remain and half would be 196, but the lower pane needs 278,
    // so the timeline gets 114. For 618 at 0.64, the timeline's 390 would leave 220 below, so it
    // is cut to 332. With a middle of 5 the splitter itself shrinks to what is there.
    const struct
    {
        // The height between header and mode bar, from which the loop works out the window's
        // height.
        int middle;
        float ratio;
        int timeline, splitter, lower;
    } cases[] = {
        // The lower pane keeps its 278 and the timeline gives way first.
        { 400, 0.5f, 114, 8, 278 },
        { 618, 0.5f, 305, 8, 305 },
        { 618, 0.36f, 220, 8, 390 },
        { 618, 0.64f, 332, 8, 278 },
        // No room for both minimums: the lower pane takes what is left.
        { 200, 0.5f, 0, 8, 192 },
        { 5, 0.5f, 0, 5, 0 },
        { 0, 0.5f, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.middle);
        // Header 48 and mode bar 50 below 672 pixels, 51 each at 720 (middle 618).
        const int height = c.middle == 618 ? 720 : c.middle + 98;
        const auto m = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 1000, height }, c.ratio, false);
        EXPECT_EQ(m.timelinePane.getHeight(), c.timeline);
        EXPECT_EQ(m.splitter.getHeight(), c.splitter);
        EXPECT_EQ(m.lowerPane.getHeight(), c.lower);
        // The panes must meet without gap or overlap down to the mode bar, also where some of them
        // have no height.
        EXPECT_EQ(m.splitter.getY(), m.timelinePane.getBottom());
        EXPECT_EQ(m.lowerPane.getY(), m.splitter.getBottom());
        EXPECT_EQ(m.lowerPane.getBottom(), m.modeBar.getY());
    }
}

TEST(DesktopWorkspaceLayoutMetricsTest, SplitRatioClamp)
{
    // Finite ratios go to the nearer end of 0.36 to 0.64. Infinities and NaN have no useful nearer
    // end and give the middle, 0.5, so even minus infinity does not end at 0.36.
    const struct
    {
        float ratio, expected;
    } cases[] = {
        { 0.9f, 0.64f },
        { 0.64f, 0.64f },
        { 0.5f, 0.5f },
        { 0.36f, 0.36f },
        { 0.1f, 0.36f },
        { -3.0f, 0.36f },
        { std::numeric_limits<float>::infinity(), 0.5f },
        { -std::numeric_limits<float>::infinity(), 0.5f },
        { std::numeric_limits<float>::quiet_NaN(), 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ratio);
        EXPECT_FLOAT_EQ(clampDesktopWorkspaceSplitRatio(c.ratio), c.expected);
        // The layout of that ratio is the layout of its clamped value.
        const auto clamped = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 1280, 900 }, c.expected, false);
        // The raw ratio goes in here, so the layout has to clamp by itself; callers need not do it
        // first.
        const auto given = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 1280, 900 }, c.ratio, false);
        EXPECT_EQ(given.timelinePane, clamped.timelinePane);
        EXPECT_FLOAT_EQ(given.splitRatio, clamped.splitRatio);
    }
    // The same 278 that the workspace layout reports as the lower pane's minimum.
    EXPECT_EQ(minimumDesktopPadsWorkspaceHeight(), 278);
}

TEST(DesktopWorkspaceLayoutMetricsTest, CollapsedGivesTheTimelineTheWholeMiddle)
{
    const auto m = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 1280, 720 }, 0.5f, true);
    // Collapsed, the ratio is reported as 1, outside the range that the clamp allows for an open
    // split.
    EXPECT_FLOAT_EQ(m.splitRatio, 1.0f);
    EXPECT_EQ(m.timelinePane, Box(0, 51, 1280, 618));
    // An empty box at the origin, not a strip of no height at the timeline's bottom, so its
    // position must not be used.
    EXPECT_EQ(m.splitter, Box());
    EXPECT_EQ(m.lowerPane, Box());
    EXPECT_TRUE(m.lowerPane.isEmpty());
    EXPECT_EQ(m.modeBar, Box(0, 669, 1280, 51));
}

TEST(DesktopWorkspaceLayoutMetricsTest, NarrowAndOffsetWindows)
{
    // Below 920 pixels the track list is 184 wide; the bounds' origin carries through.
    const auto m = calculateDesktopWorkspaceLayoutMetrics({ 100, 50, 900, 600 }, 0.5f, false);
    // Position and size are separate here: the header starts at the window's own 100, 50, and the
    // mode bar at 50 + 600 - 50 = 600.
    EXPECT_EQ(m.header, Box(100, 50, 900, 48));
    EXPECT_EQ(m.trackList.getWidth(), 184);
    EXPECT_EQ(m.trackList.getX(), 100);
    EXPECT_EQ(m.modeBar, Box(100, 600, 900, 50));
    // R = 900 - 24 - 42 - 8 = 826: a centred transport of 372 leaves too little room right of it
    // for the page buttons. They take the right end of the band at (826 - 20 - 300) / 12 = 42
    // each, the four utility buttons the left end, and the transport the 302 between them.
    EXPECT_EQ(m.pageButtons.back().getRight(), 100 + 12 + 826);
    // Eight buttons of 42 take 336, so the first starts at 938 - 336 = 602.
    EXPECT_EQ(m.pageButtons.front(), Box(100 + 12 + 826 - 8 * 42, 600, 42, 50));
    // The utility buttons end at 112 + 168 = 280. With 10 free on each side the transport runs
    // from 290 to 592, just before the page buttons at 602.
    EXPECT_EQ(m.transport, Box(100 + 12 + 4 * 42 + 10, 600, 302, 50));
    // The transport buttons shrink to 54 and keep their gaps of 8: 270 + 32 fills the 302 exactly.
    EXPECT_EQ(m.transportButtons.back().getRight(), m.transport.getX() + 5 * 54 + 4 * 8);
    // A window narrower than its modal margins gets a negative modal width.
    EXPECT_LT(calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 30, 700 }, 0.5f, false).modalBounds.getWidth(), 0);
}

TEST(DesktopWorkspaceLayoutMetricsTest, PageButtonsShareAnUnevenWidth)
{
    // R = 2000 - 24 - 50 = 1926: unit round(69.336) = 69, transport 462; P8 = 552, 69 each.
    auto m = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 2000, 1000 }, 0.5f, false);
    // Centred in 1926, the transport leaves 732 on each side, enough for the 552 of the page
    // buttons, so nothing has to give way.
    EXPECT_EQ(m.transport.getWidth(), 462);
    EXPECT_EQ(m.pageButtons.front().getWidth(), 69);
    EXPECT_EQ(m.pageButtons.back().getRight(), 12 + 1926);
    // A band of only 300 pixels (R) holds all eight buttons: 300 = 4 x 38 + 4 x 37.
    m = calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 300 + 24 + 42 + 8, 700 }, 0.5f, false);
    // 300 / 8 is 37 with 4 left over, and the spare pixels go to the first four buttons.
    EXPECT_EQ(m.pageButtons.front(), Box(12, m.modeBar.getY(), 38, m.modeBar.getHeight()));
    EXPECT_EQ(m.pageButtons.back().getWidth(), 37);
    // Taken from the outer edges, so that the sum of the single widths below is checked against
    // something measured separately.
    const int total = m.pageButtons.back().getRight() - m.pageButtons.front().getX();
    int sum = 0;
    for (size_t i = 0; i < m.pageButtons.size(); ++i)
    {
        sum += m.pageButtons[i].getWidth();
        EXPECT_EQ(m.pageButtons[i].getWidth(), total / 8 + (static_cast<int>(i) < total % 8 ? 1 : 0));
        if (i > 0)
        {
            // Each button starts where the one before it ends; a spare pixel widens a button and
            // does not become a gap.
            EXPECT_EQ(m.pageButtons[i].getX(), m.pageButtons[i - 1].getRight());
        }
    }
    EXPECT_EQ(sum, total);
}

TEST(DesktopPadsWorkspaceLayoutMetricsTest, CompactExample)
{
    const auto m = calculateDesktopPadsWorkspaceLayoutMetrics({ 14, 12, 1252, 400 }, true);
    // The height would allow (400 - 24 - 62) / 4 = 78, but at this width a cell is held to 58. The
    // grid is then 4 x 58 + 3 x 8 = 256.
    EXPECT_EQ(m.cellSize, 58);
    EXPECT_EQ(m.cellGap, 8);
    EXPECT_EQ(m.columnGap, 14);
    EXPECT_EQ(m.gridSize, 256);
    EXPECT_EQ(m.minimumSideWidth, 176);
    EXPECT_EQ(m.padColumn, Box(14, 12, 256, 400));
    EXPECT_EQ(m.padTopBar, Box(14, 12, 256, 26));
    // The column stacks a bar of 26, a gap of 4, the grid, a gap of 6 and another bar of 26.
    // Without the grid these make the 62 taken off in the cell calculation.
    EXPECT_EQ(m.padGrid, Box(14, 42, 256, 256));
    EXPECT_EQ(m.padBottomBar, Box(14, 304, 256, 26));
    // The details take what the other columns and two gaps leave: 1252 - 256 - 176 - 28 = 792.
    EXPECT_EQ(m.detailsColumn, Box(284, 12, 792, 400));
    EXPECT_EQ(m.sideColumn, Box(1090, 12, 176, 400));
    // The two parts share the height less a space of 34: (400 - 34) / 2 = 183, and the lower one
    // starts at 12 + 183 + 34 = 229.
    EXPECT_EQ(m.sideTop, Box(1090, 12, 176, 183));
    EXPECT_EQ(m.sideBottom, Box(1090, 229, 176, 183));
}

TEST(DesktopPadsWorkspaceLayoutMetricsTest, WidthAndHeightThresholds)
{
    // The pairs sit on both sides of each switch. The column gap depends on the width alone, from
    // 1180 on; the wider cell gap also needs a height of 330. The largest cell grows from 58 to 66
    // at 1320 and to 72 at 1800.
    const struct
    {
        int width, height;
        int columnGap, cellGap, cellSize;
    } cases[] = {
        { 1179, 600, 10, 6, 58 },
        { 1180, 600, 14, 8, 58 },
        // (329 - 18 - 62) / 4 = 62 and (330 - 24 - 62) / 4 = 61: both capped at 58.
        { 1180, 329, 14, 6, 58 },
        { 1180, 330, 14, 8, 58 },
        { 1319, 600, 14, 8, 58 },
        { 1320, 600, 14, 8, 66 },
        { 1799, 600, 14, 8, 66 },
        { 1800, 600, 14, 8, 72 },
        // (400 - 24 - 62) / 4 = 78, above every largest cell.
        { 1800, 400, 14, 8, 72 },
        // (300 - 18 - 62) / 4 = 55.
        { 1000, 300, 10, 6, 55 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const auto m = calculateDesktopPadsWorkspaceLayoutMetrics({ 0, 0, c.width, c.height }, false);
        EXPECT_EQ(m.columnGap, c.columnGap);
        EXPECT_EQ(m.cellGap, c.cellGap);
        EXPECT_EQ(m.cellSize, c.cellSize);
        // Four cells and the three gaps between them; for 1000 x 300 that is 220 + 18 = 238.
        EXPECT_EQ(m.gridSize, 4 * m.cellSize + 3 * m.cellGap);
    }
}

TEST(DesktopPadsWorkspaceLayoutMetricsTest, VeryLowPageKeepsTheSmallestCellAndCutsTheGrid)
{
    const auto m = calculateDesktopPadsWorkspaceLayoutMetrics({ 0, 0, 1000, 150 }, false);
    // The height alone would give (150 - 18 - 62) / 4 = 17, so the lower limit of 42 takes over
    // and the grid becomes 168 + 18 = 186.
    EXPECT_EQ(m.cellSize, 42);
    EXPECT_EQ(m.gridSize, 186);
    EXPECT_EQ(m.padTopBar, Box(0, 0, 186, 26));
    // The grid keeps its width of 186 but ends with the page: 150 - 30 = 120. That leaves the
    // bottom bar no height.
    EXPECT_EQ(m.padGrid, Box(0, 30, 186, 120));
    EXPECT_EQ(m.padBottomBar.getHeight(), 0);
    // The side column's upper part never goes below 90 while there is room.
    EXPECT_EQ(m.sideTop.getHeight(), 90);
    EXPECT_EQ(m.sideBottom.getY(), 90 + 34);
    // Half of 150 - 34 would be 58 for each part. Raised to 90, the upper part leaves the lower
    // one just 26.
    EXPECT_EQ(m.sideBottom.getHeight(), 150 - 124);
}

TEST(DesktopPadsWorkspaceLayoutMetricsTest, SideColumnWidths)
{
    // rest2 is the width less grid and column gap. Compact, 486 is just 176 + 300 + 10; one pixel
    // less and the column gets a third, 161. Regular, 900 leaves 640, and 0.34 of it is 218,
    // raised to 220. 530 is just 220 + 300 + 10; at 529 the column drops to 176.
    const struct
    {
        int width;
        bool compact;
        int side;
    } cases[] = {
        // Below 1180 pixels the grid is 250 wide and the column gap 10.
        // Compact: exactly 176 whenever rest2 >= 176 + 300 + gap.
        { 250 + 10 + 486, true, 176 },
        { 250 + 10 + 485, true, 485 / 3 },
        // Regular: 0.34 of rest2, at least 220 and leaving the details 300.
        // At 1600 the grid is 288 and the gap 14: round(1298 x 0.34) = 441.
        { 1600, false, 441 },
        { 900, false, 220 },
        { 250 + 10 + 530, false, 220 },
        { 250 + 10 + 529, false, 176 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << (c.compact ? " compact" : ""));
        const auto m = calculateDesktopPadsWorkspaceLayoutMetrics({ 0, 0, c.width, 600 }, c.compact);
        EXPECT_EQ(m.sideColumn.getWidth(), c.side);
        // Whatever its width, the side column ends at the page's right edge, so a change of width
        // moves its left edge.
        EXPECT_EQ(m.sideColumn.getRight(), c.width);
        EXPECT_EQ(m.detailsColumn.getX(), m.padColumn.getRight() + m.columnGap);
    }
}

TEST(DesktopAppLayoutMetricsTest, OlderLayoutAt1280By720)
{
    const auto m = calculateDesktopAppLayoutMetrics({ 0, 0, 1280, 720 });
    EXPECT_EQ(m.header, Box(0, 0, 1280, 51));
    // The four bands fill the height: 51 + 557 + 52 + 60 = 720.
    EXPECT_EQ(m.content, Box(0, 51, 1280, 557));
    EXPECT_EQ(m.lowerBand, Box(0, 608, 1280, 52));
    EXPECT_EQ(m.footer, Box(0, 660, 1280, 60));
    // 1280 less 12 at each end is 1256, or seven times 179 with 3 left over, so the first three
    // slots are one pixel wider.
    const int widths[] = { 180, 180, 180, 179, 179, 179, 179 };
    int x = 12;
    for (size_t i = 0; i < m.footerSlots.size(); ++i)
    {
        EXPECT_EQ(m.footerSlots[i], Box(x, 666, widths[i], 48)) << "footer slot " << i;
        x += widths[i];
    }
    // The inset is 27 at the sides and 24 above and below: 1280 - 54 = 1226 and 557 - 48 = 509.
    EXPECT_EQ(m.contentInset, Box(27, 75, 1226, 509));
    EXPECT_EQ(m.modalBounds, Box(260, 18, 760, 684));
}

TEST(DesktopAppLayoutMetricsTest, SmallAndLargeWindows)
{
    auto m = calculateDesktopAppLayoutMetrics({ 0, 0, 1000, 600 });
    EXPECT_EQ(m.header.getHeight(), 48);
    EXPECT_EQ(m.footer.getHeight(), 52);
    // The content is what header, lower band and footer leave, 448, and the inset of 24 at top and
    // bottom makes it 400.
    EXPECT_EQ(m.contentInset, Box(24, 48 + 24, 1000 - 48, 600 - 48 - 52 - 52 - 48));

    m = calculateDesktopAppLayoutMetrics({ 0, 0, 2400, 1400 });
    EXPECT_EQ(m.header.getHeight(), 58);
    EXPECT_EQ(m.footer.getHeight(), 64);
    EXPECT_EQ(m.contentInset.getX(), 42);
    EXPECT_EQ(m.contentInset.getY() - m.content.getY(), 36);
    // Margins of 18 leave 2364 x 1364, more than the modal's largest size of 760 x 780, so it is
    // centred in that space: 18 + 802 = 820 and 18 + 292 = 310.
    EXPECT_EQ(m.modalBounds, Box(18 + (2364 - 760) / 2, 18 + (1364 - 780) / 2, 760, 780));
}

} // namespace
