/*
 * Draws a draggable bar that reports where a drag would put its top edge but does not move itself.
 * Mouse down records the bar's top, and each drag event adds the pointer's travel to it and passes
 * the sum to the callback. The theme settings are held by reference and must outlive the bar.
 */
#include "desktop/shell/HorizontalWorkspaceSplitter.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

HorizontalWorkspaceSplitter::HorizontalWorkspaceSplitter(ui::ThemeSettings& themeSettings,
                                                         std::function<void(int)> dragged)
    : juce::Component("workspaceSplitter"), onDrag(std::move(dragged)), theme(themeSettings)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

HorizontalWorkspaceSplitter::~HorizontalWorkspaceSplitter()
{
    theme.removeListener(*this);
}

void HorizontalWorkspaceSplitter::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void HorizontalWorkspaceSplitter::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void HorizontalWorkspaceSplitter::mouseDown(const juce::MouseEvent&)
{
    dragStartY = getY();
}

void HorizontalWorkspaceSplitter::mouseDrag(const juce::MouseEvent& event)
{
    // Pressed with its top at 300 and dragged 25 pixels up, the bar reports 275. Nothing is
    // clamped here, so the value may be negative.
    if (onDrag)
        onDrag(dragStartY + event.getDistanceFromDragStartY());
}

void HorizontalWorkspaceSplitter::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(hovered ? ui::ThemeColourRole::workspaceSplitterHover
                                   : ui::ThemeColourRole::workspaceSplitter));
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBorder));
    g.fillRect(0, getHeight() / 2, getWidth(), 1);
}

} // namespace nolk::desktop
