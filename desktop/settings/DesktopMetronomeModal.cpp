#include "desktop/settings/DesktopMetronomeModal.h"

#include "desktop/shell/DesktopFloatingPanelPlacement.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopMetronomeModal::DesktopMetronomeModal(ui::ThemeSettings& themeSettings) : theme(themeSettings)
{
    setName("metronomeModal");
    setWantsKeyboardFocus(true);
    setVisible(false);
}

void DesktopMetronomeModal::setShownSettings(const DesktopMetronomeSettings& shown)
{
    settings = shown;
    repaint();
}

void DesktopMetronomeModal::open(juce::Rectangle<int> hostArea)
{
    host = hostArea;
    if (getWidth() <= 0 || getHeight() <= 0)
        setBounds(centredPanelBounds(host, defaultWidth, defaultHeight));
    if (metronomeStateProvider)
    {
        settings = metronomeStateProvider();
        repaint();
    }
    setBounds(panelBoundsInside(getBounds(), host));
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
}

void DesktopMetronomeModal::dropDragAndHide()
{
    if (! isVisible())
        return;
    draggingKnob = -1;
    setVisible(false);
}

void DesktopMetronomeModal::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(theme.colour(ui::ThemeColourRole::panelBackground));
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::panelBorder));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawCentredSpacedText(g, "METRONOME", getLocalBounds().removeFromTop(44), monoFont(14.5f, juce::Font::bold),
                          1.0f);
}

} // namespace nolk::desktop
