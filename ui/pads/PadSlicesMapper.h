#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace nolk::ui
{

// SLICES mode: page 1..4 numbers the cells in reading order from the top-left cell, (page - 1)
// x 16 + cell + 1; the page is clamped to 1..4. No row flip: the grid applies its own.
int sliceNumberForPadIndex(std::size_t cell, int page) noexcept;
juce::String sliceLabelForPadIndex(std::size_t cell, int page);

} // namespace nolk::ui
