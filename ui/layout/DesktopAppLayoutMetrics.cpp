/*
 * Divides the window into header, footer, lower band and content by cutting strips off one
 * shrinking rectangle, so the order of the cuts decides who borders whom.
 */
#include "ui/layout/DesktopAppLayoutMetrics.h"

#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/layout/LayoutArithmetic.h"

#include <algorithm>

namespace nolk::ui
{

DesktopAppLayoutMetrics calculateDesktopAppLayoutMetrics(juce::Rectangle<int> bounds)
{
    using namespace layout;
    DesktopAppLayoutMetrics m;
    m.bounds = bounds;
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();

    auto rest = bounds;
    // The fixed sizes take over where the fraction would fall below them: 672 / 14 is 48.
    m.header = cutTop(rest, h < 672 ? 48 : std::min(h / 14, 58));
    m.footer = cutBottom(rest, h < 624 ? 52 : std::min(h / 12, 64));
    m.lowerBand = cutBottom(rest, 52);
    m.content = rest;

    auto slots = reducedBy(m.footer, 12, 6);
    const int slotCount = static_cast<int>(m.footerSlots.size());
    const int slotWidth = slots.getWidth() / slotCount;
    const int wider = slots.getWidth() % slotCount;
    // The first slots take the leftover pixels: 1000 across seven gives six of 143 and one of 142.
    for (int i = 0; i < slotCount; ++i)
        m.footerSlots[static_cast<size_t>(i)] = cutLeft(slots, slotWidth + (i < wider ? 1 : 0));

    m.contentInset = reducedBy(m.content, w < 1104 ? 24 : std::min(w / 46, 42), h < 768 ? 24 : std::min(h / 32, 36));
    m.modalBounds = desktopModalBounds(bounds);
    return m;
}

} // namespace nolk::ui
