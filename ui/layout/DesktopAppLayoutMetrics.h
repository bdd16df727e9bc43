#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::ui
{

// The older whole-window layout; its centred modal rectangle still places the
// settings modal and the render progress overlay.
struct DesktopAppLayoutMetrics
{
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> header;
    juce::Rectangle<int> content;
    juce::Rectangle<int> lowerBand;
    juce::Rectangle<int> footer;
    std::array<juce::Rectangle<int>, 7> footerSlots;
    juce::Rectangle<int> contentInset;
    juce::Rectangle<int> modalBounds;
};

DesktopAppLayoutMetrics calculateDesktopAppLayoutMetrics(juce::Rectangle<int> bounds);

} // namespace nolk::ui
