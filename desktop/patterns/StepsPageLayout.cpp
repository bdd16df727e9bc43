/*
 * Derives the page's rectangles from the areas passed in, using integer arithmetic and no stored
 * state. Gaps are fixed in pixels, cells and buttons share what remains, and pixels lost to
 * rounding stay as margins. calculatePatternDetailsLayout produces the previewArea that the card,
 * press and drag image functions at the end take as input. Those functions repeat the same 2 px
 * side and 16 px top and bottom margins, so a change to one must be made in the others too.
 */
#include "desktop/patterns/StepsPageLayout.h"

#include <algorithm>

namespace nolk::desktop
{

StepGridLayout calculateStepGridLayout(juce::Rectangle<int> area)
{
    StepGridLayout layout;
    const bool narrow = area.getWidth() < 540;
    layout.columnGap = narrow ? 3 : 4;
    layout.groupGap = narrow ? 12 : 13;
    // Sixteen columns have fifteen gaps: twelve inside the groups and three between them. At a
    // width of 700 the gaps take 87, cells are 613 / 16 = 38 wide, and half of the 5 px left over
    // becomes an offset of 2.
    const int gaps = 12 * layout.columnGap + 3 * layout.groupGap;
    const int cellWidth = std::max(10, (area.getWidth() - gaps) / 16);
    const int leftOffset = (area.getWidth() - gaps - 16 * cellWidth) / 2;

    const bool low = area.getHeight() < 300;
    layout.rowGap = low ? 4 : 5;
    // The 18 px set aside here hold the step headers, and gridTop adds them back. For a height of
    // 400, usable is 382, cells are 43 high, the grid is 379 high and starts 19 px below the
    // area's top.
    const int usable = std::max(area.getHeight() - 18, 0);
    const int cellHeight = std::max(8, (usable - 7 * layout.rowGap) / 8);
    const int gridHeight = 8 * cellHeight + 7 * layout.rowGap;
    const int gridTop = area.getY() + (usable - gridHeight) / 2 + 18;

    std::array<int, 16> columnX {};
    columnX[0] = area.getX() + leftOffset;
    for (std::size_t column = 1; column < 16; ++column)
    {
        // Columns 4, 8 and 12 start a new group and get the wider gap before them.
        const bool afterGroup = column % 4 == 0;
        columnX[column] = columnX[column - 1] + cellWidth + (afterGroup ? layout.groupGap : layout.columnGap);
    }
    for (std::size_t column = 0; column < 16; ++column)
        layout.stepHeaderAreas[column] = { columnX[column], area.getY(), cellWidth, 18 };
    for (std::size_t separator = 0; separator < 3; ++separator)
    {
        const auto column = separator * 4 + 3;
        // The 2 px line starts 6 px after the group's last cell, which leaves 5 px before the next
        // group with a 13 px gap and 4 px with a 12 px gap.
        layout.groupSeparatorAreas[separator] = { columnX[column] + cellWidth + 6, gridTop, 2, gridHeight };
    }
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
            layout.cells[static_cast<std::size_t>(row * 16 + column)] = {
                columnX[static_cast<std::size_t>(column)], gridTop + row * (cellHeight + layout.rowGap), cellWidth,
                cellHeight
            };
    return layout;
}

StepsFunctionSectionLayout calculateStepsFunctionSectionLayout(juce::Rectangle<int> middleColumn,
                                                               juce::Rectangle<int> selectorRow)
{
    StepsFunctionSectionLayout layout;
    const int innerWidth = std::max(middleColumn.getWidth() - 4, 0);
    constexpr int count = 8;
    // Seven 6 px gaps separate the eight buttons. An inner width of 400 gives (400 - 42) / 8 = 44
    // per button, leaving 6 px unused at the right.
    const int buttonWidth = (innerWidth - 6 * (count - 1)) / count;
    int remaining = innerWidth;
    int x = middleColumn.getX() + 2;
    for (auto& button : layout.buttons)
    {
        const int width = std::min(remaining, buttonWidth);
        button = { x, selectorRow.getY(), width, selectorRow.getHeight() };
        remaining -= width;
        const int gap = std::min(remaining, 6);
        x += width + gap;
        remaining -= gap;
    }
    const int gridTop = selectorRow.getBottom() + 10;
    layout.stepGridArea = { middleColumn.getX() + 2, gridTop, innerWidth,
                            std::max(middleColumn.getBottom() - gridTop - 10, 0) };
    return layout;
}

PatternDetailsLayout calculatePatternDetailsLayout(juce::Rectangle<int> column)
{
    PatternDetailsLayout layout;
    const int x = column.getX();
    const int y = column.getY();
    const int height = column.getHeight();
    const int usable = height < 19 ? 0 : height - 18;
    // The controls get half the usable height plus 34, and the preview takes the rest below the
    // gap. A column 418 high has 400 usable, 234 for controls, an 18 px gap and 166 for the
    // preview.
    const int controls = std::min({ usable / 2 + 34, usable, height });
    const int gap = std::min(height - controls, 18);
    layout.previewArea = { x, y + controls + gap, column.getWidth(), height - controls - gap };

    const int innerWidth = std::max(column.getWidth() - 4, 0);
    const int optionsWidth = std::min(innerWidth, 38);
    const int controlsInner = std::max(controls - 8, 0);
    const int titleHeight = std::min(controlsInner, 32);
    layout.optionsButton = { x + 2 + innerWidth - optionsWidth, y + 6, optionsWidth,
                             titleHeight < 4 ? 0 : titleHeight - 4 };
    layout.titleArea = { x + 2, y + 4, innerWidth - optionsWidth - std::min(innerWidth - optionsWidth, 8),
                         titleHeight };

    const int gap1 = std::min(controlsInner - titleHeight, 8);
    const int rowOneY = y + titleHeight + gap1 + 4;
    const int rest = controlsInner - titleHeight - gap1;
    // Rows share the rest equally but ask for at least 44, and row one is served first. A rest of
    // 186 gives two rows of 89; a rest of 60 gives 44 to row one and, after the 8 px gap, only 8
    // to row two.
    const int rowHeight = std::max((rest - 8) / 2, 44);
    const int rowOneHeight = std::min(rest, rowHeight);

    const int halfWidth = (innerWidth - 8) / 2;
    const int patternWidth = std::min(innerWidth, halfWidth);
    // Row one fills indices 0 and 2 only. Indices 1 and 3 are never assigned and keep their empty
    // rectangles.
    layout.steppers[0] = { x + 2, rowOneY, patternWidth, rowOneHeight };
    const int barsGap = std::min(innerWidth - patternWidth, 8);
    layout.steppers[2] = { x + 2 + patternWidth + barsGap, rowOneY,
                           std::min(innerWidth - patternWidth - barsGap, halfWidth), rowOneHeight };

    const int rest2 = rest - rowOneHeight;
    const int gap2 = std::min(rest2, 8);
    const int rowTwoY = rowOneY + rowOneHeight + gap2;
    const int rowTwoHeight = std::min(rest2 - gap2, rowHeight);
    // The 24 is three gaps of 8 px between the four steppers of row two.
    const int quarterWidth = (innerWidth - 24) / 4;
    int remaining = innerWidth;
    int nextX = x + 2;
    for (const std::size_t index : { std::size_t { 4 }, std::size_t { 5 }, std::size_t { 6 }, std::size_t { 7 } })
    {
        const int width = std::min(remaining, quarterWidth);
        layout.steppers[index] = { nextX, rowTwoY, width, rowTwoHeight };
        remaining -= width;
        const int stepGap = std::min(remaining, 8);
        nextX += width + stepGap;
        remaining -= stepGap;
    }
    return layout;
}

bool patternPreviewCardFits(juce::Rectangle<int> previewArea)
{
    // At this minimum the margins leave a card of 49 x 25.
    return previewArea.getWidth() >= 53 && previewArea.getHeight() >= 57;
}

juce::Rectangle<int> patternPreviewCardArea(juce::Rectangle<int> previewArea)
{
    // Nothing is clamped here, so check patternPreviewCardFits first; a smaller area can yield a
    // negative size.
    return { previewArea.getX() + 2, previewArea.getY() + 16, previewArea.getWidth() - 4,
             previewArea.getHeight() - 32 };
}

bool patternDragPressHits(juce::Rectangle<int> previewArea, juce::Point<int> point)
{
    const auto& p = previewArea;
    const int left = p.getX() + 2;
    const int right = left + std::max(0, p.getWidth() - 4);
    const int top = p.getY() + 16;
    // From a height of 33 this equals the card's bottom edge, 16 px above the area's own. Below
    // that it equals top, so no point can hit.
    const int bottom = p.getY() + 4 + (p.getHeight() >= 33 ? p.getHeight() - 20 : 12);
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
}

juce::Rectangle<int> patternDragImageArea(juce::Rectangle<int> previewArea)
{
    const auto& p = previewArea;
    if (p.getWidth() < 5 || p.getHeight() < 33)
        return {};
    const int cardWidth = p.getWidth() - 4;
    const int cardHeight = p.getHeight() - 32;
    const int width = std::min(cardWidth, 168);
    const int height = std::min(cardHeight, 74);
    // Centres the image on the card. An area of 204 x 132 holds a 200 x 100 card, so the 168 x 74
    // image starts 18 px in and 29 px down.
    return { p.getX() + 2 + cardWidth / 2 - width / 2, p.getY() + 16 + cardHeight / 2 - height / 2, width, height };
}

} // namespace nolk::desktop
