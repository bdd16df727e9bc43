#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace nolk::desktop
{

// The rectangles of the detached workspace window's content, top to bottom.
struct DesktopDetachedWorkspaceLayout
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> topPane;
    juce::Rectangle<int> splitter;
    juce::Rectangle<int> bottomPane;
    juce::Rectangle<int> footer;
    // The transport footer in the middle of the footer strip.
    juce::Rectangle<int> transport;
    int availablePaneHeight = 0;
    int minimumPaneHeight = 0;
};

DesktopDetachedWorkspaceLayout calculateDetachedWorkspaceLayout(juce::Rectangle<int> bounds, float splitRatio);

// The split that puts the splitter's top edge where the user dragged it, in a content of this
// height (the inverse of the layout, so a splitter follows the pointer and one dropped where
// it was picked up keeps its split); made safe like every split (0.25..0.75).
float detachedSplitRatioForSplitterTop(int splitterTop, int contentHeight);

// Where the window opens without stored bounds: 1280 x 760 centred in the main display's user
// area less 80 on every side, or at 80, 80 without a display.
juce::Rectangle<int> defaultDetachedWorkspaceWindowBounds(std::optional<juce::Rectangle<int>> mainUserArea);

} // namespace nolk::desktop
