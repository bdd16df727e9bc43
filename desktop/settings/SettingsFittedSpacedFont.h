#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The font shrunk in half-point steps until the text, widened by tracking 1, fits maxWidth,
// but never further than the first height at or below minimumScale x the starting height. The
// text need not fit then. The result is not widened.
juce::Font fittedSettingsSpacedFont(juce::Font font, const juce::String& text, int maxWidth, float minimumScale);

} // namespace nolk::desktop
