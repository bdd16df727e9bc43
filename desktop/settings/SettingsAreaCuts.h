#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace nolk::desktop::detail
{

// Cuts a band off an area, never more than the area has and never a negative size, so a
// cramped modal lays out smaller instead of inside out.
inline juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop(std::clamp(height, 0, area.getHeight()));
}

inline juce::Rectangle<int> takeRight(juce::Rectangle<int>& area, int width)
{
    return area.removeFromRight(std::clamp(width, 0, area.getWidth()));
}

} // namespace nolk::desktop::detail
