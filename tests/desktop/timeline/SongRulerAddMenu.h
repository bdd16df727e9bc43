#pragma once

// The SONG timeline ruler's "+" in the real application's window, and the menu it opens below
// itself (ADD AUDIO TRACK, ADD TRACK, ADD MIDI TRACK, ...) as a screenshot shows it.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::test
{

// The "+" of a ruler given in window coordinates.
inline juce::Rectangle<int> songRulerAddButton(juce::Rectangle<int> ruler)
{
    return { ruler.getX() + 12, ruler.getY() + 4, 30, ruler.getHeight() - 8 };
}

// The first row of each line of text in the menu under the "+": bright pixels down its left part.
inline std::vector<int> songRulerAddMenuLines(const juce::Image& shot, juce::Rectangle<int> plus)
{
    std::vector<int> lines;
    bool inLine = false;
    for (int y = plus.getBottom() + 6; y < plus.getBottom() + 140; ++y)
    {
        bool bright = false;
        for (int x = plus.getX() + 8; x < plus.getX() + 140 && !bright; ++x)
            bright = shot.getPixelAt(x, y).getBrightness() > 0.55f;
        if (bright && !inLine)
            lines.push_back(y);
        inLine = bright;
    }
    return lines;
}

} // namespace nolk::test
