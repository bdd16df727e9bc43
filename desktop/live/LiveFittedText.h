#pragma once

// The LIVE page's one-line captions: spaced text that shrinks, half a pixel at a time, until it
// fits its width or reaches a share of its height.
#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

juce::Font fittedSpacedFont(const juce::Font& font, const juce::String& text, float width, float minimumScale);
void drawLiveLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font);
void drawLiveCentredSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                               const juce::Font& font, float minimumScale);

} // namespace nolk::desktop
