#pragma once

#include "ui/pages/DesktopPages.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// Where the lower workspace lives: embedded in the main window, collapsed, or detached into a
// window of its own with two panes.
struct DesktopWorkspaceWindowState
{
    static constexpr const char* detachedKey = "desktop.workspace.detached";
    static constexpr const char* collapsedKey = "desktop.workspace.collapsed";
    static constexpr const char* splitRatioKey = "desktop.workspace.splitRatio";
    static constexpr const char* embeddedPageKey = "desktop.workspace.embeddedPage";
    static constexpr const char* leftPageKey = "desktop.workspace.leftPage";
    static constexpr const char* rightPageKey = "desktop.workspace.rightPage";
    static constexpr const char* detachedBoundsKey = "desktop.workspace.detachedBounds";

    bool detached = false;
    bool collapsed = false;
    Page embeddedPage = Page::PADS;
    Page leftPage = Page::MIXER;  // the detached window's first pane (TOP)
    Page rightPage = Page::STEPS; // its second pane (BOTTOM)
    float splitRatio = 0.5f;      // share between the two panes, 0.25..0.75
    juce::Rectangle<int> detachedBounds;

    bool operator==(const DesktopWorkspaceWindowState&) const = default;
};

// The pane split as it is applied: not finite gives 0.5, anything else is held to 0.25..0.75.
float clampedWorkspaceSplitRatio(double ratio);

// The stored state over `current`: a page or bounds text that does not parse keeps the field.
// Without settings nothing changes.
DesktopWorkspaceWindowState loadWorkspaceWindowState(const juce::PropertySet* settings,
                                                     DesktopWorkspaceWindowState current);

// Writes every key of the state (empty detached bounds as an empty text).
void storeWorkspaceWindowState(juce::PropertySet& settings, const DesktopWorkspaceWindowState& state);

} // namespace nolk::desktop
