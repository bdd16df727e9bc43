/*
 * Sizes the pad grid first, from the height and a cap set by the width, then shares the remaining
 * width between details and side columns. The helpers read fields of the metrics, so gaps, minimum
 * widths and columns must be filled in before each is called.
 */
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

#include "ui/layout/LayoutArithmetic.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
using namespace layout;

int largestCellFor(int width)
{
    if (width < 1320)
        return 58;
    return width < 1800 ? 66 : 72;
}

int sideWidthFor(const DesktopPadsWorkspaceLayoutMetrics& m, int rest, bool compact)
{
    const int minimumSide = m.minimumSideWidth;
    // Too narrow for both minimum widths: the side column gets at most a third, and the details
    // column shrinks below its minimum.
    if (rest < minimumSide + m.minimumDetailsWidth + m.columnGap)
        return std::min(rest / 3, minimumSide);
    if (compact)
        return minimumSide;
    const int side = roundedScale(rest, 0.34f);
    return side < minimumSide ? minimumSide : std::min(side, rest - m.columnGap - m.minimumDetailsWidth);
}

void stackPadColumn(DesktopPadsWorkspaceLayoutMetrics& m)
{
    const int h = m.bounds.getHeight();
    const int fullStack = m.gridSize + m.topBarHeight + m.topBarGap + m.bottomBarGap + m.bottomBarHeight;
    // This comes to the smaller of the height and the full stack; spare height stays empty below
    // the bottom bar.
    const int stackHeight = std::max(0, h - std::max(0, h - fullStack));
    Box stack(m.padColumn.getX(), m.padColumn.getY(), m.padColumn.getWidth(), stackHeight);
    m.padTopBar = cutTop(stack, m.topBarHeight);
    cutTop(stack, m.topBarGap);
    m.padGrid = cutTop(stack, m.gridSize);
    cutTop(stack, m.bottomBarGap);
    m.padBottomBar = cutTop(stack, m.bottomBarHeight);
}

void splitSideColumn(DesktopPadsWorkspaceLayoutMetrics& m)
{
    const int h = m.bounds.getHeight();
    auto side = m.sideColumn;
    // A height of 400 gives 183, a gap of 34 and 183. At 100 the top keeps its 90, the gap shrinks
    // to 10 and the bottom gets nothing.
    m.sideTop = cutTop(side, std::min(h, std::max(90, (h - 34) / 2)));
    cutTop(side, std::min(34, h - m.sideTop.getHeight()));
    m.sideBottom = side;
}
} // namespace

DesktopPadsWorkspaceLayoutMetrics calculateDesktopPadsWorkspaceLayoutMetrics(juce::Rectangle<int> bounds,
                                                                              bool compact)
{
    DesktopPadsWorkspaceLayoutMetrics m;
    m.bounds = bounds;
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();

    m.minimumSideWidth = compact ? 176 : 220;
    const bool wide = w >= 1180;
    m.columnGap = wide ? 14 : 10;
    m.cellGap = wide && h >= 330 ? 8 : 6;
    const int barsHeight = m.topBarHeight + m.topBarGap + m.bottomBarGap + m.bottomBarHeight;
    // The minimum is applied last, so it wins over the height. At 1400 x 400 the bars take 62 and
    // the gaps 24, leaving 78 per cell, capped to 66; the grid is then 288.
    m.cellSize = std::max(m.minimumCellSize, std::min((h - 3 * m.cellGap - barsHeight) / 4, largestCellFor(w)));
    m.gridSize = 4 * m.cellSize + 3 * m.cellGap;

    const int padWidth = std::min(w, m.gridSize);
    m.padColumn = { x, y, padWidth, h };

    const int rest = w - padWidth;
    const int firstGap = std::min(m.columnGap, rest);
    const int columnsWidth = rest - firstGap;
    const int sideWidth = sideWidthFor(m, columnsWidth, compact);
    const int detailsWidth = std::clamp(columnsWidth - m.columnGap - sideWidth, 0, std::max(columnsWidth, 0));
    m.detailsColumn = { x + padWidth + firstGap, y, detailsWidth, h };
    const int secondGap = std::min(m.columnGap, columnsWidth - detailsWidth);
    // The side column takes whatever is left, so the widths add up to the whole: 1400 = 288 + 14 +
    // 711 + 14 + 373 when not compact.
    m.sideColumn = { m.detailsColumn.getRight() + secondGap, y, columnsWidth - detailsWidth - secondGap, h };

    stackPadColumn(m);
    splitSideColumn(m);
    return m;
}

} // namespace nolk::ui
