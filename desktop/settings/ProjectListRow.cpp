/*
 * Draws one project row and passes clicks on its two buttons to the owner together with the row's
 * folder. No hover state is stored: paint asks where the pointer is, and the mouse handlers only
 * trigger the repaint. The buttons are laid out from the right edge, and the texts use the width
 * left of them.
 */
#include "desktop/settings/ProjectListRow.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

// The item is taken by value, so its name and file can be moved out; the date and the loadable
// flag are separate fields that those moves leave intact.
ProjectListRow::ProjectListRow(ui::ThemeSettings& themeSettings, SettingsProjectListItem item)
    : theme(themeSettings), projectName(std::move(item.name)), lastModified(item.lastModified),
      packageFolder(std::move(item.file)), loadable(item.loadable), loadButton(themeSettings, "LOAD"), removeButton(themeSettings, "REMOVE")
{
    theme.addListener(*this);
    loadButton.setTextTracking(1.0f);
    removeButton.setTextTracking(1.0f);
    addAndMakeVisible(loadButton);
    addAndMakeVisible(removeButton);
    // onLoad is looked up at the click, so the owner may set it after construction; while it is
    // unset a click does nothing.
    loadButton.onClick = [this] {
        if (onLoad)
            onLoad(packageFolder);
    };
    removeButton.onClick = [this] {
        if (onRemove)
            onRemove(packageFolder);
    };
    // The row repaints its hover look while the pointer is over one of its buttons too.
    loadButton.addMouseListener(this, false);
    removeButton.addMouseListener(this, false);
}

ProjectListRow::~ProjectListRow()
{
    theme.removeListener(*this);
}

juce::String ProjectListRow::dateText() const
{
    return lastModified.toString(true, true, false, true);
}

void ProjectListRow::resized()
{
    auto inner = getLocalBounds().reduced(8);
    inner.setSize(std::max(0, inner.getWidth()), std::max(0, inner.getHeight()));
    // Cut from the right: margin 8, REMOVE 72, gap 8, LOAD 62, together the 150 px that paint
    // keeps free. In a row 300 wide LOAD starts at x 150 and the text ends at 138. Change these
    // widths together with that figure. Each min stops a narrow row from giving more than it has.
    removeButton.setBounds(inner.removeFromRight(std::min(72, inner.getWidth())));
    inner.removeFromRight(std::min(8, inner.getWidth()));
    loadButton.setBounds(inner.removeFromRight(std::min(62, inner.getWidth())));
}

void ProjectListRow::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    const int w = getWidth();
    const int h = getHeight();
    // True counts the child buttons as part of the row, so the highlight stays while the pointer
    // is on LOAD or REMOVE.
    const bool hovered = isMouseOverOrDragging(true);
    const bool pressed = hovered && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    auto fill = theme.colour(R::modalBackground).interpolatedWith(theme.colour(R::groupSelectorBackground), 0.42f);
    if (hovered)
        fill = fill.interpolatedWith(theme.colour(R::accent), 0.08f);
    // Pressed implies hovered, so the accent is mixed in twice: 1 - 0.92 * 0.86 makes about 21 %
    // in all.
    if (pressed)
        fill = fill.interpolatedWith(theme.colour(R::accent), 0.14f);
    const int lineWidth = std::max(0, w - 6);
    if (hovered)
    {
        g.setColour(fill);
        g.fillRect(3, 0, lineWidth, h);
    }
    g.setColour(theme.colour(R::panelBorder).withAlpha(hovered ? 0.9f : 0.54f));
    const int lineHeight = std::min(h, 1);
    g.fillRect(3, h - lineHeight, lineWidth, lineHeight);
    if (hovered)
        g.fillRect(3, 0, lineWidth, lineHeight);

    // The right 150 px stay free for the buttons.
    const int textWidth = w - 24 >= 150 ? std::max(0, w - 24) - 150 : 0;
    const int t = std::max(0, h - 14);
    // The name gets up to 21 px and the second line the rest: a height of 58 gives 44 px of text,
    // split 21 and 23.
    const int u = std::min(t, 21);
    g.setColour(theme.colour(loadable ? R::primaryText : R::secondaryText));
    ui::drawLeftSpacedName(g, projectName, { 12, 7, textWidth, u }, monoFont(12.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(loadable ? R::secondaryText : R::transportRecordArmedText));
    drawLeftSpacedText(g, loadable ? dateText() : "CANNOT BE LOADED - " + dateText(), { 12, 7 + u, textWidth, t - u },
                       monoFont(10.5f, juce::Font::plain), 1.0f);
}

} // namespace nolk::desktop
