/*
 * Draws a clickable settings row for one theme colour: a strip and a swatch in that colour, its
 * hex value and its label. paintButton reads the theme afresh each time and takes the column
 * rectangles from columnsFor, which depends on the size alone. The row is registered as a theme
 * listener from construction to destruction.
 */
#include "desktop/settings/ColorRow.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

ColorRow::ColorRow(ui::ThemeSettings& themeSettings, ui::ThemeColourRole colourRole)
    : juce::Button(ui::themeColourRoleLabel(colourRole)), theme(themeSettings), role(colourRole)
{
    setButtonText(ui::themeColourRoleLabel(colourRole));
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

ColorRow::~ColorRow()
{
    // Without this the theme would go on notifying a destroyed row.
    theme.removeListener(*this);
}

ColorRow::Columns ColorRow::columnsFor(int width, int height)
{
    // Each column takes what it asks for of what is left, so a narrow row loses its label first.
    const int inner = std::max(0, width - 24);
    const int innerHeight = std::max(0, height - 14);
    int left = inner;
    // The order of the calls sets the priority. At width 100 there are 76 pixels inside: strip,
    // gap, swatch and gap use 74, the hex column gets 2 and the label none.
    const auto take = [&left](int wanted) {
        const int got = std::min(wanted, left);
        left -= got;
        return got;
    };
    const int strip = take(4);
    take(12);
    const int swatch = take(44);
    const int swatchGap = take(14);
    const int hex = take(92);
    take(14);
    const int label = left;

    Columns c;
    c.strip = { 12, 7, strip, innerHeight };
    // The swatch and hex value are placed from the right edge, the strip and label from the left.
    // At width 300 the label covers 28 to 124, the hex value starts at 138 and the swatch at 244.
    c.swatch = { 12 + inner - swatch, 11, swatch, std::max(0, height - 22) };
    c.hex = { 12 + inner - swatch - swatchGap - hex, 7, hex, innerHeight };
    c.label = { 28, 7, label, innerHeight };
    return c;
}

void ColorRow::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    using R = ui::ThemeColourRole;
    const int w = getWidth();
    const int h = getHeight();
    const int lineWidth = std::max(0, w - 6);

    auto background = theme.colour(R::modalBackground).interpolatedWith(theme.colour(R::groupSelectorBackground), 0.42f);
    if (highlighted)
        background = background.interpolatedWith(theme.colour(R::accent), 0.08f);
    // Adds to the hover tint: a row both hovered and pressed ends up about 21 % accent, since 1 -
    // 0.92 × 0.86 = 0.21.
    if (down)
        background = background.interpolatedWith(theme.colour(R::accent), 0.14f);
    g.setColour(background);
    g.fillRect(3, 0, lineWidth, h);

    g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(highlighted ? 0.9f : 0.54f));
    // At height 0 the line vanishes too.
    const int line = std::min(h, 1);
    g.fillRect(3, h - line, lineWidth, line);
    // The bottom line is drawn in every state, the top one only on hover or press, in the same
    // colour.
    if (highlighted || down)
        g.fillRect(3, 0, lineWidth, line);

    const auto colour = theme.colour(role);
    const auto columns = columnsFor(w, h);
    g.setColour(colour);
    g.fillRect(columns.strip);
    // Rows up to 22 pixels high have no room for the swatch, so its border is skipped as well.
    if (!columns.swatch.isEmpty())
    {
        g.fillRect(columns.swatch);
        g.setColour(theme.colour(R::inactiveControlBorder));
        g.drawRect(columns.swatch, 1);
    }

    g.setColour(theme.colour(R::secondaryText));
    drawRightSpacedText(g, ui::ThemePalette::colourToDisplayHex(colour), columns.hex, monoFont(10.5f, juce::Font::plain),
                        1.0f);
    const auto label = getButtonText();
    g.setColour(theme.colour(R::primaryText));
    drawLeftSpacedText(g, label, columns.label,
                       fittedSettingsSpacedFont(monoFont(12.0f, juce::Font::bold), label, columns.label.getWidth(), 0.82f),
                       1.0f);
}

} // namespace nolk::desktop
