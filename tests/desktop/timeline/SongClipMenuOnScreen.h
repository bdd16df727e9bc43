#pragma once

// The menu a right-click on a clip of the SONG timeline opens in the real application's window,
// as screenshots show it: below the point, left-aligned, a 4 px margin and 40 px rows in the
// dropdown panel's fill; a row that opens a submenu opens it to its right.
#include "tests/desktop/patterns/PatternPageTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace nolk::test
{

inline const juce::Colour songClipMenuFill { 0xFF10161Au };

inline bool nearSongClipMenuFill(juce::Colour colour)
{
    return coloursNear(colour, songClipMenuFill, 3);
}

// The middle of the menu's row (counted from 0) for a right-click at `click`.
inline juce::Point<int> songClipMenuRowCentre(juce::Point<int> click, int row)
{
    return click + juce::Point<int>(40, 31 + 40 * row);
}

// Whether the menu of a right-click at `click` shows: its fill just below and right of the point.
inline bool songClipMenuShown(const juce::Image& shot, juce::Point<int> click)
{
    return nearSongClipMenuFill(shot.getPixelAt(click.x + 8, click.y + 12));
}

// The left edge of the submenu along row `y`: the first of its fill right of the menu's own and the
// gap after it; none while no submenu shows.
inline std::optional<int> songClipSubmenuLeft(const juce::Image& shot, juce::Point<int> click, int y)
{
    bool leftMenu = false;
    for (int x = click.x + 170; x < click.x + 520; ++x)
    {
        if (!nearSongClipMenuFill(shot.getPixelAt(x, y)))
            leftMenu = true;
        else if (leftMenu)
            return x;
    }
    return std::nullopt;
}

} // namespace nolk::test
