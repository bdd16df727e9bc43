#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The header of the application's floating windows (plug-in editors, insert-effect editors):
// a band at the top that drags the window, with the close cross at the left, the PIN switch at
// the right end, BYPASS just left of it, and the title between.
struct DesktopFloatingWindowHeader
{
    static constexpr int height = 44;

    juce::Rectangle<int> band;
    juce::Rectangle<int> closeButton;
    juce::Rectangle<int> pinToggle;
    juce::Rectangle<int> bypassToggle; // empty without BYPASS
    juce::Rectangle<int> titleArea;

    // For a content of this size; controls shrink to what is left, never below nothing.
    static DesktopFloatingWindowHeader layoutFor(int width, int contentHeight, bool withBypass);
};

} // namespace nolk::desktop
