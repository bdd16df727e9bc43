/*
 * Draws a captioned card the size of the overlay, which SettingsModal::resized sets to the
 * dialog's panel. It follows theme changes from construction to destruction, so the theme settings
 * must outlive it. It stays out of keyboard focus: it doesn't ask for it, and open brings it to
 * the front without taking it.
 */
#include "desktop/settings/SettingsModalOverlay.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

SettingsModalOverlay::SettingsModalOverlay(ui::ThemeSettings& themeSettings, const juce::String& caption)
    : juce::Component(caption), theme(themeSettings), captionText(caption)
{
    theme.addListener(*this);
    setWantsKeyboardFocus(false);
}

SettingsModalOverlay::~SettingsModalOverlay()
{
    theme.removeListener(*this);
}

void SettingsModalOverlay::open()
{
    setVisible(true);
    toFront(false);
}

void SettingsModalOverlay::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(theme.colour(ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(bounds, 8.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 8.0f, 1.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawCentredSpacedText(g, captionText, getLocalBounds().reduced(16), monoFont(14.0f, juce::Font::bold), 1.0f);
}

} // namespace nolk::desktop
