#pragma once

// Comparing pictures in tests: pixel for pixel, or by counting one exact colour.
#include <juce_graphics/juce_graphics.h>

namespace nolk::test
{

inline bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Pixels of exactly that colour in the area.
inline int countPixels(const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    int found = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getARGB() == argb)
                ++found;
    return found;
}

// Pixels that differ between two captures inside an area.
inline int changedPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return changed;
}

} // namespace nolk::test
