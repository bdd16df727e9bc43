/*
 * Implements a flat button whose paint layers a background, an underline and then either an icon
 * or the caption. The setters store one aspect of the look and repaint, and paintButton asks the
 * public colour, font and area methods for its values, so what they report is what is drawn. Mouse
 * events are split by modifier: popup clicks bypass JUCE's button handling entirely, and the rest
 * go through it unchanged.
 */
#include "desktop/settings/SettingsUnderlineButton.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// How far hover and press move the background towards the selected text colour.
constexpr float hoverMix = 0.08f;
// A pressed button counts as hovered too, so both mixes apply in turn: 1 - 0.92 * 0.86 is about
// 0.21 of the way.
constexpr float pressMix = 0.14f;
} // namespace

SettingsUnderlineButton::SettingsUnderlineButton(ui::ThemeSettings& themeSettings, juce::String caption)
    : juce::Button(caption), theme(themeSettings)
{
    // An icon replaces the caption on screen, so the title and description keep the name available
    // to accessibility clients.
    setTitle(caption);
    setDescription(caption);
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

SettingsUnderlineButton::~SettingsUnderlineButton()
{
    theme.removeListener(*this);
}

void SettingsUnderlineButton::setSelected(bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void SettingsUnderlineButton::setIcon(Icon newIcon)
{
    if (iconShown == newIcon)
        return;
    iconShown = newIcon;
    repaint();
}

void SettingsUnderlineButton::setUnderlineColourRole(ui::ThemeColourRole role)
{
    underlineRole = role;
    repaint();
}

void SettingsUnderlineButton::setTextTracking(float tracking)
{
    captionTracking = tracking;
    repaint();
}

juce::Rectangle<float> SettingsUnderlineButton::iconArea() const
{
    const auto inner = getLocalBounds().reduced(4, 8);
    // The clamps keep the side from going negative on a tiny button. At 100 by 30 the height
    // decides: min(18, 92, 14) gives a 14 px square at (43, 8).
    const auto side = std::min({ 18, std::max(0, getWidth() - 8), std::max(0, getHeight() - 16) });
    return inner.withSizeKeepingCentre(side, side).toFloat();
}

juce::Colour SettingsUnderlineButton::underlineColour() const
{
    // A custom role replaces the colour in both states; selection changes only its opacity here
    // and the line's thickness in paintButton.
    const auto base = theme.colour(underlineRole.value_or(ui::ThemeColourRole::groupSelectorSelectedText));
    return base.withMultipliedAlpha(selected ? 1.0f : 0.16f);
}

juce::Colour SettingsUnderlineButton::contentColour() const
{
    const auto colour = theme.colour(selected ? ui::ThemeColourRole::groupSelectorSelectedText
                                              : ui::ThemeColourRole::groupSelectorText);
    // A button that does nothing now (IMPORT with no import asked for) must not look like one
    // that does.
    return isEnabled() ? colour : colour.withMultipliedAlpha(0.35f);
}

juce::Font SettingsUnderlineButton::captionFont() const
{
    // A caption wider than a narrow button shrinks to fit it rather than being cut.
    return fittedSettingsSpacedFont(monoFont(getWidth() < 96 ? 10.0f : 11.0f, juce::Font::bold), getButtonText(),
                                    std::max(0, getWidth() - 8), 0.75f);
}

void SettingsUnderlineButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto selectedText = theme.colour(ui::ThemeColourRole::groupSelectorSelectedText);
    auto background = theme.colour(ui::ThemeColourRole::groupSelectorBackground);
    if (highlighted)
        background = background.interpolatedWith(selectedText, hoverMix);
    if (down)
        background = background.interpolatedWith(selectedText, pressMix);
    g.fillAll(background);

    const auto bounds = getLocalBounds();
    // A button lower than its line gets a line of its own height, so the fill never starts above
    // the bounds.
    const auto lineHeight = std::min(bounds.getHeight(), selected ? 3 : 1);
    g.setColour(underlineColour());
    g.fillRect(bounds.withTop(bounds.getBottom() - lineHeight));

    g.setColour(contentColour());
    const auto area = iconArea();
    const auto u = area.getWidth();
    const auto ox = area.getX();
    const auto oy = area.getY();
    // Shapes are fractions of the icon square, so they scale with it: at 18 px the stop square is
    // about 10 px wide and the record circle 10.8 px. Each icon returns, so the caption is drawn
    // only for Icon::none.
    switch (iconShown)
    {
    case Icon::stop:
        g.fillRect(area.reduced(0.22f * u));
        return;
    case Icon::play:
    {
        juce::Path triangle;
        triangle.addTriangle(ox + 0.3f * u, oy + 0.18f * u, ox + 0.3f * u, oy + 0.82f * u, ox + 0.8f * u,
                             oy + 0.5f * u);
        g.fillPath(triangle);
        return;
    }
    case Icon::record:
        g.fillEllipse(area.reduced(0.2f * u));
        return;
    case Icon::none:
        break;
    }
    // The 4 px side insets match the width - 8 that captionFont fits the text to; change both
    // together.
    drawCentredSpacedText(g, getButtonText(), bounds.reduced(4, 0), captionFont(), captionTracking.value_or(1.0f));
}

void SettingsUnderlineButton::mouseDown(const juce::MouseEvent& event)
{
    // A popup click belongs to onSecondaryClick: it must not press the button.
    if (event.mods.isPopupMenu())
        return;
    juce::Button::mouseDown(event);
}

void SettingsUnderlineButton::mouseUp(const juce::MouseEvent& event)
{
    // JUCE's release event still carries the button that was let go, so this test matches the one
    // in mouseDown. The secondary click fires on release, wherever the pointer is by then, and the
    // base class must not see a release whose press it never got.
    if (event.mods.isPopupMenu())
    {
        if (onSecondaryClick)
            onSecondaryClick(event);
        return;
    }
    juce::Button::mouseUp(event);
}

} // namespace nolk::desktop
