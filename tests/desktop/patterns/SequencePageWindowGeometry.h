#pragma once

// Where the SEQUENCE page puts its timeline, lanes, pools and controls in the main window, from
// the layout functions the page itself uses: the lower pane of the window's content, the page
// inset by 14 x 12 px, its middle column for the timeline and its right column for the pools.
#include "desktop/patterns/SequencePageGeometry.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <algorithm>

namespace nolk::test
{

struct SequencePageWindowGeometry
{
    juce::Rectangle<int> lowerPane;
    // In page coordinates; `inWindow` moves them onto the window.
    juce::Rectangle<int> timeline;
    desktop::SequencePoolsLayout pools;

    // `content`: the controller's area in the window.
    static SequencePageWindowGeometry inContent(juce::Rectangle<int> content)
    {
        SequencePageWindowGeometry geometry;
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, content.getWidth(), content.getHeight() },
                                                                        0.5f, false);
        geometry.lowerPane = metrics.lowerPane + content.getPosition();
        const auto local = geometry.lowerPane.withZeroOrigin();
        const juce::Rectangle<int> page { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
        const auto pads = ui::calculateDesktopPadsWorkspaceLayoutMetrics(page, false);
        const int bottom = pads.padBottomBar.getBottom();
        const auto cut = [bottom](juce::Rectangle<int> column) {
            return column.withHeight(std::max(0, bottom - column.getY()));
        };
        const auto middle = cut(pads.detailsColumn);
        geometry.timeline = { middle.getX() + 2, middle.getY(), std::max(0, middle.getWidth() - 4), middle.getHeight() };
        geometry.pools = desktop::calculateSequencePoolsLayout(cut(pads.sideColumn), 0);
        return geometry;
    }

    juce::Rectangle<int> inWindow(juce::Rectangle<int> pageArea) const { return pageArea + lowerPane.getPosition(); }
    juce::Point<int> inWindow(juce::Point<int> pagePoint) const { return pagePoint + lowerPane.getPosition(); }

    juce::Rectangle<int> lane(int index) const { return inWindow(desktop::sequenceLaneBounds(timeline, index)); }
    // The box of a lane's letter.
    juce::Rectangle<int> laneLetter(int index) const
    {
        const auto bounds = desktop::sequenceLaneBounds(timeline, index);
        return inWindow(juce::Rectangle<int> { timeline.getX() + 9, bounds.getY(), 18, bounds.getHeight() });
    }
    // A point of a lane at a fraction of the time axis.
    juce::Point<int> onLane(int index, double fraction) const
    {
        const auto bounds = desktop::sequenceLaneBounds(timeline, index);
        return inWindow(juce::Point<int> { bounds.getX() + static_cast<int>(bounds.getWidth() * fraction),
                                           bounds.getCentreY() });
    }
    // The card of a placed pattern.
    juce::Rectangle<int> slotCard(int group, std::int64_t startTick, std::int64_t lengthTicks, std::int64_t ticksPerBar,
                                  std::int64_t sequenceTicks) const
    {
        return inWindow(desktop::sequenceSlotCardBounds(timeline, group, startTick, lengthTicks, ticksPerBar, sequenceTicks));
    }
    // Card `index` of a group's pool column, unscrolled.
    juce::Rectangle<int> poolCard(int group, int index) const
    {
        return inWindow(desktop::sequencePoolCardBounds(pools.columns[static_cast<std::size_t>(group)], index, 0));
    }
    juce::Rectangle<int> poolColumn(int group) const { return inWindow(pools.columns[static_cast<std::size_t>(group)]); }
    juce::Rectangle<int> selectorButton() const { return inWindow(pools.selectorButton); }
    juce::Rectangle<int> titleArea() const { return inWindow(pools.titleArea); }
    // The BARS stepper of the controls popup on a page of this size.
    juce::Rectangle<int> barsStepper() const
    {
        const auto popup = desktop::sequenceControlsPopupBounds(pools.selectorButton, lowerPane.getWidth(),
                                                                lowerPane.getHeight());
        return inWindow(desktop::sequenceControlsStepperBounds(popup, 1));
    }
};

} // namespace nolk::test
