#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include "ui/layout/LayoutArithmetic.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using namespace layout;

constexpr int splitterHeight = 8;
// The narrowest transport of a narrow window: five cells that still show "SEQUENCE".
constexpr int minimumCompactTransportWidth = 300;
constexpr int minimumCompactButtonUnit = 38;

int headerHeightFor(int h)
{
    return h < 672 ? 48 : std::min(h / 14, 58);
}

// The timeline's height before the middle's own limits: the ratio of the
// space both panes share, kept between their minimums.
int timelineShare(int available, float ratio, int minimumTimeline, int minimumLower)
{
    const int shared = std::max(available, minimumTimeline + minimumLower);
    int top = roundedScale(shared, clampDesktopWorkspaceSplitRatio(ratio));
    top = top < minimumTimeline ? minimumTimeline : std::min(top, shared - minimumLower);
    if (available < minimumTimeline + minimumLower)
    {
        // A short window squeezes the timeline first, down to 164.
        const int cap = std::max(164, available - minimumLower);
        top = std::max(std::min(top, cap), 164);
    }
    return top;
}

void layOutTimelinePane(DesktopWorkspaceLayoutMetrics& m)
{
    const int w = m.bounds.getWidth();
    auto pane = m.timelinePane;
    m.timelineToolbar = cutTop(pane, std::min(42, pane.getHeight()));
    m.timelineRuler = cutTop(pane, 26);
    m.timelineBody = pane;
    const int trackListWidth = std::min(w >= 920 ? std::min(w / 5, 260) : 184, w);
    m.trackList = cutLeft(pane, trackListWidth);
    m.trackLanes = pane;
}

void layOutModeBar(DesktopWorkspaceLayoutMetrics& m)
{
    const int x = m.bounds.getX();
    const int w = m.bounds.getWidth();
    const auto bar = m.modeBar;
    Box band(x + 12, bar.getY(), std::max(0, w - 24), std::max(0, bar.getHeight()));

    m.workspaceToggle = centredAt(cutRight(band, std::min(42, band.getWidth())), 34, 34);
    cutRight(band, std::min(8, band.getWidth()));
    const int room = band.getWidth();

    const int transportWidth = std::clamp(roundedScale(room, 0.24f), 372, 520);
    const int buttonUnit = std::clamp(roundedScale(room, 0.036f), 46, 78);
    const int spare = room - transportWidth;
    m.transport = { x + 12 + spare / 2, bar.getY(), transportWidth, bar.getHeight() };

    int pagesWidth = std::min(std::max(378, spare) - 10, 8 * buttonUnit);
    const int regionStart = m.transport.getRight() + 10;
    const int regionWidth = (x + 12 + room) - regionStart;
    const int compactUnit = std::min(buttonUnit, (room - 20 - minimumCompactTransportWidth) / 12);
    if (regionWidth < 368 && compactUnit >= minimumCompactButtonUnit)
    {
        // Too narrow for a centred transport: the page buttons go to the right end, the four
        // utility buttons (as wide as a page button) to the left end, and the transport between
        // them, so that none of them covers another.
        const int unit = compactUnit;
        pagesWidth = 8 * unit;
        const int utilitiesRight = x + 12 + 4 * unit;
        const int space = std::max(0, room - 12 * unit - 20);
        const int width = std::min(transportWidth, space);
        m.transport = { utilitiesRight + 10 + (space - width) / 2, bar.getY(), width, bar.getHeight() };
    }
    else
    {
        // Right-aligned in the region right of the transport; in a band narrower than any window
        // may be, at the right end of the whole band.
        const int region = regionWidth < 368 ? room : regionWidth;
        pagesWidth = std::min(pagesWidth, region);
    }
    int left = x + 12 + room - pagesWidth;
    for (size_t i = 0; i < m.pageButtons.size(); ++i)
    {
        const int width = pagesWidth / 8 + (static_cast<int>(i) < pagesWidth % 8 ? 1 : 0);
        m.pageButtons[i] = { left, bar.getY(), width, bar.getHeight() };
        left += width;
    }

    const int transportWidthUsed = m.transport.getWidth();
    const int slotWidth = (transportWidthUsed - 32) / 5;
    const int slotY = m.transport.getY() + 7;
    const int slotHeight = std::max(0, m.transport.getHeight() - 14);
    int slotX = m.transport.getX();
    int widthLeft = transportWidthUsed;
    for (size_t i = 0; i < m.transportButtons.size(); ++i)
    {
        if (i > 0)
        {
            const int gap = std::min(8, widthLeft);
            slotX += gap;
            widthLeft -= gap;
        }
        const int width = std::min(slotWidth, widthLeft);
        m.transportButtons[i] = { slotX, slotY, width, slotHeight };
        slotX += width;
        widthLeft -= width;
    }
}
} // namespace

float clampDesktopWorkspaceSplitRatio(float ratio)
{
    if (!std::isfinite(ratio))
        return 0.5f;
    return std::clamp(ratio, 0.36f, 0.64f);
}

int minimumDesktopPadsWorkspaceHeight()
{
    return 278;
}

juce::Rectangle<int> desktopModalBounds(juce::Rectangle<int> bounds)
{
    return centredAt(reducedBy(bounds, 18, 18), std::min(bounds.getWidth(), 796) - 36,
                     std::min(bounds.getHeight(), 816) - 36);
}

DesktopWorkspaceLayoutMetrics calculateDesktopWorkspaceLayoutMetrics(juce::Rectangle<int> bounds, float splitRatio,
                                                                      bool lowerPaneCollapsed)
{
    DesktopWorkspaceLayoutMetrics m;
    m.bounds = bounds;
    m.minimumLowerHeight = minimumDesktopPadsWorkspaceHeight();
    const int x = bounds.getX();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();

    auto middle = bounds;
    m.header = cutTop(middle, headerHeightFor(h));
    m.modeBar = cutBottom(middle, std::max(50, std::min(h / 14, 58)));
    const int middleHeight = middle.getHeight();
    const int middleTop = middle.getY();

    const int available = lowerPaneCollapsed ? middleHeight : middleHeight - splitterHeight;
    const int shared = std::max(available, m.minimumTimelineHeight + m.minimumLowerHeight);
    const int top = timelineShare(available, splitRatio, m.minimumTimelineHeight, m.minimumLowerHeight);

    if (lowerPaneCollapsed)
    {
        m.timelinePane = { x, middleTop, w, middleHeight };
        m.splitter = {};
        m.lowerPane = {};
        m.splitRatio = 1.0f;
    }
    else
    {
        m.splitRatio = shared < 1 ? 0.5f : static_cast<float>(top) / static_cast<float>(shared);
        // The lower pane keeps its minimum whenever the middle has room for it.
        const int timelineHeight = std::min(
            { top, std::max(0, middleHeight - m.minimumLowerHeight - splitterHeight), middleHeight });
        m.timelinePane = { x, middleTop, w, timelineHeight };
        m.splitter = { x, m.timelinePane.getBottom(), w, std::min(splitterHeight, middleHeight - timelineHeight) };
        m.lowerPane = { x, m.splitter.getBottom(), w, m.modeBar.getY() - m.splitter.getBottom() };
    }

    layOutTimelinePane(m);
    layOutModeBar(m);
    m.modalBounds = desktopModalBounds(bounds);
    return m;
}

} // namespace nolk::ui
