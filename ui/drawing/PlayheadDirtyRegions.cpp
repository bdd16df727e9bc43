/*
 * Turns a playhead's old and new x into two narrow rectangles and repaints just those. Both come
 * from the same strip calculation, so the area cleared matches the area drawn when line width and
 * padding stay the same.
 */
#include "ui/drawing/PlayheadDirtyRegions.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
juce::Rectangle<int> stripAt(std::optional<double> x, juce::Rectangle<int> bounds, int lineWidth, int padding)
{
    const int w = std::max(1, lineWidth);
    const int p = std::max(0, padding);
    if (! x.has_value() || ! std::isfinite(*x) || bounds.isEmpty())
        return {};
    // Testing the range before rounding keeps huge values away from the integer conversion.
    if (*x < static_cast<double>(bounds.getX() - w) || *x > static_cast<double>(bounds.getRight() + w))
        return {};
    const int rounded = static_cast<int>(std::lround(*x));
    // An x slightly outside lands on the nearest edge column. The line is centred on its pixel:
    // width 3 at x 10 covers 9 to 11.
    const int px = std::clamp(rounded, bounds.getX(), bounds.getRight() - 1) - w / 2;
    const auto line = juce::Rectangle<int>(px, bounds.getY(), w, bounds.getHeight()).getIntersection(bounds);
    return line.expanded(p, 0).getIntersection(bounds);
}
} // namespace

PlayheadDirtyRegions playheadDirtyRegions(std::optional<double> oldX, std::optional<double> newX,
                                          juce::Rectangle<int> bounds, int lineWidth, int padding)
{
    return { stripAt(oldX, bounds, lineWidth, padding), stripAt(newX, bounds, lineWidth, padding) };
}

void repaintPlayheadDirtyRegions(juce::Component& component, std::optional<double> oldX,
                                 std::optional<double> newX, int lineWidth, int padding)
{
    const auto strips = playheadDirtyRegions(oldX, newX, component.getLocalBounds(), lineWidth, padding);
    if (! strips.oldStrip.isEmpty())
        component.repaint(strips.oldStrip);
    if (! strips.newStrip.isEmpty() && strips.newStrip != strips.oldStrip)
        component.repaint(strips.newStrip);
}

} // namespace nolk::ui
