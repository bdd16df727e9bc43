#pragma once

#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <array>

namespace nolk::desktop
{

// Where the main window's bottom bar puts its parts: the mode bar with its buttons, the MIDI
// monitor beside the utility buttons and the transport footer in the middle.
struct DesktopBottomBarLayout
{
    juce::Rectangle<int> modeBar;
    juce::Rectangle<int> transportFooter;
    juce::Rectangle<int> midiMonitor;
    // Relative to the mode bar.
    std::array<juce::Rectangle<int>, 8> pageButtons;
    std::array<juce::Rectangle<int>, 4> utilityButtons;
    juce::Rectangle<int> workspaceToggle;
};

// The utility buttons take the first page button's width and step, between 12 px after the
// bar's left edge and 10 px before the transport; when the four do not fit none is placed. The
// monitor takes the rest of that area, 10 px after the fourth button.
DesktopBottomBarLayout calculateDesktopBottomBarLayout(const ui::DesktopWorkspaceLayoutMetrics& metrics);

} // namespace nolk::desktop
