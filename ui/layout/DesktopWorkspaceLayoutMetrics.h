#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::ui
{

// The main window's rectangles: header, song timeline pane, splitter, lower
// workspace pane and the mode bar with its page buttons, transport and
// workspace toggle. Components that share the window agree on them to the pixel.
struct DesktopWorkspaceLayoutMetrics
{
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> header;
    // The whole middle while the lower pane is collapsed.
    juce::Rectangle<int> timelinePane;
    juce::Rectangle<int> timelineToolbar;
    juce::Rectangle<int> timelineRuler;
    juce::Rectangle<int> timelineBody;
    juce::Rectangle<int> trackList;
    juce::Rectangle<int> trackLanes;
    juce::Rectangle<int> modeBar;
    std::array<juce::Rectangle<int>, 8> pageButtons;
    juce::Rectangle<int> workspaceToggle;
    // Empty while collapsed.
    juce::Rectangle<int> lowerPane;
    juce::Rectangle<int> transport;
    std::array<juce::Rectangle<int>, 5> transportButtons;
    // Empty while collapsed.
    juce::Rectangle<int> splitter;
    // Centred panel for modal dialogs; negative in width or height for a window
    // smaller than its margins, which callers treat as empty.
    juce::Rectangle<int> modalBounds;
    // The ratio in effect: 1.0 while collapsed.
    float splitRatio = 0.5f;
    int minimumTimelineHeight = 218;
    int minimumLowerHeight = 278;
};

DesktopWorkspaceLayoutMetrics calculateDesktopWorkspaceLayoutMetrics(juce::Rectangle<int> bounds, float splitRatio,
                                                                      bool lowerPaneCollapsed);

// The live layout keeps the split between 0.36 and 0.64; a ratio that is not a
// finite number counts as 0.5.
float clampDesktopWorkspaceSplitRatio(float ratio);

// The lower pane's smallest height: what a page built round the pad grid needs.
int minimumDesktopPadsWorkspaceHeight();

// Shared by the window layouts: the bounds less 18 on every side, with a
// centred panel of at most 760 x 780 in it.
juce::Rectangle<int> desktopModalBounds(juce::Rectangle<int> bounds);

} // namespace nolk::ui
