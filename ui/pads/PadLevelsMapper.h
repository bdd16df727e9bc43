#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace nolk::ui
{

// LEVELS mode: 1..127 spread evenly over the cells, rounded to nearest, from the bottom-left
// cell (1) to the top-right one (127).
int velocityForPadIndex(std::size_t cell) noexcept;
// "VEL " followed by the velocity.
juce::String velocityLabelForPadIndex(std::size_t cell);

} // namespace nolk::ui
