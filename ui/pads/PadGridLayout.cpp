/*
 * Splits a rectangle into a 4 x 4 block of equal cells, stored row by row from the top-left.
 */
#include "ui/pads/PadGridLayout.h"

#include <algorithm>

namespace nolk::ui
{

std::array<juce::Rectangle<int>, padGridCellCount> calculatePadGridCellBounds(juce::Rectangle<int> bounds, int gap,
                                                                               bool fillBounds)
{
    const auto g = std::max(gap, 0);
    const auto rawWidth = (bounds.getWidth() - 3 * g) / 4;
    const auto rawHeight = (bounds.getHeight() - 3 * g) / 4;
    // In 100 x 60 with gap 4 the raw size is 22 x 12, so square cells are 12 x 12 and filled ones
    // 22 x 12. The clamp gives empty cells, not negative ones, when the gaps alone exceed the
    // bounds.
    const auto cellWidth = std::max(fillBounds ? rawWidth : std::min(rawWidth, rawHeight), 0);
    const auto cellHeight = std::max(fillBounds ? rawHeight : std::min(rawWidth, rawHeight), 0);
    // Centring also shares out pixels lost to the division; the 12-wide cells above start 20 in
    // from the left.
    const auto originX = bounds.getX() + (bounds.getWidth() - (3 * g + 4 * cellWidth)) / 2;
    const auto originY = bounds.getY() + (bounds.getHeight() - (3 * g + 4 * cellHeight)) / 2;

    std::array<juce::Rectangle<int>, padGridCellCount> cells;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            cells[static_cast<std::size_t>(row * 4 + column)] = { originX + column * (cellWidth + g),
                                                                  originY + row * (cellHeight + g), cellWidth,
                                                                  cellHeight };
    return cells;
}

} // namespace nolk::ui
