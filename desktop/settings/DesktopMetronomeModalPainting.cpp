// How the METRONOME panel draws its header, controls and knobs.
#include "desktop/settings/DesktopMetronomeModal.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
// Angles are clockwise from straight up, so the dial runs from -129.6 to +129.6 degrees. The open
// gap is at the bottom, and a value of 0.5 points straight up.
constexpr float arcStart = -0.72f * juce::MathConstants<float>::pi;
constexpr float arcSweep = 1.44f * juce::MathConstants<float>::pi;

// A point at the angle measured clockwise from straight up.
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    // The cosine is subtracted because y grows downwards on screen: angle 0 gives the top of the
    // circle, a quarter turn its right side.
    return { centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle) };
}
} // namespace

// Both blends apply while the button is down, since the first test also covers down. With opaque
// colours hovering goes 18% of the way to the accent and pressing about 41% (1 - 0.82 * 0.72).
void DesktopMetronomeModal::HeaderCloseButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.colour(ThemeColourRole::accent);
    auto colour = theme.colour(ThemeColourRole::primaryText);
    if (highlighted || down)
        colour = colour.interpolatedWith(accent, 0.18f);
    if (down)
        colour = colour.interpolatedWith(accent, 0.28f);
    g.setColour(colour);
    // The cross keeps its 11 pixel size whatever the button's bounds are, so a larger button only
    // adds room to click.
    const auto cross = getLocalBounds().toFloat().withSizeKeepingCentre(11.0f, 11.0f);
    g.drawLine({ cross.getTopLeft(), cross.getBottomRight() }, 1.55f);
    g.drawLine({ cross.getTopRight(), cross.getBottomLeft() }, 1.55f);
}

// Layers go from back to front: panel fill, header, divider, outline, then the text and controls.
// The rectangles come from layout() on each paint, so they follow the current size without any
// cached state.
void DesktopMetronomeModal::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto parts = layout();
    const int header = parts.headerHeight;

    g.setColour(theme.colour(ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(bounds.toFloat(), 5.0f);
    // The shape is 5 pixels taller than the header and rounds its top corners only, to match the
    // panel's own radius of 5. The clip below cuts off the extra rows: a header of 44 gives a
    // shape of 49, of which 44 rows show.
    juce::Path headerShape;
    headerShape.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(bounds.getWidth()),
                                    static_cast<float>(header + 5), 5.0f, 5.0f, true, true, false, false);
    {
        // The saved state ends with this block and restores the old clip. Without it, the rest of
        // the panel would be clipped to the header.
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(bounds.withHeight(header));
        g.setColour(theme.colour(ThemeColourRole::desktopTransportFooterBackground));
        g.fillPath(headerShape);
    }
    g.setColour(theme.colour(ThemeColourRole::desktopTransportFooterBorder));
    // The divider takes the header's last row, row 43 for a header of 44, and has no height when
    // the panel has none.
    g.fillRect(0, header - 1, bounds.getWidth(), std::min(bounds.getHeight(), 1));
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    // The half pixel inset puts a one pixel stroke on whole pixels: at a width of 498 its centre
    // line runs from 0.5 to 497.5. It is drawn after the header fill, which would otherwise cover
    // it.
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(std::max(0, bounds.getWidth() - 1)),
                           static_cast<float>(std::max(0, bounds.getHeight() - 1)), 5.0f, 1.0f);

    g.setColour(theme.colour(ThemeColourRole::primaryText));
    drawCentredSpacedText(g, "METRONOME", parts.title, monoFont(14.5f, juce::Font::bold), 1.0f);

    paintDropdown(g, parts.type, "TYPE", metronomeTypeText(settings.type));
    paintDropdown(g, parts.countIn, "COUNT IN", metronomeCountInText(settings.countIn));
    paintGrid(g, parts);
    for (int knob = 0; knob < 4; ++knob)
        paintKnob(g, parts.knobs[static_cast<std::size_t>(knob)], knob);
}

