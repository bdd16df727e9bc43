/*
 * Lays out and paints the stem list's rows and the field behind them. A row's paint asks
 * geometryFor for three boxes, then draws the check box, title and detail into them according to
 * its selected flag. Nothing here changes that flag, so whoever flips it must also see that the
 * row is repainted. Colours are looked up in the theme at paint time rather than kept, so a
 * repaint is enough to pick up a new theme.
 */
#include "desktop/settings/SettingsRenderStemRows.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "desktop/settings/SettingsRenderTextScale.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{
// The base class is initialised first, so it reads titleText before the title member takes it by
// move.
SettingsRenderModal::StemToggleRow::StemToggleRow(ui::ThemeSettings& themeSettings, juce::String titleText,
                                                  juce::String detailText, int indentPixels)
    : juce::Button(titleText), title(std::move(titleText)), detail(std::move(detailText)), indent(indentPixels),
      theme(themeSettings)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

SettingsRenderModal::StemToggleRow::~StemToggleRow()
{
    // Pairs with addListener in the constructor; without it the theme would go on notifying a
    // destroyed row.
    theme.removeListener(*this);
}

// Splits the width inside an 8 px margin into indent, check column, gap and text, each capped by
// what remains, so no text width turns negative. A 300 by 30 row at the origin with indent 16 and
// a detail has iw 284 and tw 242: the check box lands at (26, 8), the title at x 50 with width
// 154, and the detail at x 204 with width 88.
SettingsRenderModal::StemToggleRow::Geometry
SettingsRenderModal::StemToggleRow::geometryFor(juce::Rectangle<int> bounds, int indent, bool hasDetail)
{
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto iw = std::max(0, bounds.getWidth() - 16);
    const auto ih = std::max(0, bounds.getHeight() - 6);
    const auto indentUsed = std::min(indent, iw);
    const auto bx = x + 8 + indentUsed;
    const auto ba = std::min(iw - indentUsed, 18);
    const auto rest = iw - indentUsed - ba;
    const auto gap = std::min(rest, 8);
    const auto tw = rest - gap;
    const auto dw = hasDetail ? std::min(tw, 88) : 0;

    Geometry geometry;
    geometry.box = { bx + (ba - 14) / 2, y + 3 + (ih - 14) / 2, 14, 14 };
    geometry.title = { bx + ba + gap, y + 3, tw - dw, ih };
    geometry.detail = { x + 8 + iw - dw, y + 3, dw, ih };
    return geometry;
}

void SettingsRenderModal::StemToggleRow::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ui::ThemeColourRole;
    const auto bounds = getLocalBounds();
    const auto tint = theme.colour(Role::groupSelectorSelectedText);
    auto background = theme.colour(Role::groupSelectorBackground);
    // JUCE reports a pressed button as highlighted too, so both mixes apply: 1 - 0.92 * 0.86 puts
    // it about 21% of the way to the tint.
    if (highlighted)
        background = background.interpolatedWith(tint, 0.08f);
    if (down)
        background = background.interpolatedWith(tint, 0.14f);
    g.setColour(background);
    g.fillRect(bounds.getX() + 3, bounds.getY() + 1, std::max(0, bounds.getWidth() - 6),
               std::max(0, bounds.getHeight() - 2));

    const auto geometry = geometryFor(bounds, indent, detail.isNotEmpty());
    g.setColour(tint.withAlpha(selected ? 0.9f : 0.25f));
    g.drawRect(geometry.box, 1);
    if (selected)
        g.fillRect(geometry.box.getX() + 3, geometry.box.getY() + 3, 8, 8);

    const auto titleFont = indent == 0 ? monoFont(11.0f, 1) : monoFont(10.5f, 0);
    g.setColour(theme.colour(Role::groupSelectorText));
    drawLeftSpacedText(g, title, geometry.title,
                       fittedSettingsSpacedFont(titleFont, title, geometry.title.getWidth(), renderTextMinimumScale),
                       1.0f);
    if (detail.isNotEmpty())
    {
        g.setColour(theme.colour(Role::secondaryText));
        drawRightSpacedText(
            g, detail, geometry.detail,
            fittedSettingsSpacedFont(monoFont(9.5f, 0), detail, geometry.detail.getWidth(), renderTextMinimumScale),
            1.0f);
    }
}

SettingsRenderModal::StemListContent::StemListContent(ui::ThemeSettings& themeSettings) : theme(themeSettings)
{
    setName("stemListContent");
}

void SettingsRenderModal::StemListContent::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto bounds = getLocalBounds();
    // The half-pixel inset centres the 1 px outline on whole pixels, so it stays sharp, and the
    // lost pixel of width and height keeps it inside the bounds.
    const juce::Rectangle<float> field(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                       static_cast<float>(std::max(0, bounds.getWidth() - 1)),
                                       static_cast<float>(std::max(0, bounds.getHeight() - 1)));
    g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(0.42f));
    g.fillRoundedRectangle(field, 5.0f);
    g.setColour(theme.colour(Role::inactiveControlBorder));
    g.drawRoundedRectangle(field, 5.0f, 1.0f);
    if (!empty)
        return;
    const juce::String text("NO STEM SOURCES");
    const auto width = std::max(0, bounds.getWidth() - 20);
    g.setColour(theme.colour(Role::secondaryText));
    drawCentredSpacedText(g, text, { bounds.getX() + 10, bounds.getY() + 10, width, std::max(0, bounds.getHeight() - 20) },
                          fittedSettingsSpacedFont(monoFont(11.0f, 1), text, width, renderTextMinimumScale), 1.0f);
}

} // namespace nolk::desktop
