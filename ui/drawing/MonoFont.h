#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The face of nearly every text of the desktop UI: the platform's default
// monospaced typeface at this height (pixels) and style (the framework's
// flags: 0 plain, 1 bold, 2 italic, 4 underlined).
juce::Font monoFont(float height, int styleFlags);

} // namespace nolk::desktop
