#pragma once

#include "ui/pages/DesktopPages.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// Draws the page's small line icon in the colour, fitted to the area less one
// pixel on every side. Leaves the colour set; a value outside the eight pages
// draws nothing.
void drawNavIcon(juce::Graphics& g, Page page, juce::Rectangle<float> area, juce::Colour colour);

} // namespace nolk::desktop
