#pragma once

// The options menu of the pattern and sequence pages: RENAME, DUPLICATE, DOUBLE and CLEAR
// under the "..." button, right edges aligned. Id 2 is left unused.
#include "ui/menu/DropdownMenuItem.h"
#include "ui/menu/DropdownPlacementOptions.h"

#include <functional>
#include <vector>

namespace juce
{
class Component;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
}

namespace nolk::desktop
{

enum class PatternOptionsCommand : int
{
    rename = 1,
    duplicate = 3,
    doubleLength = 4,
    clear = 5,
};

std::vector<ui::DropdownMenuItem> patternOptionsMenuItems();
ui::DropdownPlacementOptions patternOptionsMenuPlacement();

// Shows the menu on the overlay anchored to the button; the chosen id goes to `select`.
void showPatternOptionsMenu(ui::DropdownMenuOverlay& overlay, juce::Component& anchor, std::function<void(int)> select);

} // namespace nolk::desktop
