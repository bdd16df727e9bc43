#pragma once

// The pattern card: the image that follows the mouse while a pattern is dragged, the preview
// clip of the pattern pages and the pattern clips of the song timeline all draw it.
#include "desktop/patterns/PatternDragFormat.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// Where a card's parts go in its area; the painting reads nothing else.
struct PatternDragCardLayout
{
    bool drawn = false;  // false for an area narrower or lower than 9 px
    bool compact = false; // lower than 52 px: smaller fonts
    float nameFontHeight = 0.0f;
    float metaFontHeight = 0.0f;
    juce::Rectangle<int> nameArea;
    juce::Rectangle<int> metaArea;
    // Empty when the card is lower than 48 px or there are no notes.
    juce::Rectangle<int> miniatureArea;
    int rowCount = 0; // distinct lanes of the notes
    std::vector<juce::Rectangle<int>> noteRectangles; // in note order, before clipping to the miniature
};

PatternDragCardLayout patternDragCardLayout(juce::Rectangle<int> area, int bars, int signatureNumerator,
                                            int signatureDenominator, const std::vector<PatternPreviewNote>& notes);

// "2 BARS 4/4".
juce::String patternDragCardMetaText(int bars, int signatureNumerator, int signatureDenominator);

// Paints one card into the area. The drag image is drawn fainter than a card that stays put;
// the accent (the outline) is the group's colour unless one is given.
void drawPatternDragCard(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, int bars,
                         int signatureNumerator, int signatureDenominator, int groupIndex,
                         const std::vector<PatternPreviewNote>& notes, ui::ThemeSettings& theme, bool dragImage,
                         std::optional<juce::Colour> accentOverride);

} // namespace nolk::desktop
