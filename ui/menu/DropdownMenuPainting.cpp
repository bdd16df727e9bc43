/*
 * Measures and draws a dropdown panel and its text rows from plain values and theme colours,
 * keeping no state between calls. The width measurement and the row painter take the same bold
 * monospaced font and the same tracking for spaced captions, so a change to either has to reach
 * both. Within a row, painting runs from background to accent bar to texts, and the right-hand
 * parts claim their space before the caption gets the rest.
 */
#include "ui/menu/DropdownMenuPainting.h"

#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
// Spaced captions are widened as by a tracking of 1.
constexpr float spacedCaptionTracking = 1.0f;
} // namespace

juce::Font dropdownMenuFont()
{
    return desktop::monoFont(12.0f, juce::Font::bold);
}

int dropdownCaptionWidth(const juce::String& text, bool spacedText)
{
    const auto width = desktop::spacedTextWidth(dropdownMenuFont(), text, spacedText ? spacedCaptionTracking : 0.0f);
    // Unspaced text rounds up so that its last glyph keeps its full width: 80.2 gives 81, whereas
    // a spaced caption of 80.2 gives 80.
    return spacedText ? juce::roundToInt(width) : static_cast<int>(std::ceil(width));
}

void paintDropdownPanel(juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<float> bounds,
                        float cornerRadius)
{
    const auto fill = [&](juce::Rectangle<float> area) {
        if (cornerRadius > 0.0f)
            g.fillRoundedRectangle(area, cornerRadius);
        else
            g.fillRect(area);
    };

    // The shadow goes first and has the full size of the bounds, moved down by 2 pixels, so the
    // body covers all but its lower edge. That edge lies below the bounds and shows only where the
    // clip region leaves room for it.
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    fill(bounds.withY(bounds.getY() + 2.0f));

    // Insetting by half a pixel centres the 1-pixel rounded stroke inside the bounds; the size is
    // held at 0 for bounds narrower or lower than a pixel.
    const juce::Rectangle<float> body(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                      std::max(bounds.getWidth() - 1.0f, 0.0f),
                                      std::max(bounds.getHeight() - 1.0f, 0.0f));
    g.setColour(theme.colour(ThemeColourRole::modalBackground));
    fill(body);
    // Stroked along the body's edge: a square panel's outline is exactly its
    // outermost pixels.
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    if (cornerRadius > 0.0f)
        g.drawRoundedRectangle(body, cornerRadius, 1.0f);
    else
        g.drawRect(bounds.getSmallestIntegerContainer(), 1);
}

// The tints build on each other, each moving the colour reached so far towards the accent. A
// ticked, highlighted row ends at about 28% accent (1 - 0.82 x 0.88), and pressing it brings that
// to about 44%. A disabled row can show only the ticked tint.
juce::Colour dropdownRowBackground(const ThemeSettings& theme, bool ticked, bool enabled, bool highlighted, bool down)
{
    const auto accent = theme.colour(ThemeColourRole::accent);
    auto colour = theme.colour(ThemeColourRole::modalBackground);
    if (ticked)
        colour = colour.interpolatedWith(accent, 0.18f);
    if (enabled && highlighted)
        colour = colour.interpolatedWith(accent, 0.12f);
    if (enabled && down)
        colour = colour.interpolatedWith(accent, 0.22f);
    return colour;
}

void paintDropdownTextRow(juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<int> bounds,
                          const DropdownTextRow& row)
{
    g.setColour(dropdownRowBackground(theme, row.ticked, row.enabled, row.highlighted, row.down));
    g.fillRect(bounds);

    if (row.ticked)
    {
        g.setColour(theme.colour(ThemeColourRole::accent));
        g.fillRect(bounds.withWidth(std::min(bounds.getWidth(), 3)));
    }

    const auto font = dropdownMenuFont();
    g.setFont(font);
    const auto captionColour
        = theme.colour(row.enabled ? ThemeColourRole::primaryText : ThemeColourRole::secondaryText);
    g.setColour(captionColour);
    juce::Rectangle<int> textArea(bounds.getX() + 14, bounds.getY(), std::max(bounds.getWidth() - 28, 0),
                                  bounds.getHeight());

    // Each part cuts its width off the right of textArea, so the order here is the order from the
    // right edge. A row 150 wide starts with 122 for text; the arrow and its gap leave 100. The
    // std::min calls keep a narrow row from giving away more than it has.
    if (row.opensSubmenu)
    {
        const int arrowWidth = std::min(16, textArea.getWidth());
        g.drawText(">", textArea.removeFromRight(arrowWidth), juce::Justification::centredRight, false);
        textArea.removeFromRight(std::min(6, textArea.getWidth()));
    }

    if (row.keyText.isNotEmpty())
    {
        const int keyWidth = std::min(dropdownCaptionWidth(row.keyText, false), textArea.getWidth());
        g.setColour(theme.colour(ThemeColourRole::secondaryText));
        g.drawText(row.keyText, textArea.removeFromRight(keyWidth), juce::Justification::centredRight, false);
        textArea.removeFromRight(std::min(12, textArea.getWidth()));
        g.setColour(captionColour);
    }

    // Captions are often names (projects, tracks, plug-ins): one too long is fitted as names are.
    drawFittedLine(g, row.text, textArea, font, row.spacedText ? spacedCaptionTracking : 0.0f,
                   juce::Justification::centredLeft);
}

} // namespace nolk::ui
