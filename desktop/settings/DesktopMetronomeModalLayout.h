#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::desktop
{

// Where the METRONOME panel's parts go for a panel of the given local bounds. Every part is
// derived from the current size, so a panel smaller than its content still lays out; parts
// with no room get zero or negative sizes (and so no hits).
struct DesktopMetronomeModalLayout
{
    int headerHeight = 0;
    juce::Rectangle<int> closeButton;
    juce::Rectangle<int> title;
    juce::Rectangle<int> type;
    juce::Rectangle<int> countIn;
    juce::Rectangle<int> grid;
    std::array<juce::Rectangle<int>, 3> gridCells;
    std::array<juce::Rectangle<int>, 4> knobs;
    // The content's origin and width, where the menus anchor.
    juce::Point<int> contentOrigin;
    int contentWidth = 0;
    int contentHeight = 0;
};

DesktopMetronomeModalLayout metronomeModalLayout(juce::Rectangle<int> bounds);

// The three GRID cells inside the GRID control.
std::array<juce::Rectangle<int>, 3> metronomeGridCells(juce::Rectangle<int> grid);

} // namespace nolk::desktop
