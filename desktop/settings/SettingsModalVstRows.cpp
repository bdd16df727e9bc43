/*
 * Draws the two kinds of row in the VST page's lists and turns clicks on them into callbacks. A
 * location row shows a folder's name above its path and has a button for removing it, while a
 * plug-in row is itself one large button that switches the plug-in on or off. Neither changes the
 * dialog's lists: the request goes out through onRemove or onEnabledChanged, and the owner decides
 * what follows. Both register with the theme when built and leave it when destroyed, so the theme
 * must outlive them. Painting works from the current size and clamps its widths, so very small
 * rows do not yield negative areas.
 */
#include "desktop/settings/SettingsModalVstRows.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "platform/UnicodeText.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
using R = ui::ThemeColourRole;

// The line takes the last pixel row inside the bounds, y 53 in a row 54 high, so neighbouring rows
// do not cover it.
void bottomLine(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> bounds)
{
    g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(0.72f));
    g.fillRect(bounds.getX(), bounds.getBottom() - 1, bounds.getWidth(), 1);
}
} // namespace

// --- Location row ---------------------------------------------------------------------------------

SettingsModal::VstScanPathRow::VstScanPathRow(ui::ThemeSettings& themeSettings, juce::File folder)
    : theme(themeSettings), location(std::move(folder)), removeButton(themeSettings, "REMOVE")
{
    theme.addListener(*this);
    removeButton.onClick = [this] {
        if (onRemove)
            onRemove(location);
    };
    addAndMakeVisible(removeButton);
}

SettingsModal::VstScanPathRow::~VstScanPathRow()
{
    theme.removeListener(*this);
}

// A root folder such as "/" has no file name, so its full path is shown instead of a blank line.
juce::String SettingsModal::VstScanPathRow::nameText() const
{
    const auto name = location.getFileName();
    return platform::upperCaseText((name.isEmpty() ? location.getFullPathName() : name));
}

void SettingsModal::VstScanPathRow::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    bottomLine(g, theme, bounds);
    // The 140 pixels left out hold the text's left inset and the button. In a row 420 wide the
    // text runs from 12 to 292 and the button starts at 314.
    const int t = std::max(0, bounds.getWidth() - 140);
    const int b = std::max(0, bounds.getHeight() - 16);
    // The name is served first and the path gets what remains: a row 60 high leaves 44, of which
    // the name takes 22 and the path 18.
    const int nameHeight = std::min(b, 22);
    const auto name = nameText();
    g.setColour(theme.colour(R::primaryText));
    ui::drawFittedLine(g, name, { 12, 8, t, nameHeight }, monoFont(12.0f, juce::Font::bold), 1.0f,
                       juce::Justification::centredLeft, 0.82f);
    const auto path = location.getFullPathName();
    g.setColour(theme.colour(R::secondaryText));
    drawLeftSpacedText(g, path, { 12, 8 + nameHeight, t, std::min(b - nameHeight, 18) },
                       fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::plain), path, t, 0.82f), 1.0f);
}

void SettingsModal::VstScanPathRow::resized()
{
    const int w = getWidth();
    // The button is 96 wide with 10 pixels free on its right, and shrinks once the row is narrower
    // than 116.
    const int width = std::min(std::max(0, w - 20), 96);
    removeButton.setBounds(w - 10 - width, 14, width, std::max(0, getHeight() - 28));
}

// --- Plug-in row ----------------------------------------------------------------------------------

