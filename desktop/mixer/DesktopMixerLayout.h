#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::desktop::mixerlayout
{

// The MIXER page's geometry, in whole pixels.

inline constexpr int pageMargin = 6;
inline constexpr int stripWidth = 88;
inline constexpr int scrollBarThickness = 8;
// Room the horizontal scroll bar takes under the strips when they do not fit.
inline constexpr int scrollBarRoom = 10;
// Gap between the last strip and the output section, at either end of the scroll range.
inline constexpr int gapBeforeOutput = 8;
inline constexpr int contentTail = 12;

// The output section's width for an inner width: a quarter, at most 296, once the page is at
// least 872 wide; 218 below that; never more than the inner width.
int outputWidth(int innerWidth) noexcept;

// How the dynamic strips sit in the scrolling row.
struct StripRow
{
    int outputWidth = 0;
    // Width left for strips before the output section.
    int room = 0;
    bool needsScrollBar = false;
    int stripHeight = 0;
    juce::Rectangle<int> outputBounds;
    juce::Rectangle<int> viewportBounds;
    // Size of the scrolled content.
    int contentWidth = 0;
};

// The row for a page of these local bounds holding `stripCount` strips. A page with no inner
// area gives empty bounds and a zero content size.
StripRow stripRow(juce::Rectangle<int> pageBounds, int stripCount) noexcept;

// SEND A, SEND B and MASTER inside an output section of these local bounds; all empty when the
// section is 20 px wide or less, or 18 px high or less.
std::array<juce::Rectangle<int>, 3> outputStripBounds(juce::Rectangle<int> sectionBounds) noexcept;

} // namespace nolk::desktop::mixerlayout
