/*
 * Computes the mixer page's rectangles from plain sizes, with no component or stored state
 * involved. stripRow insets the page, takes the output section's width from outputWidth and
 * derives the scrolling row from what is left. outputStripBounds then divides the output section
 * itself, in that section's own coordinates.
 */
#include "desktop/mixer/DesktopMixerLayout.h"

#include <algorithm>

namespace nolk::desktop::mixerlayout
{
namespace
{
constexpr int wideInnerWidth = 872;
constexpr int narrowOutputWidth = 218;
constexpr int widestOutputWidth = 296;
constexpr int minimumOutputStripWidth = 54;
constexpr int sectionSideInset = 10;
constexpr int sectionTopInset = 9;
} // namespace

int outputWidth(int innerWidth) noexcept
{
    // At 872 a quarter is exactly 218, so the width does not jump at the threshold; the cap of 296
    // is reached at 1184.
    const int width = innerWidth >= wideInnerWidth ? std::min(innerWidth / 4, widestOutputWidth) : narrowOutputWidth;
    return std::min(width, innerWidth);
}

StripRow stripRow(juce::Rectangle<int> page, int stripCount) noexcept
{
    StripRow row;
    const int innerWidth = page.getWidth() - 2 * pageMargin;
    const int innerHeight = page.getHeight() - 2 * pageMargin;
    if (innerWidth <= 0 || innerHeight <= 0)
        return row;

    // The viewport spans the whole inner width and runs on beneath the output section.
    row.viewportBounds = { page.getX() + pageMargin, page.getY() + pageMargin, innerWidth, innerHeight };
    row.outputWidth = outputWidth(innerWidth);
    row.outputBounds = { page.getX() + pageMargin + innerWidth - row.outputWidth, page.getY() + pageMargin,
                         row.outputWidth, innerHeight };
    // A 1000 by 300 page with 10 strips has an inner area of 988 by 288, an output width of 247
    // and room for 733. The strips need 880, so the bar shows, strips are 278 high and the content
    // is 1139 wide.
    const int stripsWidth = stripWidth * std::max(stripCount, 0);
    row.room = std::max(innerWidth - row.outputWidth - gapBeforeOutput, 0);
    row.needsScrollBar = stripsWidth > row.room;
    row.stripHeight = std::max(row.needsScrollBar ? innerHeight - scrollBarRoom : innerHeight, 0);
    // At the far right of the scroll range the last strip ends 12 px left of the output section.
    row.contentWidth = std::max(innerWidth, stripsWidth + row.outputWidth + contentTail);
    return row;
}

std::array<juce::Rectangle<int>, 3> outputStripBounds(juce::Rectangle<int> section) noexcept
{
    std::array<juce::Rectangle<int>, 3> strips {};
    const int availableWidth = section.getWidth() - 2 * sectionSideInset;
    const int availableHeight = section.getHeight() - 2 * sectionTopInset;
    if (availableWidth <= 0 || availableHeight <= 0)
        return strips;

    // A section 218 wide gives three strips of 66. One 140 wide has 120 available, so the 54
    // minimum yields 54, 54 and 12: the last strip takes the shortage.
    const int stripW = std::max(minimumOutputStripWidth, availableWidth / 3);
    const int total = std::min(3 * stripW, availableWidth);
    // Pixels lost in the division by three are split between the two sides.
    int left = section.getX() + sectionSideInset + (availableWidth - total) / 2;
    int remaining = total;
    for (auto& strip : strips)
    {
        const int width = std::min(remaining, stripW);
        strip = { left, section.getY() + sectionTopInset, width, availableHeight };
        left += width;
        remaining -= width;
    }
    return strips;
}

} // namespace nolk::desktop::mixerlayout
