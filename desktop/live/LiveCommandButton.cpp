/*
 * Draws a flat text button whose active look is set by its owner: a click does not change it, so
 * the page calls setActive when the latch changes. The paint code mixes the hover and press tints
 * into the theme's background, then adds the underline and the caption. Colours are read from the
 * theme on each paint, so a repaint is enough after a theme change.
 */
#include "desktop/live/LiveCommandButton.h"

#include "desktop/live/LiveFittedText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
using Role = ui::ThemeColourRole;
}

DesktopLiveWorkspace::CommandButton::CommandButton(ui::ThemeSettings& themeToUse, const juce::String& caption)
    : juce::Button(caption), theme(themeToUse)
{
    setButtonText(caption);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void DesktopLiveWorkspace::CommandButton::setActive(bool on)
{
    if (active == on)
        return;
    active = on;
    repaint();
}

void DesktopLiveWorkspace::CommandButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    auto background = theme.colour(Role::groupSelectorBackground);
    // The tints add up: a button that is both hovered and pressed is 1 - 0.92 * 0.86, or about 21
    // percent, of the way to the text colour.
    if (highlighted && isEnabled())
        background = background.interpolatedWith(selectedText, 0.08f);
    if (down && isEnabled())
        background = background.interpolatedWith(selectedText, 0.14f);
    g.fillAll(background);

    const int underline = std::min(active ? 3 : 1, getHeight());
    g.setColour(selectedText.withAlpha(active ? 1.0f : 0.16f));
    g.fillRect(0, getHeight() - underline, getWidth(), underline);

    g.setColour(active ? selectedText : theme.colour(Role::groupSelectorText));
    drawLiveCentredSpacedText(g, getButtonText(), { 2, 0, std::max(getWidth() - 4, 0), getHeight() },
                              monoFont(getWidth() < 46 ? 8.8f : 9.8f, juce::Font::bold), 0.76f);
}

} // namespace nolk::desktop
