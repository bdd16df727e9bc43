/*
 * Paints a labelled field from the stored texts and the theme's current colours, so the setters
 * only store and ask for a repaint. The label and value also form the accessible title, which
 * updateTitle has to rebuild after either changes. The field listens to the theme from constructor
 * to destructor.
 */
#include "desktop/settings/SettingsDropdownButton.h"

#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

// The base class is built first and copies the label, so moving it into labelText afterwards is
// harmless. The first title ends in "NOT SET", the initial value.
SettingsDropdownButton::SettingsDropdownButton(ui::ThemeSettings& themeSettings, juce::String label)
    : juce::Button(label), theme(themeSettings), labelText(std::move(label))
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    updateTitle();
}

SettingsDropdownButton::~SettingsDropdownButton()
{
    theme.removeListener(*this);
}

void SettingsDropdownButton::updateTitle()
{
    setTitle(labelText + ": " + valueText);
}

void SettingsDropdownButton::setValueText(juce::String value, juce::String detail)
{
    valueText = value.isEmpty() ? juce::String("NOT SET") : std::move(value);
    detailText = std::move(detail);
    updateTitle();
    repaint();
}

void SettingsDropdownButton::setLabelText(juce::String label)
{
    label = label.trim();
    if (label.isEmpty() || label == labelText)
        return;
    labelText = label;
    // Keeps the base button's own text in step, although paintButton draws labelText.
    setButtonText(label);
    updateTitle();
    repaint();
}

void SettingsDropdownButton::setMenuOpen(bool open)
{
    menuOpen = open;
    repaint();
}

void SettingsDropdownButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto selectedText = theme.colour(ui::ThemeColourRole::groupSelectorSelectedText);
    auto background = theme.colour(ui::ThemeColourRole::groupSelectorBackground);
    if (highlighted)
        background = background.interpolatedWith(selectedText, 0.08f);
    if (down)
        background = background.interpolatedWith(selectedText, 0.14f);
    g.fillAll(background);

    const auto tracking = textTracking > 0.0f ? textTracking : 1.0f;
    const int w = getWidth();
    const int h = getHeight();
    // The chevron box is a fifth of the width but at least 38, then cut to the field's height and
    // width: 200 x 48 gives 40, while 150 x 30 gives 38 cut to 30.
    const int c = std::min({ std::max(38, w / 5), h, w });
    const bool active = highlighted || down;

    g.setColour(selectedText.withMultipliedAlpha(active ? 0.45f : 0.18f));
    const int underline = std::min(h, active ? 2 : 1);
    g.fillRect(0, h - underline, w, underline);
    if (c > 0)
        g.fillRect(w - c, 0, 1, h);

    const int labelWidth = std::max(0, w - c - 38);
    // With 7 pixels kept above and below, the label takes up to 20 and the value the rest: a
    // height of 48 leaves 34, split into 20 and 14.
    const int labelHeight = std::min(20, std::max(0, h - 14));
    const juce::Rectangle<int> labelArea(14, 7, labelWidth, labelHeight);
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorText));
    drawLeftSpacedText(g, labelText, labelArea, monoFont(10.5f, juce::Font::bold), tracking);
    if (detailText.isNotEmpty())
        drawRightSpacedText(g, detailText, labelArea, monoFont(10.5f, juce::Font::plain), tracking);

    g.setColour(selectedText);
    const auto valueFont = monoFont(13.0f, juce::Font::bold);
    const juce::Rectangle<int> valueArea { 14, 7 + labelHeight, labelWidth, std::max(0, h - 14) - labelHeight };
    if (valueKeepsItsEnd)
        ui::drawFittedLine(g, valueText, valueArea, valueFont, tracking, juce::Justification::centredLeft);
    else
        drawLeftSpacedText(g, valueText, valueArea, valueFont, tracking);
    drawCentredSpacedText(g, menuOpen ? "v" : "^", { w - c + 1, 0, c - 1, h }, valueFont, tracking);
}

} // namespace nolk::desktop
