#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::desktop
{

// Where the main window opens and how its rectangle is kept in the settings.
namespace mainWindowSettingsKeys
{
inline constexpr const char* bounds = "desktop.window.bounds";
inline constexpr const char* customChromeHeightAdjusted = "desktop.window.customChromeHeightAdjusted";
} // namespace mainWindowSettingsKeys

// The window drawing its own chrome needs this much more height than it had
// under a system title bar.
inline constexpr int customChromeHeightGrowth = 28;

// Grows the height by up to 28 pixels: first into the room below the window on
// its display, then into the room above. x and width stay.
juce::Rectangle<int> growForCustomChrome(juce::Rectangle<int> bounds,
                                         const std::vector<juce::Rectangle<int>>& displayAreas);

// The stored bounds when they lie wholly on one display, grown once for the
// custom chrome the first time they are used (the grown bounds and the flag are
// saved at once); otherwise the main display's area, or the fallback bounds
// when there is no display.
juce::Rectangle<int> resolveInitialMainWindowBounds(juce::PropertiesFile& settings,
                                                    const std::vector<juce::Rectangle<int>>& displayAreas);

// Stores and saves the bounds when they lie wholly on one display; a window
// partly off screen leaves the last stored bounds alone. Returns whether stored.
bool persistMainWindowBounds(juce::PropertiesFile& settings, juce::Rectangle<int> bounds,
                             const std::vector<juce::Rectangle<int>>& displayAreas);

} // namespace nolk::desktop