void DesktopMetronomeModal::paintControlBase(juce::Graphics& g, juce::Rectangle<int> box) const
{
    // Boxes without room can arrive with zero or negative sizes, so they are dropped here before
    // any size is used.
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    g.setColour(theme.colour(ThemeColourRole::groupSelectorBackground));
    g.fillRect(box);
    const int underline = std::min(box.getHeight(), 1);
    g.setColour(theme.colour(ThemeColourRole::groupSelectorSelectedText).withAlpha(0.18f));
    g.fillRect(box.getX(), box.getBottom() - underline, box.getWidth(), underline);
}

void DesktopMetronomeModal::paintDropdown(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& label,
                                          const juce::String& value) const
{
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    paintControlBase(g, box);
    const int w = box.getWidth();
    const int h = box.getHeight();
    const int underline = std::min(h, 1);
    // The chevron box is a fifth of the width but at least 38, then limited by the height above
    // the underline and by the box itself. A 225 by 60 box gives 45: one pixel of separator and 44
    // for the sign.
    const int chevronBox = std::min({ std::max(38, w / 5), h - underline, w });
    const int separator = std::min(chevronBox, 1);
    const juce::Rectangle<int> chevronArea(box.getRight() - chevronBox + separator, box.getY(),
                                           std::max(0, chevronBox - separator), h - underline);
    const auto lineColour = theme.colour(ThemeColourRole::groupSelectorSelectedText).withAlpha(0.18f);
    g.setColour(lineColour);
    g.fillRect(box.getRight() - chevronBox, box.getY(), separator, h - underline);

    const int labelHeight = std::min(20, std::max(0, h - 14));
    const int textRoom = std::max(0, w - 28);
    // The text stops 10 pixels short of the chevron area. For a width of 225 that is 197 - 54 =
    // 143, and the inner minimum keeps it from going below 0 in a narrow box.
    const int labelWidth = textRoom - std::min(textRoom, chevronArea.getWidth() + 10);
    g.setColour(theme.colour(ThemeColourRole::groupSelectorText));
    drawLeftSpacedText(g, label, { box.getX() + 14, box.getY() + 7, labelWidth, labelHeight },
                       monoFont(10.5f, juce::Font::bold), 1.0f);
    const auto valueFont = monoFont(13.0f, juce::Font::bold);
    g.setColour(theme.colour(ThemeColourRole::groupSelectorSelectedText));
    drawLeftSpacedText(g, value,
                       { box.getX() + 14, box.getY() + 7 + labelHeight, labelWidth,
                         std::max(0, h - 14) - labelHeight },
                       valueFont, 1.0f);
    drawCentredSpacedText(g, "^", chevronArea, valueFont, 1.0f);
}

void DesktopMetronomeModal::paintGrid(juce::Graphics& g, const DesktopMetronomeModalLayout& parts) const
{
    const auto grid = parts.grid;
    if (grid.getWidth() <= 0 || grid.getHeight() <= 0)
        return;
    paintControlBase(g, grid);
    const auto font = monoFont(10.5f, juce::Font::bold);
    g.setColour(theme.colour(ThemeColourRole::groupSelectorText));
    drawLeftSpacedText(g, "GRID",
                       { grid.getX() + 14, grid.getY() + 7, std::max(0, grid.getWidth() - 28),
                         std::min(20, std::max(0, grid.getHeight() - 14)) },
                       font, 1.0f);
    for (std::size_t i = 0; i < parts.gridCells.size(); ++i)
    {
        const auto cell = parts.gridCells[i];
        if (cell.getWidth() <= 0 || cell.getHeight() <= 0)
            continue;
        // Cell i stands for divisions[i], so the cells and that array must keep the same order and
        // length. A division outside the array leaves all cells unselected.
        const bool current = settings.division == divisions[i];
        const auto area = cell.toFloat();
        g.setColour(theme.colour(current ? ThemeColourRole::selectedControlBackground
                                         : ThemeColourRole::inactiveControlBackground));
        g.fillRoundedRectangle(area, 4.0f);
        g.setColour(theme.colour(current ? ThemeColourRole::accent : ThemeColourRole::panelBorder));
        g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.0f);
        g.setColour(theme.colour(current ? ThemeColourRole::selectedControlText : ThemeColourRole::primaryText));
        drawCentredSpacedText(g, metronomeDivisionText(divisions[i]), cell, font, 1.0f);
    }
}

