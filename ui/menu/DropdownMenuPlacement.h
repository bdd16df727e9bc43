#pragma once

#include "ui/menu/DropdownPlacementOptions.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// A requested width kept within the options' limits (a maximum below the
// minimum counts as the minimum).
int clampDropdownWidth(int width, const DropdownPlacementOptions& options);

// Where a panel of this size opens next to the anchor, both in the overlay's
// coordinates: the side the options ask for when it fits there, then kept
// inside the overlay (a panel larger than the overlay sticks to its top-left).
juce::Rectangle<int> placeDropdownPanel(juce::Rectangle<int> anchor, juce::Rectangle<int> overlay, int width,
                                        int height, const DropdownPlacementOptions& options);

// Where a submenu opens beside the menu, level with its parent row (given in
// the menu's coordinates): on the right when it fits there or the left would
// start before the overlay, else on the left.
juce::Rectangle<int> placeDropdownSubmenu(juce::Rectangle<int> menu, juce::Rectangle<int> parentRow,
                                          juce::Rectangle<int> overlay, int width, int height, int gap);

} // namespace nolk::ui
