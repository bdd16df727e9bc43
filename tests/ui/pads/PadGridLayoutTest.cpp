// Where the sixteen cells of a pad grid go.
#include "ui/pads/PadGridLayout.h"

#include <gtest/gtest.h>

namespace
{
using Box = juce::Rectangle<int>;
using nolk::ui::calculatePadGridCellBounds;

// Runs calculatePadGridCellBounds over a table of bounds, gaps and fill flags, then over bounds
// too narrow for their gaps; cells are indexed row by row from the top left.
TEST(PadGridLayoutTest, CellsAreSquareAndCentredUnlessTheyFillTheBounds)
{
    // In the first row three gaps of 8 leave 94 by 69 for a cell; the square takes 69, so the grid
    // is 300 wide and the spare 100 starts it at x 50. In the third, (300 - 18) / 4 truncates to
    // 70, which leaves 2 spare pixels, one on each side.
    const struct
    {
        const char* name;
        Box bounds;
        int gap;
        bool fill;
        Box cell0, cell1, cell4, cell15;
    } cases[] = {
        { "square", { 0, 0, 400, 300 }, 8, false, { 50, 0, 69, 69 }, { 127, 0, 69, 69 }, { 50, 77, 69, 69 },
          { 281, 231, 69, 69 } },
        { "fill", { 0, 0, 400, 300 }, 8, true, { 0, 0, 94, 69 }, { 102, 0, 94, 69 }, { 0, 77, 94, 69 },
          { 306, 231, 94, 69 } },
        { "offset bounds, odd leftover", { 10, 20, 300, 300 }, 6, false, { 11, 21, 70, 70 }, { 87, 21, 70, 70 },
          { 11, 97, 70, 70 }, { 239, 249, 70, 70 } },
        { "negative gap acts as none", { 0, 0, 400, 400 }, -5, false, { 0, 0, 100, 100 }, { 100, 0, 100, 100 },
          { 0, 100, 100, 100 }, { 300, 300, 100, 100 } },
    };
    for (const auto& c : cases)
    {
        const auto cells = calculatePadGridCellBounds(c.bounds, c.gap, c.fill);
        EXPECT_EQ(cells[0], c.cell0) << c.name;
        EXPECT_EQ(cells[1], c.cell1) << c.name;
        EXPECT_EQ(cells[4], c.cell4) << c.name;
        EXPECT_EQ(cells[15], c.cell15) << c.name;
    }
}

TEST(PadGridLayoutTest, BoundsNarrowerThanTheGapsGiveEmptyCellsHalfTheShortfallToTheLeft)
{
    // The three gaps need 24 pixels and only 10 are there, so widths stop at 0 and half of the
    // missing 14 moves the first column to 93.
    const auto cells = calculatePadGridCellBounds({ 100, 0, 10, 200 }, 8, false);
    for (int column = 0; column < 4; ++column)
    {
        const auto& cell = cells[static_cast<std::size_t>(column)];
        EXPECT_EQ(cell.getX(), 100 - 7 + column * 8) << column;
        EXPECT_EQ(cell.getWidth(), 0);
        EXPECT_EQ(cell.getHeight(), 0);
    }
}

} // namespace
