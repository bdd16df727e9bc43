#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// One row of a dropdown or context menu, or one colour swatch. Callers set
// every field.
struct DropdownMenuItem
{
    // Reported to the selection and highlight callbacks.
    int id = 0;
    // The caption and the row's accessible title; unused for swatches.
    juce::String text;
    // A disabled row is greyed and cannot be clicked.
    bool enabled = true;
    // The current choice: an accent bar (or ring) and a tinted background.
    bool ticked = false;
    // Opens a submenu instead of selecting; drawn with a ">".
    bool opensSubmenu = false;
    // Drawn in the widened style, cut instead of ending in an ellipsis.
    bool spacedText = false;
    // Any swatch in a list lays the whole list out as a grid of squares.
    bool swatch = false;
    juce::Colour swatchColour;
};

// Row height: regular 40, compact 28; any other value behaves as regular.
enum class DropdownMenuDensity : int
{
    regular = 0,
    compact = 1,
};

} // namespace nolk::ui
