#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// The width of a pad editor text, measured in the font widened as the spaced text draws it.
inline int measuredWidth(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement line;
    line.addLineOfText(font.withHorizontalScale(font.getHorizontalScale() * 1.06f), text, 0.0f, 0.0f);
    return juce::roundToInt(line.getBoundingBox(0, -1, true).getWidth());
}

} // namespace nolk::ui
