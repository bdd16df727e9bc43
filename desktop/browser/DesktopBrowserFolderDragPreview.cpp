/*
 * Draws the label shown during a folder drag as layers from back to front: shadow, rounded panel,
 * outline, bottom bar, icon and caption. Colours are read from the theme at each paint, so a theme
 * change needs only a repaint. The object listens to the theme from construction to destruction,
 * so the theme must outlive it.
 */
#include "desktop/browser/DesktopBrowserFolderDragPreview.h"

#include "desktop/browser/BrowserIcons.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <utility>

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

DesktopBrowserFolderDragPreview::DesktopBrowserFolderDragPreview(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    theme.addListener(*this);
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

DesktopBrowserFolderDragPreview::~DesktopBrowserFolderDragPreview()
{
    theme.removeListener(*this);
}

void DesktopBrowserFolderDragPreview::setCaption(juce::String text)
{
    captionText = std::move(text);
}

void DesktopBrowserFolderDragPreview::paint(juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(theme.colour(Role::appBackground).withAlpha(0.62f));
    g.fillRoundedRectangle(r.translated(0.0f, 2.0f), 3.0f);
    g.setColour(theme.colour(Role::groupSelectorBackground));
    g.fillRoundedRectangle(r, 3.0f);
    const auto selected = theme.colour(Role::groupSelectorSelectedText);
    g.setColour(selected.withAlpha(0.75f));
    g.drawRoundedRectangle(r, 3.0f, 1.0f);
    const auto w = getWidth();
    const auto h = getHeight();
    // The bar is two pixels high, or the full height when the label is lower than that.
    g.fillRect(0, h - juce::jmin(h, 2), w, juce::jmin(h, 2));
    // From 34 pixels of width on the icon is 16 wide; below that it shrinks to zero, never
    // negative.
    BrowserIcons::drawFolderIcon(
        g, juce::Rectangle<int>(9, 8, juce::jmax(juce::jmin(w, 34) - 18, 0), juce::jmax(h - 16, 0)).toFloat(), selected);
    g.setColour(theme.colour(Role::groupSelectorText));
    drawLeftSpacedText(g, captionText, { 40, 0, juce::jmax(w - 44, 0), h }, monoFont(11.0f, 1), 1.0f);
}

} // namespace nolk::desktop
