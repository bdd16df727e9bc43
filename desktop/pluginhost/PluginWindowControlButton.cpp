/*
 * Draws a close cross as two crossing lines in the theme's text colour, tinted towards the accent
 * while highlighted or pressed, and repaints when the theme changes.
 */
#include "desktop/pluginhost/PluginWindowControlButton.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

PluginWindowControlButton::PluginWindowControlButton(ui::ThemeSettings& themeSettings, const juce::String& name)
    : juce::Button(name), theme(themeSettings)
{
    theme.addListener(*this);
}

PluginWindowControlButton::~PluginWindowControlButton()
{
    theme.removeListener(*this);
}

void PluginWindowControlButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto accent = theme.colour(ThemeColourRole::accent);
    auto colour = theme.colour(ThemeColourRole::primaryText);
    if (isHighlighted)
        colour = colour.interpolatedWith(accent, 0.18f);
    // Applied on top of the highlight tint: with both flags set, opaque colours end up 1 - 0.82 *
    // 0.72, about 41 percent, accent.
    if (isDown)
        colour = colour.interpolatedWith(accent, 0.28f);
    g.setColour(colour);

    constexpr float size = 11.0f;
    const auto bounds = getLocalBounds().toFloat();
    // Centres the 11 px cross: a width of 31 puts cx at 10.
    const float cx = bounds.getX() + (bounds.getWidth() - size) / 2.0f;
    const float cy = bounds.getY() + (bounds.getHeight() - size) / 2.0f;
    g.drawLine(cx, cy, cx + size, cy + size, 1.55f);
    g.drawLine(cx + size, cy, cx, cy + size, 1.55f);
}

void PluginWindowControlButton::themeChanged()
{
    repaint();
}

} // namespace nolk::desktop
