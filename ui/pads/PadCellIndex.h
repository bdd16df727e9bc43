#pragma once

#include <cstddef>

namespace nolk::ui
{

// Cells are numbered 0..15 in reading order from the top left; an index of 16 or more acts as 15.
constexpr std::size_t padGridCellCount = 16;

constexpr std::size_t clampedPadCell(std::size_t cell) noexcept
{
    return cell < padGridCellCount ? cell : padGridCellCount - 1;
}

// Exchanges rows 0 and 3 and rows 1 and 2, keeping the column, so that counting starts at the
// bottom-left cell (0 <-> 12, 5 <-> 9, 15 <-> 3).
constexpr std::size_t padRowFlip(std::size_t cell) noexcept
{
    return clampedPadCell(cell) ^ 12u;
}

} // namespace nolk::ui
