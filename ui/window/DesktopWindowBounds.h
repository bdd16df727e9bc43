#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace nolk::ui
{

// Window rectangles kept in the settings file as "x,y,width,height", and where
// a window opens. Windows smaller than this are never restored.
inline constexpr int desktopWindowMinimumWidth = 240;
inline constexpr int desktopWindowMinimumHeight = 160;

// The rectangle when there is no display to place the window on.
juce::Rectangle<int> desktopWindowFallbackBounds();

// "x,y,width,height" in decimal, without blanks.
juce::String serialiseDesktopWindowBounds(juce::Rectangle<int> bounds);

// Exactly four comma-separated whole numbers (each trimmed, with an optional
// sign, within the 32-bit range), at least the minimum size; otherwise none.
std::optional<juce::Rectangle<int>> parseDesktopWindowBounds(const juce::String& text);

// At least the minimum size and wholly inside one of the display areas.
bool desktopWindowBoundsAreVisible(juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& displayAreas);

// The stored bounds when they are visible; else the first display area (the
// main display's); with no display at all, the fallback bounds.
juce::Rectangle<int> chooseDesktopWindowBounds(const std::optional<juce::Rectangle<int>>& storedBounds,
                                               const std::vector<juce::Rectangle<int>>& displayAreas);

} // namespace nolk::ui
