/*
 * Computes the detached window's rectangles from its size and split ratio, and the ratio from a
 * splitter position. Header and footer are cut off first, and the panes share what remains after
 * the splitter.
 */
#include "desktop/shell/DesktopDetachedWorkspaceLayout.h"

#include "desktop/controller/DesktopWorkspaceWindowState.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr int barHeight = 58;
constexpr int largestSplitterHeight = 8;


int headerHeightFor(int height)
{
    // Both branches meet at 672, where 672 / 14 is 48. A height of 760 gives 54, and from 812 on
    // it stays at 58.
    return std::min(height < 672 ? 48 : std::min(height / 14, barHeight), std::max(0, height));
}
} // namespace

DesktopDetachedWorkspaceLayout calculateDetachedWorkspaceLayout(juce::Rectangle<int> bounds, float splitRatio)
{
    DesktopDetachedWorkspaceLayout layout;
    auto rest = bounds;
    layout.header = rest.removeFromTop(headerHeightFor(bounds.getHeight()));
    layout.footer = rest.removeFromBottom(std::min(rest.getHeight(), barHeight));

    const int middle = rest.getHeight();
    // Takes off the splitter's 8 and leaves at least 1.
    const int available = std::max(middle, 9) - 8;
    // Halving keeps the two minimums from exceeding the available height in a low window.
    const int minimum = std::min(available / 2, 220);
    const double wanted = static_cast<double>(available) * clampedWorkspaceSplitRatio(splitRatio);
    // At a height of 760, 640 are available: a ratio of 0.5 gives 320, while 0.25 gives 160, which
    // is raised to 220.
    const int top = std::min(std::clamp(static_cast<int>(std::nearbyint(wanted)), minimum, std::max(available - minimum, minimum)),
                             middle);
    layout.availablePaneHeight = available;
    layout.minimumPaneHeight = minimum;

    layout.topPane = rest.removeFromTop(top);
    layout.splitter = rest.removeFromTop(std::min(largestSplitterHeight, rest.getHeight()));
    layout.bottomPane = rest;

    const int transportWidth = std::clamp(static_cast<int>(std::lround(bounds.getWidth() * 0.3)), 360, 520);
    layout.transport = { layout.footer.getX() + (layout.footer.getWidth() - transportWidth) / 2, layout.footer.getY(),
                         transportWidth, layout.footer.getHeight() };
    return layout;
}

float detachedSplitRatioForSplitterTop(int splitterTop, int contentHeight)
{
    // The ratio passed here does not matter, since the header and the available height do not
    // depend on it. At a height of 760, a top edge of 374 gives (374 - 54) / 640 = 0.5.
    const auto layout = calculateDetachedWorkspaceLayout({ 0, 0, 1, std::max(0, contentHeight) }, 0.5f);
    const int available = layout.availablePaneHeight;
    const double divisor = available < 2 ? 1.0 : static_cast<double>(available);
    return clampedWorkspaceSplitRatio(static_cast<double>(splitterTop - layout.header.getBottom()) / divisor);
}

juce::Rectangle<int> defaultDetachedWorkspaceWindowBounds(std::optional<juce::Rectangle<int>> mainUserArea)
{
    constexpr int width = 1280;
    constexpr int height = 760;
    if (!mainUserArea.has_value())
        return { 80, 80, width, height };
    // A user area of 1920 x 1080 at 0, 0 puts the window at 320, 160.
    const auto area = mainUserArea->reduced(80);
    // Halves are truncated toward zero, so a negative margin rounds up.
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width,
             height };
}

} // namespace nolk::desktop
