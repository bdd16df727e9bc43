#pragma once

// The rows that show on the track area's canvas, for the painting passes that draw into them.
#include "desktop/timeline/TimelineRow.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::desktop
{

// Calls `draw(row, rowRect)` for each row with a height that overlaps the canvas, scrolled by
// `scrollY`; `rowRect` spans the canvas's width.
template <typename Draw>
void forEachRowOnCanvas(const std::vector<TimelineRow>& rows, int scrollY, juce::Rectangle<int> canvas, Draw&& draw)
{
    int rowY = canvas.getY() - scrollY;
    for (const auto& row : rows)
    {
        const int y = rowY;
        rowY += row.height;
        if (row.height <= 0 || y >= canvas.getBottom() || y + row.height <= canvas.getY())
            continue;
        draw(row, juce::Rectangle<int>(canvas.getX(), y, canvas.getWidth(), row.height));
    }
}

} // namespace nolk::desktop
