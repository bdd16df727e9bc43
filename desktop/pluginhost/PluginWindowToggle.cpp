/*
 * Draws a labelled on/off switch whose look follows the active flag. The owner changes the flag
 * through setActive, which asks for a repaint, and paintButton then picks the colours and the knob
 * position from it; theme changes repaint too.
 */
#include "desktop/pluginhost/PluginWindowToggle.h"

#include "platform/UnicodeText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

using ui::ThemeColourRole;

// The base class is initialised first and reads text before label moves it out.
PluginWindowToggle::PluginWindowToggle(ui::ThemeSettings& themeSettings, juce::String text, juce::String tooltip)
    : juce::Button(text), theme(themeSettings), label(std::move(text))
{
    setTooltip(tooltip);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

PluginWindowToggle::~PluginWindowToggle()
{
    theme.removeListener(*this);
}

bool PluginWindowToggle::setActive(bool shouldBeActive)
{
    if (active == shouldBeActive)
        return false;
    active = shouldBeActive;
    repaint();
    return true;
}

void PluginWindowToggle::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    // Inset by half a pixel and one pixel smaller each way, so the 1 px border covers whole
    // pixels. The max keeps an empty button from giving a negative size.
    const juce::Rectangle<float> outline(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                         static_cast<float>(std::max(0, w - 1)),
                                         static_cast<float>(std::max(0, h - 1)));
    const auto accent = theme.colour(ThemeColourRole::accent);

    auto face = theme.colour(active ? ThemeColourRole::selectedControlBackground
                                    : ThemeColourRole::inactiveControlBackground);
    if (isHighlighted)
        face = face.interpolatedWith(accent, 0.10f);
    if (isDown)
        face = face.interpolatedWith(accent, 0.18f);
    g.setColour(face);
    g.fillRoundedRectangle(outline, 5.0f);

    g.setColour((active ? accent : theme.colour(ThemeColourRole::panelBorder)).withAlpha(0.92f));
    g.drawRoundedRectangle(outline, 5.0f, 1.0f);

    // The switch gets its space first and the text what is left, less a gap of up to 4 px. A width
    // of 100 gives innerWidth 84, switchWidth 34, switchX at x + 58 and textWidth 46; a width of
    // 40 gives the switch all 24 inner pixels and the text 0.
    const int innerWidth = std::max(0, w - 16);
    const int switchWidth = std::min(innerWidth, 34);
    const int switchX = x + 8 + innerWidth - switchWidth;
    const int textWidth = (innerWidth - switchWidth) - std::min(innerWidth - switchWidth, 4);

    const juce::Rectangle<float> track(static_cast<float>(switchX + (switchWidth - 30) / 2),
                                       static_cast<float>(y + (h - 16) / 2), 30.0f, 16.0f);
    g.setColour(theme.colour(ThemeColourRole::panelBackground).withAlpha(active ? 0.48f : 0.72f));
    g.fillRoundedRectangle(track, 8.0f);

    g.setColour(active ? accent : theme.colour(ThemeColourRole::secondaryText));
    // The 12 px knob keeps 2 px from either end of the 30 px track: it starts at 2 when off and at
    // 16 when on, as 16 + 12 + 2 = 30.
    g.fillEllipse(track.getX() + (active ? 16.0f : 2.0f), track.getY() + 2.0f, 12.0f, 12.0f);

    g.setColour(theme.colour(active ? ThemeColourRole::selectedControlText : ThemeColourRole::primaryText));
    drawRightSpacedText(g, platform::upperCaseText(label), { x + 8, y, textWidth, h }, monoFont(9.4f, juce::Font::bold), 1.0f);
}

void PluginWindowToggle::themeChanged()
{
    repaint();
}

} // namespace nolk::desktop
