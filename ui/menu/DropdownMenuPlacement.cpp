/*
 * Computes where dropdown panels and submenus go, using rectangles alone, so nothing here depends
 * on a live component. A side is chosen first from the free space, and the position is then pushed
 * back inside the overlay, which may move a panel over its anchor when neither side has room.
 */
#include "ui/menu/DropdownMenuPlacement.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
// Raising high to low keeps the range valid for std::clamp, which is undefined for a reversed one.
// A panel 140 wide in an overlay from 0 to 100 gives high = -40, so it starts at 0.
int keepWithin(int position, int low, int high)
{
    return std::clamp(position, low, std::max(high, low));
}
} // namespace

int clampDropdownWidth(int width, const DropdownPlacementOptions& options)
{
    return std::clamp(width, options.minWidth, std::max(options.minWidth, options.maxWidth));
}

juce::Rectangle<int> placeDropdownPanel(juce::Rectangle<int> anchor, juce::Rectangle<int> overlay, int width,
                                        int height, const DropdownPlacementOptions& options)
{
    const int need = height + options.gap;
    const bool fitsBelow = overlay.getBottom() - anchor.getBottom() >= need;
    const bool fitsAbove = anchor.getY() - overlay.getY() >= need;

    bool above = true;
    // Both codes differ only when both sides fit or neither does. With an anchor from 100 to 120,
    // an overlay from 0 to 250, height 150 and gap 6, neither side has the needed 156: the first
    // code picks below, y = 126, which is then pulled up to 100.
    if (options.verticalPlacement == DropdownPlacementOptions::belowUnlessOnlyAboveFits)
        above = !fitsBelow && fitsAbove;
    else if (options.verticalPlacement == DropdownPlacementOptions::aboveUnlessOnlyBelowFits)
        above = fitsAbove || !fitsBelow;

    const int y = above ? anchor.getY() - need : anchor.getBottom() + options.gap;
    const int x = options.horizontalAlignment == DropdownPlacementOptions::rightEdgesAligned ? anchor.getRight() - width : anchor.getX();
    return { keepWithin(x, overlay.getX(), overlay.getRight() - width),
             keepWithin(y, overlay.getY(), overlay.getBottom() - height), width, height };
}

juce::Rectangle<int> placeDropdownSubmenu(juce::Rectangle<int> menu, juce::Rectangle<int> parentRow,
                                          juce::Rectangle<int> overlay, int width, int height, int gap)
{
    const int g = std::max(gap, 0);
    const int rightX = menu.getRight() + g;
    const int leftX = menu.getX() - g - width;
    // For a menu from 250 to 400, gap 6 and width 180 in an overlay 500 wide, the right side would
    // end at 586, so the submenu starts at 64 on the left.
    const bool useRight = rightX + width <= overlay.getRight() || leftX < overlay.getX();
    const int y = keepWithin(menu.getY() + parentRow.getY(), overlay.getY(), overlay.getBottom() - height);
    return { useRight ? rightX : leftX, y, width, height };
}

} // namespace nolk::ui
