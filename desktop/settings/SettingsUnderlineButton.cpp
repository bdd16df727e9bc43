#include "desktop/settings/SettingsUnderlineButton.h"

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
constexpr float pressMix = 0.16f;
} // namespace

SettingsUnderlineButton::SettingsUnderlineButton(ui::ThemeSettings& themeSettings, const juce::String& caption)
    : juce::Button(caption), theme(themeSettings)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

SettingsUnderlineButton::~SettingsUnderlineButton()
{
    theme.removeListener(*this);
}

void SettingsUnderlineButton::setLit(bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
}

void SettingsUnderlineButton::setIconKind(IconKind kind)
{
    icon = kind;
    repaint();
}

void SettingsUnderlineButton::setUnderlineColourOverride(ui::ThemeColourRole role)
{
    underlineRole = role;
    underlineOverridden = true;
    repaint();
}

void SettingsUnderlineButton::setTrackingOverride(float newTracking)
{
    tracking = newTracking;
    trackingOverridden = true;
    repaint();
}

juce::Rectangle<float> SettingsUnderlineButton::iconArea() const
{
    const auto size = std::max(0, std::min({ getWidth() - 8, getHeight() - 16, 18 }));
    return getLocalBounds().toFloat().withSizeKeepingCentre(static_cast<float>(size), static_cast<float>(size));
}

juce::Colour SettingsUnderlineButton::underlineColour() const
{
    const auto base = theme.colour(underlineOverridden ? underlineRole
                                                       : ui::ThemeColourRole::groupSelectorSelectedText);
    return lit ? base : base.withAlpha(0.16f);
}

juce::Colour SettingsUnderlineButton::contentColour() const
{
    return theme.colour(lit ? ui::ThemeColourRole::groupSelectorSelectedText : ui::ThemeColourRole::groupSelectorText);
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
    const auto lineHeight = lit ? 3 : 1;
    g.setColour(underlineColour());
    g.fillRect(bounds.withTop(bounds.getBottom() - lineHeight));

    g.setColour(contentColour());
    const auto area = iconArea();
    switch (icon)
    {
    case IconKind::stop:
        g.fillRect(area);
        return;
    case IconKind::play:
    {
        juce::Path triangle;
        triangle.addTriangle(area.getX(), area.getY(), area.getRight(), area.getCentreY(), area.getX(),
                             area.getBottom());
        g.fillPath(triangle);
        return;
    }
    case IconKind::record:
        g.fillEllipse(area);
        return;
    case IconKind::caption:
        break;
    }
    const auto font = monoFont(getWidth() < 96 ? 10.0f : 11.0f, juce::Font::bold);
    drawCentredSpacedText(g, getButtonText(), bounds.reduced(4, 0), font, trackingOverridden ? tracking : 1.0f);
}

} // namespace nolk::desktop
