/*
 * Draws one line of MIDI text and repaints when the text, its visibility or the theme changes. The
 * component listens to the theme from construction to destruction, so the theme must outlive it.
 */
#include "desktop/controller/DesktopMidiFooterMonitor.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopMidiFooterMonitor::DesktopMidiFooterMonitor(ui::ThemeSettings& themeSettings) : theme(themeSettings)
{
    setName("midiFooterMonitor");
    setInterceptsMouseClicks(false, false);
    theme.addListener(*this);
}

DesktopMidiFooterMonitor::~DesktopMidiFooterMonitor()
{
    theme.removeListener(*this);
}

void DesktopMidiFooterMonitor::setMidiText(juce::String newText)
{
    if (newText.isEmpty())
        newText = "NO SIGNAL";
    if (newText == text)
        return;
    text = std::move(newText);
    ++repaintRequests;
    repaint();
}

void DesktopMidiFooterMonitor::setShown(bool shouldShow)
{
    if (shown == shouldShow)
        return;
    shown = shouldShow;
    repaint();
}

bool DesktopMidiFooterMonitor::drawsText() const noexcept
{
    // Paint takes 6 px off the top and the bottom: a height of 30 leaves the 18 px needed, 29
    // leaves 17 and draws nothing.
    return shown && getHeight() - 12 >= 18 && getWidth() >= 72;
}

void DesktopMidiFooterMonitor::paint(juce::Graphics& g)
{
    if (! drawsText())
        return;
    g.setColour(theme.colour(ui::ThemeColourRole::secondaryText));
    drawLeftSpacedText(g, text, getLocalBounds().reduced(0, 6), monoFont(10.5f, juce::Font::bold), 1.0f);
}

} // namespace nolk::desktop
