/*
 * Draws an "X" from theme colours read at each paint, so a theme change needs only a repaint. The
 * listener registration lasts from constructor to destructor, and the theme settings must outlive
 * the button.
 */
#include "desktop/settings/SettingsCloseButton.h"

#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

SettingsCloseButton::SettingsCloseButton(ui::ThemeSettings& themeSettings)
    : juce::Button("Close settings"), theme(themeSettings)
{
    setTitle("Close settings");
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

SettingsCloseButton::~SettingsCloseButton()
{
    theme.removeListener(*this);
}

void SettingsCloseButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    auto colour = theme.colour(ui::ThemeColourRole::primaryText);
    if (highlighted)
        colour = colour.interpolatedWith(accent, 0.45f);
    // Runs after the hover blend, so a pressed button shows the full accent.
    if (down)
        colour = accent;
    g.setColour(colour);
    g.setFont(monoFont(18.0f, juce::Font::bold));
    g.drawText("X", getLocalBounds(), juce::Justification::centred, false);
}

} // namespace nolk::desktop
