#pragma once

// The look of a group tab, shared by the PADS page's group row and the group selector's tab style.
#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{

class ThemeSettings;

struct GroupTabState
{
    bool highlighted = false;
    bool down = false;
    bool enabled = true;
    bool selected = false;
    bool copyDragHovered = false;
};

// Fills the tab, draws its bottom bar (3 px when selected, 2 px under a copy drag, else a faint
// line) and its label centred 2 px in from the sides.
void paintGroupTab(juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<int> bounds,
                   const juce::String& label, GroupTabState state, float fontHeight);

} // namespace nolk::ui
