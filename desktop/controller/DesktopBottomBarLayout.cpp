/*
 * Works out the bottom bar's rectangles in one pass from the workspace metrics and keeps no state.
 * Page buttons, utility buttons and workspace toggle are shifted into the mode bar's own
 * coordinates, while bar, transport and MIDI monitor stay in those of the metrics.
 */
#include "desktop/controller/DesktopBottomBarLayout.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopBottomBarLayout calculateDesktopBottomBarLayout(const ui::DesktopWorkspaceLayoutMetrics& metrics)
{
    DesktopBottomBarLayout layout;
    const auto bar = metrics.modeBar;
    const auto origin = bar.getPosition();
    layout.modeBar = bar;
    layout.transportFooter = metrics.transport;
    for (std::size_t i = 0; i < layout.pageButtons.size(); ++i)
        layout.pageButtons[i] = metrics.pageButtons[i] - origin;
    layout.workspaceToggle = metrics.workspaceToggle - origin;

    const auto areaStart = bar.getX() + 12;
    const auto areaEnd = metrics.transport.getX() - 10;
    const auto width = metrics.pageButtons[0].getWidth();
    const auto step = metrics.pageButtons[1].getX() - metrics.pageButtons[0].getX();
    const auto fourRight = areaStart + 3 * step + width;
    // With the bar at x 0, width 40, step 44 and the transport at x 300, the fourth button ends at
    // 12 + 132 + 40 = 184, within 290, so all four fit. Otherwise the utility buttons stay empty
    // rectangles and the monitor gets no width.
    if (width <= 0 || fourRight > areaEnd)
    {
        layout.midiMonitor = { areaStart, bar.getY(), 0, bar.getHeight() };
        return layout;
    }
    for (std::size_t i = 0; i < layout.utilityButtons.size(); ++i)
        layout.utilityButtons[i] =
            juce::Rectangle<int>(areaStart + static_cast<int>(i) * step, bar.getY(), width, bar.getHeight()) - origin;
    const auto monitorStart = fourRight + 10;
    // The fourth button may end exactly at areaEnd, which puts monitorStart 10 px past it; the
    // width is then 0 instead of -10.
    layout.midiMonitor = { monitorStart, bar.getY(), std::max(0, areaEnd - monitorStart), bar.getHeight() };
    return layout;
}

} // namespace nolk::desktop
