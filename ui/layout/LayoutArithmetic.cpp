/*
 * Cuts strips off integer rectangles, shrinks and centres them, and scales pixel counts, keeping
 * no state between calls. The four cuts change the area they are given, so a caller takes a layout
 * apart by calling them in turn, and the order of the calls decides who gets the corners.
 */
#include "ui/layout/LayoutArithmetic.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui::layout
{
namespace
{
// A negative extent counts as nothing to take: the cut returns an empty strip and leaves the area
// as it was.
int available(int size)
{
    return std::max(size, 0);
}
} // namespace

Box cutTop(Box& area, int n)
{
    // A negative n takes nothing; 42 from a height of 30 takes 30 and leaves 0.
    const int taken = std::max(0, std::min(n, available(area.getHeight())));
    const Box piece(area.getX(), area.getY(), area.getWidth(), taken);
    area = Box(area.getX(), area.getY() + taken, area.getWidth(), area.getHeight() - taken);
    return piece;
}

Box cutBottom(Box& area, int n)
{
    const int taken = std::max(0, std::min(n, available(area.getHeight())));
    // Built from the area's old bottom edge, so this must come before the area is replaced.
    const Box piece(area.getX(), area.getBottom() - taken, area.getWidth(), taken);
    area = Box(area.getX(), area.getY(), area.getWidth(), area.getHeight() - taken);
    return piece;
}

Box cutLeft(Box& area, int n)
{
    const int taken = std::max(0, std::min(n, available(area.getWidth())));
    const Box piece(area.getX(), area.getY(), taken, area.getHeight());
    area = Box(area.getX() + taken, area.getY(), area.getWidth() - taken, area.getHeight());
    return piece;
}

Box cutRight(Box& area, int n)
{
    const int taken = std::max(0, std::min(n, available(area.getWidth())));
    const Box piece(area.getRight() - taken, area.getY(), taken, area.getHeight());
    area = Box(area.getX(), area.getY(), area.getWidth() - taken, area.getHeight());
    return piece;
}

Box reducedBy(Box area, int dx, int dy)
{
    return { area.getX() + dx, area.getY() + dy, std::max(0, area.getWidth() - 2 * dx),
             std::max(0, area.getHeight() - 2 * dy) };
}

Box centredAt(Box area, int width, int height)
{
    // 34 in 42 starts 4 in; 34 in 21 starts at -13 / 2 = -6, since the division drops the
    // fraction.
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width,
             height };
}

int roundedScale(int value, float factor)
{
    // The default rounding mode rounds ties to even.
    return static_cast<int>(std::nearbyint(static_cast<float>(value) * factor));
}

} // namespace nolk::ui::layout
