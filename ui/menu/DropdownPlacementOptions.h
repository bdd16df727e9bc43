#pragma once

#include "ui/menu/DropdownMenuItem.h"

namespace nolk::ui
{

// Where and how large a dropdown panel opens next to its anchor.
struct DropdownPlacementOptions
{
    // The codes of verticalPlacement; any other value places the panel always above.
    static constexpr int belowUnlessOnlyAboveFits = 0;
    static constexpr int aboveUnlessOnlyBelowFits = 1;
    // The codes of horizontalAlignment; any other value aligns the left edges.
    static constexpr int leftEdgesAligned = 0;
    static constexpr int rightEdgesAligned = 1;

    int verticalPlacement = belowUnlessOnlyAboveFits;
    int horizontalAlignment = rightEdgesAligned;
    // At least 1: the list menu's width (clamped like any width); else its preferred width.
    int fixedWidth = 0;
    int minWidth = 150;
    // A value below minWidth counts as minWidth.
    int maxWidth = 280;
    // Between anchor and panel, and (at least 0) between menu and submenu.
    int gap = 6;
    float cornerRadius = 6.0f;
    DropdownMenuDensity density = DropdownMenuDensity::regular;
};

} // namespace nolk::ui
