/*
 * Turns a panel's bounds into rectangles for its header, two menu boxes, grid control and knobs.
 * metronomeModalLayout places bands at fixed offsets from the top and clamps each to the room
 * left, then hands the finished grid box to metronomeGridCells to be split. Nothing is stored
 * between calls, so equal bounds give an equal layout.
 */
#include "desktop/settings/DesktopMetronomeModalLayout.h"

#include <algorithm>

namespace nolk::desktop
{

std::array<juce::Rectangle<int>, 3> metronomeGridCells(juce::Rectangle<int> grid)
{
    // The height is held to 14..60 before the padding of 14 comes off, so inner runs from 0 to 46.
    // A grid 60 high gives 46, a label band of 22 and cells 20 high.
    const int inner = std::min(60, std::max(14, grid.getHeight())) - 14;
    const int labelBand = std::min(22, inner);
    const int free = std::max(0, grid.getWidth() - 30);
    const int third = free / 3;
    const int widths[3] = { third, std::min(free - third, third),
                            std::min(std::max(0, free - third - std::min(free - third, third)), third) };
    const int cellHeight = inner - labelBand < 5 ? 0 : inner - labelBand - 4;
    std::array<juce::Rectangle<int>, 3> cells;
    int x = grid.getX() + 14;
    for (int i = 0; i < 3; ++i)
    {
        // A share under 5 counts as 4, so taking off the gap of 4 leaves a width of 0 and not a
        // negative one.
        const int width = widths[i] < 5 ? 4 : widths[i];
        cells[static_cast<std::size_t>(i)] = { x + 2, grid.getY() + labelBand + 9, width - 4, cellHeight };
        x += widths[i];
    }
    return cells;
}

DesktopMetronomeModalLayout metronomeModalLayout(juce::Rectangle<int> bounds)
{
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    DesktopMetronomeModalLayout layout;
    layout.headerHeight = std::min(h, 44);
    const int header = layout.headerHeight;
    layout.closeButton = { x + 10, y + 6, std::min(28, std::max(0, w - 20)), std::max(0, header - 12) };
    layout.title = { x + 54, y, std::max(0, w - 108), header };

    const int x0 = x + 12;
    const int y0 = y + 54;
    const int cw = std::max(0, w - 24);
    const int ch = std::max(0, h - 64);
    layout.contentOrigin = { x0, y0 };
    layout.contentWidth = cw;
    layout.contentHeight = ch;

    const int controlHeight = std::min(60, ch);
    layout.type = { x0, y0, (std::max(0, cw - 12) - 12) / 2, controlHeight };
    const int offset = std::min(cw, (cw - 12) / 2 + 12);
    layout.countIn = { x0 + offset, y0, cw - offset, controlHeight };
    // The grid starts 72 down and gets the height left below that, up to 60: content 100 high
    // leaves 28, content of 72 or less leaves 0.
    layout.grid = { x0, y0 + std::min(ch, 72), cw, std::min(60, std::min(ch, 132) - std::min(ch, 72)) };
    layout.gridCells = metronomeGridCells(layout.grid);

    const int quarter = cw / 4;
    for (int i = 0; i < 4; ++i)
        layout.knobs[static_cast<std::size_t>(i)] = { x0 + 5 + i * quarter, y0 + std::min(ch, 140),
                                                      std::max(0, quarter - 10), ch - std::min(ch, 140) };
    return layout;
}

} // namespace nolk::desktop
