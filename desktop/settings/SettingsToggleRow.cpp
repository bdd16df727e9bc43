/*
 * Implements a settings row that keeps its own on/off state apart from JUCE's toggle state. A
 * click flips the state, reports it and repaints, while setOn only stores and repaints, so a
 * handler may call setOn without being called again. Painting and titleArea both take their widths
 * from columnsFor, which keeps the reported title area equal to the drawn one.
 */
#include "desktop/settings/SettingsToggleRow.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
struct Columns
{
    int innerWidth;
    int innerHeight;
    int box;
    int gap;
    int state;
    int text;
};

// Serves the columns in order of importance, so a narrow row loses its text first, then the state,
// the gap and the box. Width 400 gives 376 inside the 12 px margins: 20 + 10 + 52, leaving 294 for
// text. Width 60 gives 36: 20 + 10, 6 for the state and none for text.
Columns columnsFor(int w, int h)
{
    Columns c {};
    c.innerWidth = std::max(0, w - 24);
    c.innerHeight = std::max(0, h - 12);
    c.box = std::min(20, c.innerWidth);
    c.gap = std::min(10, c.innerWidth - c.box);
    c.state = std::min(52, c.innerWidth - c.box - c.gap);
    c.text = c.innerWidth - c.box - c.gap - c.state;
    return c;
}
} // namespace

SettingsToggleRow::SettingsToggleRow(ui::ThemeSettings& themeSettings, juce::String title, juce::String description)
    : juce::Button(title), theme(themeSettings), titleText(std::move(title)), descriptionText(std::move(description))
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The flip lives in onClick, so owners must use onToggle and leave onClick alone. The state
    // changes before the report, so isOn already agrees inside the handler; the handler must not
    // delete the row, because repaint follows.
    onClick = [this] {
        on = !on;
        if (onToggle)
            onToggle(on);
        repaint();
    };
}

SettingsToggleRow::~SettingsToggleRow()
{
    theme.removeListener(*this);
}

void SettingsToggleRow::setOn(bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    repaint();
}

juce::Rectangle<int> SettingsToggleRow::titleArea() const
{
    const auto c = columnsFor(getWidth(), getHeight());
    // The blank test must match the one in paintButton, or the title and description would overlap
    // or leave a hole. At height 48 the title takes 22 of the inner 36 px and the description the
    // other 14.
    const int th = descriptionText.trim().isNotEmpty() ? std::min(22, c.innerHeight) : c.innerHeight;
    return { 12 + c.box + c.gap, 6, c.text, th };
}

void SettingsToggleRow::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto c = columnsFor(w, h);
    const auto accent = theme.colour(ui::ThemeColourRole::accent);

    auto background = theme.colour(ui::ThemeColourRole::groupSelectorBackground);
    if (highlighted)
        background = background.interpolatedWith(accent, 0.1f);
    if (down)
        background = background.interpolatedWith(accent, 0.18f);
    g.setColour(background);
    g.fillRect(3, 1, std::max(0, w - 6), std::max(0, h - 2));

    g.setColour(theme.colour(ui::ThemeColourRole::panelBorder).withMultipliedAlpha(0.72f));
    const int separator = std::min(h, 1);
    g.fillRect(0, h - separator, w, separator);

    const juce::Rectangle<int> box(12 + (c.box - 15) / 2, 6 + (c.innerHeight - 15) / 2, 15, 15);
    g.setColour(accent.withMultipliedAlpha(on ? 0.92f : 0.34f));
    g.drawRect(box, 1);
    if (on)
        g.fillRect(box.reduced(3));

    const auto title = titleArea();
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawLeftSpacedText(g, titleText, title,
                       fittedSettingsSpacedFont(monoFont(12.0f, juce::Font::bold), titleText, c.text, 0.82f), 1.0f);
    if (descriptionText.trim().isNotEmpty())
    {
        g.setColour(theme.colour(ui::ThemeColourRole::secondaryText));
        drawLeftSpacedText(
            g, descriptionText, { title.getX(), 6 + title.getHeight(), c.text, c.innerHeight - title.getHeight() },
            fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::plain), descriptionText, c.text, 0.82f), 1.0f);
    }

    g.setColour(on ? accent : theme.colour(ui::ThemeColourRole::secondaryText));
    drawRightSpacedText(g, on ? "ON" : "OFF", { 12 + c.innerWidth - c.state, 6, c.state, c.innerHeight },
                        monoFont(10.5f, juce::Font::bold), 1.0f);
}

} // namespace nolk::desktop
