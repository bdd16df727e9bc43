#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The dark preset's app background: the native window paints it before any
// theme object exists.
inline juce::Colour desktopWindowBackgroundColour()
{
    return juce::Colour(0xFF10161Au);
}

} // namespace nolk::desktop
