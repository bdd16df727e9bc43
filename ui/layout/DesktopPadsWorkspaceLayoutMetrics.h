#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// A page built round the 4 x 4 pad grid: the pad column with its bars, the
// details column and the side column split in two.
struct DesktopPadsWorkspaceLayoutMetrics
{
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> padColumn;
    juce::Rectangle<int> padTopBar;
    juce::Rectangle<int> padGrid;
    juce::Rectangle<int> padBottomBar;
    juce::Rectangle<int> detailsColumn;
    juce::Rectangle<int> sideColumn;
    juce::Rectangle<int> sideTop;
    juce::Rectangle<int> sideBottom;
    int minimumCellSize = 42;
    int cellSize = 0;
    int cellGap = 0;
    int gridSize = 0;
    int minimumDetailsWidth = 300;
    int minimumSideWidth = 220;
    int columnGap = 0;
    int topBarHeight = 26;
    int topBarGap = 4;
    int bottomBarHeight = 26;
    int bottomBarGap = 6;
};

DesktopPadsWorkspaceLayoutMetrics calculateDesktopPadsWorkspaceLayoutMetrics(juce::Rectangle<int> bounds,
                                                                              bool compact);

} // namespace nolk::ui
