/*
 * Plain rectangle arithmetic that centres a panel in an area or brings it back inside one.
 */
#include "desktop/shell/DesktopFloatingPanelPlacement.h"

#include <algorithm>

namespace nolk::desktop
{

juce::Rectangle<int> centredPanelBounds(juce::Rectangle<int> area, int width, int height)
{
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width,
             height };
}

juce::Rectangle<int> panelBoundsInside(juce::Rectangle<int> panel, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return panel;
    // Shrinking comes first: a 500-wide panel becomes 400 wide in a 400-wide area, so the move can
    // succeed.
    panel.setSize(std::min(panel.getWidth(), area.getWidth()), std::min(panel.getHeight(), area.getHeight()));
    return panel.constrainedWithin(area);
}

} // namespace nolk::desktop
