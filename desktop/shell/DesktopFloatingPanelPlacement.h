#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The floating panels over the main window (keyboard, metronome) open centred in their host
// the first time and always stay wholly inside it.

// A panel of this size centred in the area (integer halving).
juce::Rectangle<int> centredPanelBounds(juce::Rectangle<int> area, int width, int height);
// The panel shrunk to fit the area and moved by the least distance that puts it inside; an
// empty area leaves it as it is.
juce::Rectangle<int> panelBoundsInside(juce::Rectangle<int> panel, juce::Rectangle<int> area);

} // namespace nolk::desktop
