/*
 * Draws a shortcut text as a button that is filled only while hovered or pressed. The text lives
 * in the base class's button text, which showText() sets together with the accessibility strings
 * and paintButton() reads back.
 */
#include "desktop/settings/ShortcutKeyButton.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

ShortcutKeyButton::ShortcutKeyButton(ui::ThemeSettings& themeSettings, juce::String text)
    : juce::Button(text), theme(themeSettings)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Called here as well, so that the title and description are set from the start.
    showText(text);
}

ShortcutKeyButton::~ShortcutKeyButton()
{
    theme.removeListener(*this);
}

void ShortcutKeyButton::showText(const juce::String& text)
{
    setButtonText(text);
    setTitle(text);
    setDescription(text);
    repaint();
}

void ShortcutKeyButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    using R = ui::ThemeColourRole;
    const int w = getWidth();
    const int h = getHeight();
    if (highlighted || down)
    {
        g.setColour(theme.colour(R::inactiveControlBackground).interpolatedWith(theme.colour(R::accent), down ? 0.2f : 0.1f));
        // The half-pixel inset keeps the fill within the bounds: at a width of 100 it runs from
        // 0.5 to 99.5.
        g.fillRoundedRectangle(0.5f, 0.5f, static_cast<float>(std::max(0, w - 1)), static_cast<float>(std::max(0, h - 1)),
                               5.0f);
    }
    // "NONE" is put in while painting; the button text itself stays empty.
    const auto text = getButtonText().isEmpty() ? juce::String("NONE") : getButtonText();
    const int textWidth = std::max(0, w - 12);
    g.setColour(theme.colour(R::accent));
    drawCentredSpacedText(g, text, { 6, 0, textWidth, h },
                          fittedSettingsSpacedFont(monoFont(w < 116 ? 10.5f : 12.0f, juce::Font::bold), text,
                                                   textWidth, 0.82f),
                          1.0f);
}

} // namespace nolk::desktop
