/*
 * Draws a flat, theme-coloured text button whose emphasis is a single flag. Hover and press tint
 * the background, and the flag sets the strength of the bottom line and the text colour. Theme
 * changes and flag changes just request a repaint, since colours are looked up on each paint.
 */
#include "ui/padeditor/ResampleConfirmButton.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

ResampleConfirmButton::ResampleConfirmButton(ThemeSettings& themeToUse, const juce::String& text)
    : juce::Button(text), theme(themeToUse)
{
    // The destructor removes this registration, so the theme must outlive the button.
    theme.addListener(*this);
    setButtonText(text);
    setTitle(text);
    setDescription(text);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

ResampleConfirmButton::~ResampleConfirmButton()
{
    theme.removeListener(*this);
}

void ResampleConfirmButton::setPrimary(bool isPrimary)
{
    primary = isPrimary;
    repaint();
}

void ResampleConfirmButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ThemeColourRole;
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    auto fill = theme.colour(Role::groupSelectorBackground);
    // The tints stack: hovered and pressed together leave 0.92 * 0.86 of the background, about 21%
    // selected-text colour.
    if (highlighted)
        fill = fill.interpolatedWith(selectedText, 0.08f);
    if (down)
        fill = fill.interpolatedWith(selectedText, 0.14f);
    g.setColour(fill);
    g.fillRect(getLocalBounds());

    // Limited to the button's height so the line cannot start above the top edge.
    const auto lineHeight = std::min(primary ? 3 : 1, getHeight());
    g.setColour(selectedText.withMultipliedAlpha(primary ? 1.0f : 0.16f));
    g.fillRect(0, getHeight() - lineHeight, getWidth(), lineHeight);

    g.setColour(primary ? selectedText : theme.colour(Role::groupSelectorText));
    const auto font = desktop::monoFont(getWidth() >= 92 ? 10.5f : 9.5f, juce::Font::bold);
    drawCentredSpacedText(g, getButtonText(), { 3, 0, std::max(0, getWidth() - 6), getHeight() }, font, 1.0f);
}

} // namespace nolk::ui
