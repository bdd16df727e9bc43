/*
 * Builds the font from JUCE's default monospaced typeface name.
 */
#include "ui/drawing/MonoFont.h"

namespace nolk::desktop
{

juce::Font monoFont(float height, int styleFlags)
{
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), height, styleFlags);
}

} // namespace nolk::desktop
