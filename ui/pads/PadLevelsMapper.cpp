/*
 * Turns a cell's row-flipped position into a velocity and its label.
 */
#include "ui/pads/PadLevelsMapper.h"

#include "ui/pads/PadCellIndex.h"

namespace nolk::ui
{

int velocityForPadIndex(std::size_t cell) noexcept
{
    const auto r = static_cast<int>(padRowFlip(cell));
    // Adding 7 before dividing by 15 rounds to nearest: position 1 gives 133 / 15 + 1 = 9.
    return (126 * r + 7) / 15 + 1;
}

juce::String velocityLabelForPadIndex(std::size_t cell)
{
    return "VEL " + juce::String(velocityForPadIndex(cell));
}

} // namespace nolk::ui
