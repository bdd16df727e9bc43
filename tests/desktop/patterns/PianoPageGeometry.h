#pragma once

// Where the PIANO page puts its toolbar, roll, velocity lane and lane toggle in the main
// window, from the layout metrics the application itself uses, and where a tick and a key lie
// in the roll.
#include "tests/desktop/patterns/StepsPageGeometry.h"

#include <algorithm>
#include <optional>

namespace nolk::test
{

struct PianoPageGeometry
{
    juce::Rectangle<int> lowerPane;
    juce::Rectangle<int> toolbar;
    juce::Rectangle<int> roll;     // with the lane hidden
    juce::Rectangle<int> laneRoll; // with the lane shown
    juce::Rectangle<int> lane;

    static PianoPageGeometry inContent(juce::Rectangle<int> content)
    {
        PianoPageGeometry geometry;
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, content.getWidth(), content.getHeight() },
                                                                        0.5f, false);
        geometry.lowerPane = metrics.lowerPane + content.getPosition();
        const auto local = geometry.lowerPane.withZeroOrigin();
        const juce::Rectangle<int> page { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
        const auto pads = ui::calculateDesktopPadsWorkspaceLayoutMetrics(page, false);
        const auto m = pads.detailsColumn;
        const juce::Rectangle<int> s { pads.padColumn.getX(), pads.padTopBar.getY(), pads.padColumn.getWidth(),
                                       pads.padTopBar.getHeight() };
        const auto offset = geometry.lowerPane.getPosition();
        geometry.toolbar = juce::Rectangle<int> { m.getX() + 2, s.getY(), std::max(0, m.getWidth() - 4), s.getHeight() } + offset;
        const int x = m.getX() + 2;
        const int w = std::max(0, m.getWidth() - 4);
        const int top = s.getBottom() + 10;
        const int available = std::max(0, m.getBottom() - top - 10);
        geometry.roll = juce::Rectangle<int> { x, top, w, available } + offset;
        const int laneHeight = std::min(available, 132);
        const int rest = available - laneHeight;
        geometry.lane = juce::Rectangle<int> { x, top + rest, w, laneHeight } + offset;
        geometry.laneRoll = juce::Rectangle<int> { x, top, w, rest - std::min(rest, 8) } + offset;
        return geometry;
    }

    // Toolbar button `index` in the order DRAW ERASE SELECT MOVE LENGTH ZOOM 1-8.
    juce::Rectangle<int> button(int index) const
    {
        const int width = std::clamp((toolbar.getWidth() - 36) / 7, 1, 132);
        return { toolbar.getX() + index * (width + 6), toolbar.getY(), width, toolbar.getHeight() };
    }

    // The toggle in the corner where a roll's two scroll bars meet.
    static juce::Point<int> toggleCentre(juce::Rectangle<int> roll) { return { roll.getRight() - 13, roll.getBottom() - 13 }; }

    static double pixelsPerTick(juce::Rectangle<int> roll, double zoom) { return zoom * std::max(1, roll.getWidth() - 70) / 384.0; }
    static int xOfTick(juce::Rectangle<int> roll, double zoom, double tick)
    {
        return roll.getX() + 44 + static_cast<int>(std::lround(tick * pixelsPerTick(roll, zoom)));
    }
    static int visibleRows(juce::Rectangle<int> roll) { return std::max(1, (roll.getHeight() - 46) / 18); }

    // The rows scrolled, read from the top of the vertical scroll thumb (local to the roll).
    static std::optional<int> scrollRowForThumbTop(juce::Rectangle<int> roll, int thumbTop)
    {
        const int rows = 128;
        const int shown = std::min(rows, visibleRows(roll));
        const int track = std::max(0, roll.getHeight() - 50);
        const int thumb = std::max(24, shown * track / rows);
        const int travel = std::max(1, rows - shown);
        for (int row = 0; row <= travel; ++row)
            if (22 + row * (track - thumb) / travel == thumbTop)
                return row;
        return std::nullopt;
    }
    static int rowTopOfKey(juce::Rectangle<int> roll, int scrollRow, int key)
    {
        return roll.getY() + 20 + (127 - scrollRow - key) * 18;
    }
};

} // namespace nolk::test
