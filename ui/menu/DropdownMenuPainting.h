#pragma once

// The look of the dropdown panel and its rows, shared by the dropdown menu and
// the menus of the window's menu bar.
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// Captions of every menu: the monospaced face, 12 pixels, bold.
juce::Font dropdownMenuFont();

// The width a caption needs on one line in the menu font: spaced captions
// widened and rounded, others rounded up.
int dropdownCaptionWidth(const juce::String& text, bool spacedText);

// Shadow, body in modalBackground and a 1-pixel modalBorder outline; rounded
// when the radius is above 0.
void paintDropdownPanel(juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<float> bounds,
                        float cornerRadius);

// A row's background: modalBackground, tinted towards the accent when ticked,
// then when an enabled row is under the mouse, then when it is pressed.
juce::Colour dropdownRowBackground(const ThemeSettings& theme, bool ticked, bool enabled, bool highlighted,
                                   bool down);

struct DropdownTextRow
{
    juce::String text;
    // Drawn right-aligned before the submenu arrow, in the secondary colour.
    juce::String keyText;
    bool enabled = true;
    bool ticked = false;
    bool opensSubmenu = false;
    bool spacedText = false;
    bool highlighted = false;
    bool down = false;
};

// Background, the accent bar of a ticked row, the ">" of a submenu row and the
// caption from 14 pixels in, fitted to what is left as names are (FittedLine).
void paintDropdownTextRow(juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<int> bounds,
                          const DropdownTextRow& row);

} // namespace nolk::ui
