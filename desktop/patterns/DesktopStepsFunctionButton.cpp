/*
 * Draws a flat button whose hover, press and toggled looks derive from theme colours. The owner
 * sets toggledOn and must call repaint() itself, because it is a plain field; a theme change
 * repaints through the listener.
 */
#include "desktop/patterns/DesktopStepsFunctionButton.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopStepsFunctionButton::DesktopStepsFunctionButton(ui::ThemeSettings& themeToUse, const juce::String& text)
    : juce::Button(text), theme(themeToUse)
{
    setButtonText(text);
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

DesktopStepsFunctionButton::~DesktopStepsFunctionButton()
{
    // The theme keeps a reference to this button, so it must be dropped before the button goes.
    theme.removeListener(*this);
}

void DesktopStepsFunctionButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto selected = theme.colour(ui::ThemeColourRole::groupSelectorSelectedText);
    auto background = theme.colour(ui::ThemeColourRole::groupSelectorBackground);
    // The two tints stack: hovered and pressed together move the background about 21% towards the
    // selected colour (1 - 0.92 * 0.86).
    if (isMouseOver)
        background = background.interpolatedWith(selected, 0.08f);
    if (isButtonDown)
        background = background.interpolatedWith(selected, 0.14f);
    g.fillAll(background);

    // A button only 2 px high gets a 2 px underline instead of 3, so the bar never starts above
    // the top edge.
    const int underline = std::min(toggledOn ? 3 : 1, getHeight());
    g.setColour(selected.withAlpha(toggledOn ? 1.0f : 0.16f));
    g.fillRect(0, getHeight() - underline, getWidth(), underline);

    g.setColour(toggledOn ? selected : theme.colour(ui::ThemeColourRole::groupSelectorText));
    drawCentredSpacedText(g, getButtonText(), { 2, 0, std::max(getWidth() - 4, 0), getHeight() }, monoFont(10.0f, 1),
                          1.0f);
}

} // namespace nolk::desktop
