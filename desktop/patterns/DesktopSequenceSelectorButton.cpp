/*
 * Paints a text button that has no background at rest, reading its colours from the theme on every
 * paint. It listens to the theme while it lives, and the caption set from outside is what gets
 * drawn.
 */
#include "desktop/patterns/DesktopSequenceSelectorButton.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopSequenceSelectorButton::DesktopSequenceSelectorButton(ui::ThemeSettings& themeToUse)
    : juce::Button("SEQUENCE"), theme(themeToUse)
{
    setButtonText("1");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

DesktopSequenceSelectorButton::~DesktopSequenceSelectorButton()
{
    theme.removeListener(*this);
}

void DesktopSequenceSelectorButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    // The fill moves the control background towards the accent, by 10 percent when hovered and 20
    // when pressed.
    if (highlighted || down)
    {
        g.setColour(theme.colour(ui::ThemeColourRole::inactiveControlBackground).interpolatedWith(accent, down ? 0.2f : 0.1f));
        g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(0.5f), 5.0f);
    }
    g.setColour(accent);
    ui::drawCentredSpacedText(g, getButtonText(), getLocalBounds(), monoFont(14.0f, 1), 1.0f);
}

} // namespace nolk::desktop
