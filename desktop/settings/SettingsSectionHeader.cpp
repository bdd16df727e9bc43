/*
 * Draws a settings heading and the thin rule below it in a free function that takes any area and
 * alignment; the component calls it with its whole bounds and left alignment. The component
 * listens to the theme from construction to destruction and repaints on a change, which looks the
 * colours up again.
 */
#include "desktop/settings/SettingsSectionHeader.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

void drawSettingsSectionHeader(juce::Graphics& g, ui::ThemeSettings& theme, const juce::String& text,
                               juce::Rectangle<int> area, SettingsHeaderTextAlign align)
{
    g.setColour(theme.colour(ui::ThemeColourRole::secondaryText));
    const auto font = fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::bold), text, area.getWidth(), 0.82f);
    // The bottom 5 px stay free of text to set it off from the rule: a 24 px area gives the text
    // 19 px and the rule its last row.
    const auto textArea = area.withHeight(std::max(0, area.getHeight() - 5));
    switch (align)
    {
    case SettingsHeaderTextAlign::left:
        drawLeftSpacedText(g, text, textArea, font, 1.0f);
        break;
    case SettingsHeaderTextAlign::centred:
        drawCentredSpacedText(g, text, textArea, font, 1.0f);
        break;
    case SettingsHeaderTextAlign::right:
        drawRightSpacedText(g, text, textArea, font, 1.0f);
        break;
    }
    g.setColour(theme.colour(ui::ThemeColourRole::panelBorder).withMultipliedAlpha(0.54f));
    // An area of no height gets no rule.
    const auto rule = std::min(area.getHeight(), 1);
    g.fillRect(area.withTop(area.getBottom() - rule));
}

SettingsSectionHeader::SettingsSectionHeader(ui::ThemeSettings& themeSettings, juce::String text)
    : theme(themeSettings), heading(std::move(text))
{
    theme.addListener(*this);
}

SettingsSectionHeader::~SettingsSectionHeader()
{
    theme.removeListener(*this);
}

void SettingsSectionHeader::paint(juce::Graphics& g)
{
    drawSettingsSectionHeader(g, theme, heading, getLocalBounds(), SettingsHeaderTextAlign::left);
}

} // namespace nolk::desktop
