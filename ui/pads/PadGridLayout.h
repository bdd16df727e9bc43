#pragma once

#include "ui/pads/PadCellIndex.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::ui
{

// The 16 cell rectangles, indexed by cell: square cells (or, with fillBounds, cells stretched to
// the bounds) with the gap between them, the block centred in the bounds. A negative gap acts as 0.
std::array<juce::Rectangle<int>, padGridCellCount> calculatePadGridCellBounds(juce::Rectangle<int> bounds, int gap,
                                                                               bool fillBounds);

} // namespace nolk::ui
