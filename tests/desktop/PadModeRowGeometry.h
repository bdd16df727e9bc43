#pragma once

// Where the PADS page puts its eight group tabs over the grid and its five mode buttons in the
// row under it, as the page lays them out.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace nolk::test
{

// The tabs of eight groups across the row, no gaps: the first ones a pixel wider.
inline std::vector<juce::Rectangle<int>> groupTabBoxes(juce::Rectangle<int> row)
{
    std::vector<juce::Rectangle<int>> boxes;
    const auto base = row.getWidth() / 8;
    auto spare = row.getWidth() - 8 * base;
    auto x = row.getX();
    for (int i = 0; i < 8; ++i)
    {
        const auto width = base + (spare-- > 0 ? 1 : 0);
        boxes.emplace_back(x, row.getY(), width, row.getHeight());
        x += width;
    }
    return boxes;
}

// Gaps of a fortieth of the row (at most 4 px), the spare pixels to the first buttons.
inline std::vector<juce::Rectangle<int>> modeButtonBoxes(juce::Rectangle<int> row)
{
    std::vector<juce::Rectangle<int>> boxes;
    const auto gap = std::min(row.getWidth() / 40, 4);
    const auto base = (row.getWidth() - 4 * gap) / 5;
    auto spare = row.getWidth() - 4 * gap - 5 * base;
    auto x = row.getX();
    for (int i = 0; i < 5; ++i)
    {
        const auto width = base + (spare-- > 0 ? 1 : 0);
        boxes.emplace_back(x, row.getY(), width, row.getHeight());
        x += width + gap;
    }
    return boxes;
}

} // namespace nolk::test
