/*
 * Turns a dragged timeline height into a split ratio, using the layout's metrics for the current
 * ratio to find the shared height and the limits.
 */
#include "desktop/controller/DesktopWorkspaceSplitterDrag.h"

#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

namespace nolk::desktop
{

float splitRatioForSplitterDrag(juce::Rectangle<int> bounds, float currentRatio, int timelineHeight)
{
    const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics(bounds, currentRatio, false);
    const auto available = metrics.lowerPane.getBottom() - metrics.timelinePane.getY() - metrics.splitter.getHeight();
    if (available <= 0)
        return ui::clampDesktopWorkspaceSplitRatio(currentRatio);
    // In a short window the minimums give way, yet lowest never exceeds highest, as jlimit
    // requires: with 100 available and minimums of 150 and 80, both limits become 100.
    const auto lowest = juce::jmin(metrics.minimumTimelineHeight, available);
    const auto highest = juce::jmax(lowest, available - metrics.minimumLowerHeight);
    const auto height = juce::jlimit(lowest, highest, timelineHeight);
    return ui::clampDesktopWorkspaceSplitRatio(static_cast<float>(height) / static_cast<float>(available));
}

} // namespace nolk::desktop
