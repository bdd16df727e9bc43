#include "ui/drawing/PlayheadDirtyRegions.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
juce::Rectangle<int> stripFor(std::optional<double> x, juce::Rectangle<int> bounds, int width, int padding)
{
    if (!x.has_value() || !std::isfinite(*x) || bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return {};
    if (*x < bounds.getX() - width || *x > bounds.getRight() + width)
        return {};
    const auto rounded = static_cast<int>(std::lround(*x));
    const int px = std::clamp(rounded, bounds.getX(), bounds.getRight() - 1) - width / 2;
    const auto strip = juce::Rectangle<int>(px, bounds.getY(), width, bounds.getHeight()).getIntersection(bounds);
    return strip.expanded(padding, 0).getIntersection(bounds);
}
} // namespace

std::pair<juce::Rectangle<int>, juce::Rectangle<int>> playheadDirtyRegions(std::optional<double> oldX,
                                                                           std::optional<double> newX,
                                                                           juce::Rectangle<int> bounds, int lineWidth,
                                                                           int padding)
{
    const int width = std::max(1, lineWidth);
    const int pad = std::max(0, padding);
    return { stripFor(oldX, bounds, width, pad), stripFor(newX, bounds, width, pad) };
}

void repaintPlayheadDirtyRegions(juce::Component& component, std::optional<double> oldX, std::optional<double> newX,
                                 int lineWidth, int padding)
{
    const auto [oldStrip, newStrip] = playheadDirtyRegions(oldX, newX, component.getLocalBounds(), lineWidth, padding);
    if (!oldStrip.isEmpty())
        component.repaint(oldStrip);
    if (!newStrip.isEmpty() && newStrip != oldStrip)
        component.repaint(newStrip);
}

} // namespace nolk::ui
