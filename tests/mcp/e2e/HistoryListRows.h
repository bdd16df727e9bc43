#pragma once

// How many steps the HISTORY list shows: the bands of lines inside the list that differ from
// its fill, each band a row of text.
#include "tests/desktop/ScreenshotColourProbes.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::test
{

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