// Height is given out in order: up to 20 for the percentage, then up to 28 for the name, and the
// dial takes what remains. A shrinking panel therefore loses the dial before the texts.
void DesktopMetronomeModal::paintKnob(juce::Graphics& g, juce::Rectangle<int> box, int knob) const
{
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    const float value = knobValue(settings, knob);
    const int top = std::min(20, box.getHeight());
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    // The value is clamped for display only, and settings stay as they are. A value of 0.347 reads
    // 35%.
    drawCentredSpacedText(g, juce::String(juce::roundToInt(juce::jlimit(0.0f, 1.0f, value) * 100.0f)) + "%",
                          box.withHeight(top), monoFont(9.5f, juce::Font::bold), 1.0f);
    const int rest = box.getHeight() - top;
    const int nameBand = std::min(28, rest);
    const int dialBand = rest - nameBand;
    g.setColour(theme.colour(ThemeColourRole::secondaryText));
    drawCentredSpacedText(g, knobName(knob), { box.getX(), box.getBottom() - nameBand, box.getWidth(), nameBand },
                          monoFont(8.0f, juce::Font::bold), 1.0f);

    // The dial is the largest circle that fits, less 8 for a margin. A knob box of 108 by 152
    // leaves a band of 104 and a diameter of 96; a band of 8 or less draws no dial.
    const float diameter = static_cast<float>(std::min(dialBand, box.getWidth()) - 8);
    if (diameter <= 0.0f)
        return;
    const juce::Point<float> centre(static_cast<float>(box.getCentreX()),
                                    static_cast<float>(box.getY() + top) + static_cast<float>(dialBand) * 0.5f);
    const auto face = juce::Rectangle<float>(diameter, diameter).withCentre(centre);
    g.setColour(theme.colour(ThemeColourRole::timelineBackground)
                    .interpolatedWith(theme.colour(ThemeColourRole::modalBackground), 0.4f));
    g.fillEllipse(face);
    g.setColour(theme.colour(ThemeColourRole::panelBorder).withAlpha(0.96f));
    g.drawEllipse(face, std::max(1.7f, 0.045f * diameter));

    // The same clamp as for the text keeps the pointer inside the sweep, so a value over 1 stops
    // at the right end.
    const float angle = juce::jlimit(0.0f, 1.0f, value) * arcSweep + arcStart;
    // Fourteen segments per radian make each step about 4 degrees: the full sweep takes 63 and
    // half of it 32. The minimum of 8 also keeps the divisor in the loop above zero when the value
    // is 0.
    const int segments = std::max(8, juce::roundToInt(std::abs(angle - arcStart) * 14.0f));
    juce::Path arc;
    const float radius = 0.38f * diameter;
    arc.startNewSubPath(onCircle(centre, radius, arcStart));
    for (int i = 1; i <= segments; ++i)
        arc.lineTo(onCircle(centre, radius, arcStart + (angle - arcStart) * static_cast<float>(i)
                                                           / static_cast<float>(segments)));
    const auto accent = theme.colour(ThemeColourRole::accent);
    g.setColour(accent);
    g.strokePath(arc, juce::PathStrokeType(std::max(3.0f, 0.055f * diameter), juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));
    // The pointer starts 4 pixels out, just clear of the cap's radius of 3, and on a full-size
    // dial ends at 0.3 of the diameter, inside the arc at 0.38.
    g.drawLine({ onCircle(centre, 4.0f, angle), onCircle(centre, 0.3f * diameter, angle) },
               std::max(2.2f, 0.04f * diameter));
    g.setColour(theme.colour(ThemeColourRole::panelBorder).withAlpha(0.92f));
    g.fillEllipse(juce::Rectangle<float>(6.0f, 6.0f).withCentre(centre));
}

} // namespace nolk::desktop
