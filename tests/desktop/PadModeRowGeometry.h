#pragma once

// Where the PADS page puts its five mode buttons in the row under the grid, as the page lays
// them out: gaps of a fortieth of the row (at most 4 px), the spare pixels to the first buttons.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace nolk::test
{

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
