#pragma once

// One-line texts drawn in a font widened by a "tracking" amount: 1 + tracking x
// 0.06, from no widening at 0 (or below) up to 1.24 at 4 (or above). The
// desktop chrome uses the nolk::desktop family, the shared widgets the
// nolk::ui one; both draw the same. Each leaves the graphics state as it was.
#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// How much a tracking amount widens the glyphs.
float spacedTextWideningFactor(float tracking);
// A copy of the font widened by that factor.
juce::Font spacedFont(const juce::Font& font, float tracking);
// The font shrunk in half-point steps until the text, widened by the tracking, fits maxWidth, but
// never further than the first height at or below minimumScale x the starting height. The text
// need not fit then. The result is not widened.
juce::Font fittedSpacedFont(juce::Font font, const juce::String& text, int maxWidth, float minimumScale,
                            float tracking);

// Draws the text in one line, vertically centred, clipped to the area: a line
// too wide is cut after the last glyph that fits, without an ellipsis.
void drawLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        const juce::Font& font, float tracking);
void drawCentredSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking);
void drawRightSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         const juce::Font& font, float tracking);
// For names (pads, inserts): as the left and centred lines above, but a name too wide for the
// area ends in an ellipsis, so a cut name never passes for a whole one.
void drawLeftSpacedName(juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area,
                        const juce::Font& font, float tracking);
void drawCentredSpacedName(juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking);
// Aligned to the area's top-right corner instead of its vertical centre.
void drawTopRightSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float tracking);

} // namespace nolk::ui

namespace nolk::desktop
{

void drawLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        const juce::Font& font, float tracking);
void drawCentredSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking);
void drawRightSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         const juce::Font& font, float tracking);

// The width of the text laid out on one line in the widened font.
float spacedTextWidth(const juce::Font& font, const juce::String& text, float tracking);

// Word-wraps the text (split at blanks, tabs and line breaks) into lines of
// lineSpacing x the font height (at least 1 pixel) from the area's top, each
// drawn left-aligned; a line that starts at or below the area's bottom is
// dropped, and a word wider than the area gets a line of its own, cut.
void drawTopLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking, float lineSpacing);

} // namespace nolk::desktop
