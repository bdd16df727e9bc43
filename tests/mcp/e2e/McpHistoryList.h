#pragma once

// The HISTORY modal's list as a screenshot shows it.
#include "tests/desktop/ScreenshotColourProbes.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::test
{

// The rows of text in the list: bands of lines that differ from the list's fill.
inline int historyRows(const juce::Image& shot, juce::Rectangle<int> listArea)
{
    const auto fill = shot.getPixelAt(listArea.getRight() - 3, listArea.getBottom() - 3);
    int bands = 0;
    bool inBand = false;
    for (int y = listArea.getY(); y < listArea.getBottom(); ++y)
    {
        const juce::Rectangle<int> line(listArea.getX() + 20, y, listArea.getWidth() / 2, 1);
        const bool text = countNear(shot, line, fill, 40) < line.getWidth();
        bands += text && ! inBand ? 1 : 0;
        inBand = text;
    }
    return bands;
}

} // namespace nolk::test