SettingsModal::VstScannedPluginRow::VstScannedPluginRow(ui::ThemeSettings& themeSettings,
                                                        SettingsVstPluginListItem listItem)
    : juce::Button(listItem.displayName), theme(themeSettings), item(std::move(listItem))
{
    theme.addListener(*this);
    // The normal cursor stays on a quarantined row because clicked() ignores it.
    if (! item.quarantined)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

SettingsModal::VstScannedPluginRow::~VstScannedPluginRow()
{
    theme.removeListener(*this);
}

void SettingsModal::VstScannedPluginRow::clicked()
{
    // A quarantined plug-in can't be switched from here: its state stays as it is and the owner
    // gets no call.
    if (item.quarantined)
        return;
    // The box shows the new state at once; the owner's refresh rebuilds the rows from the host.
    item.enabled = !item.enabled;
    if (onEnabledChanged)
        onEnabledChanged(item.identifier, item.enabled);
    repaint();
}

void SettingsModal::VstScannedPluginRow::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const int x = 0, y = 0, w = getWidth(), h = getHeight();
    // Each column takes at most what the earlier ones left, in the order box, format, text. A row
    // 420 wide gives c 400, b 18, f 76 and two gaps of 8, so t is 290 and the text starts at 36.
    // Below a width of 130 no room is left for the text.
    const int c = std::max(0, w - 20);
    const int gh = std::max(0, h - 10);
    const int b = std::min(c, 18);
    const int gap1 = std::min(c - b, 8);
    const int f = std::min(c - b - gap1, 76);
    const int gap2 = std::min(c - b - gap1 - f, 8);
    const int t = c - b - gap1 - f - gap2;
    const int textX = x + 10 + b + gap1;

    auto background = theme.colour(R::groupSelectorBackground);
    const auto toward = theme.colour(R::groupSelectorSelectedText);
    if (highlighted)
        background = background.interpolatedWith(toward, 0.08f);
    // A pressed row under the mouse gets both tints, the second on top of the first, which makes
    // about 21 percent in all.
    if (down)
        background = background.interpolatedWith(toward, 0.14f);
    g.setColour(background);
    g.fillRect(x + 3, y + 1, std::max(0, w - 6), std::max(0, h - 2));
    bottomLine(g, theme, getLocalBounds());

    // Quarantine outweighs the enabled flag, so such a row is dimmed even if its item is still
    // marked enabled.
    const bool active = item.enabled && ! item.quarantined;
    const auto boxColour = toward.withMultipliedAlpha(active ? 0.9f : 0.25f);
    // The 5 added to y makes up for the 10 taken off the height: in a row 54 high the box spans 20
    // to 34, exactly in the middle.
    const juce::Rectangle<int> box(x + 10 + (b - 14) / 2, y + (gh - 14) / 2 + 5, 14, 14);
    g.setColour(boxColour);
    g.drawRect(box, 1);
    if (item.quarantined)
    {
        // A cross: the plug-in stays out whatever the box would say.
        const auto inner = box.reduced(3).toFloat();
        g.setColour(theme.colour(R::secondaryText));
        g.drawLine({ inner.getTopLeft(), inner.getBottomRight() }, 1.5f);
        g.drawLine({ inner.getBottomLeft(), inner.getTopRight() }, 1.5f);
    }
    else if (item.enabled)
        g.fillRect(box.reduced(3));

    const int nameHeight = std::min(gh, 22);
    const auto name = platform::upperCaseText(item.displayName);
    g.setColour(theme.colour(active ? R::primaryText : R::secondaryText));
    ui::drawFittedLine(g, name, { textX, y + 5, t, nameHeight }, monoFont(11.5f, juce::Font::bold), 1.0f,
                       juce::Justification::centredLeft, 0.82f);
    g.setColour(theme.colour(R::secondaryText));
    drawLeftSpacedText(g, item.detail, { textX, y + 5 + nameHeight, t, std::min(gh - nameHeight, 18) },
                       fittedSettingsSpacedFont(monoFont(10.0f, juce::Font::plain), item.detail, t, 0.82f), 1.0f);
    // The format name sits in the right-hand column over the full text height, so it is centred on
    // the row and not on the name line.
    const auto format = platform::upperCaseText(item.formatName);
    drawRightSpacedText(g, format, { x + 10 + c - f, y + 5, f, gh },
                        fittedSettingsSpacedFont(monoFont(10.0f, juce::Font::bold), format, f, 0.82f), 1.0f);
}

} // namespace nolk::desktop
