/*
 * Pure integer arithmetic that divides given areas into columns and stacked rectangles, with no
 * state kept between calls.
 */
#include "ui/padeditor/PadDetailsLayout.h"

#include <algorithm>

namespace nolk::ui::padeditor
{

int actionColumnWidth(int innerWidth)
{
    // 460 / 5 is 92, so the width does not jump at the threshold; the 122 cap takes over from 610
    // px.
    const auto width = innerWidth < 460 ? 92 : std::min(innerWidth / 5, 122);
    return std::max(0, std::min(width, innerWidth));
}

std::vector<juce::Rectangle<int>> actionButtonStack(juce::Rectangle<int> column, int count)
{
    std::vector<juce::Rectangle<int>> stack;
    if (count <= 0 || column.getWidth() <= 0 || column.getHeight() <= 0)
        return stack;
    // Eight buttons in 200 px: (200 - 35) / 8 is 20, raised to 24, so the stack takes 227 px and
    // runs past the column.
    const auto gap = count < 9 ? 5 : 4;
    const auto minimum = count < 9 ? 24 : 18;
    // The minimum wins over the 38 px cap.
    const auto height = std::max(minimum, std::min(std::max(0, column.getHeight() - gap * (count - 1)) / count, 38));
    auto y = column.getY();
    for (int i = 0; i < count; ++i)
    {
        stack.emplace_back(column.getX(), y, column.getWidth(), height);
        y += height + gap;
    }
    return stack;
}

std::vector<juce::Rectangle<int>> stepperColumns(juce::Rectangle<int> row, int count)
{
    std::vector<juce::Rectangle<int>> columns;
    const auto w = row.getWidth();
    for (int i = 0; i < count; ++i)
    {
        // Multiplying before dividing spreads the remainder: 100 px in three gives edges 0, 33,
        // 66, 100.
        const auto left = w * i / count;
        const auto right = w * (i + 1) / count;
        columns.emplace_back(row.getX() + left, row.getY(), right - left, row.getHeight());
    }
    return columns;
}

} // namespace nolk::ui::padeditor
