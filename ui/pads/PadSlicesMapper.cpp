/*
 * Turns a cell and a page into a slice number and its text.
 */
#include "ui/pads/PadSlicesMapper.h"

#include "ui/pads/PadCellIndex.h"

#include <algorithm>

namespace nolk::ui
{

int sliceNumberForPadIndex(std::size_t cell, int page) noexcept
{
    // Page 2, cell 3 gives 16 + 3 + 1 = 20.
    return (std::clamp(page, 1, 4) - 1) * 16 + static_cast<int>(clampedPadCell(cell)) + 1;
}

juce::String sliceLabelForPadIndex(std::size_t cell, int page)
{
    return juce::String(sliceNumberForPadIndex(cell, page));
}

} // namespace nolk::ui
