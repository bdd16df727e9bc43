#pragma once

#include "ui/menu/DropdownMenuItem.h"

namespace nolk::ui
{

// Where and how large a dropdown panel opens next to its anchor.
struct DropdownPlacementOptions
{
    // 0: below unless it only fits above; 1: above unless it only fits below;
    // anything else: always above.
    int verticalPlacement = 0;
    // 1: right edges aligned; anything else: left edges aligned.
    int horizontalAlignment = 1;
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
