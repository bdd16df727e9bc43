#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The small line icons of the BROWSER page's rows and its instrument drag image.
struct BrowserIcons
{
    // A folder: a tab over a body, faintly filled and outlined.
    static void drawFolderIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);
    // A note: a stem, a flag and a filled head.
    static void drawAudioIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);
    // A piano keyboard: four key lines and three black keys.
    static void drawKeyboardIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);
};

} // namespace nolk::desktop
