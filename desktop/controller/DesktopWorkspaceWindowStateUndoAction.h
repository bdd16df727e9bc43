#pragma once

#include "desktop/controller/DesktopWorkspaceWindowState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

// A change of the workspace layout as an undo step: undo applies the state before, redo the
// state after, both through the controller's apply function.
class DesktopWorkspaceWindowStateUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<void(const DesktopWorkspaceWindowState&)>;

    DesktopWorkspaceWindowStateUndoAction(DesktopWorkspaceWindowState before, DesktopWorkspaceWindowState after,
                                          Apply apply);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    DesktopWorkspaceWindowState before;
    DesktopWorkspaceWindowState after;
    Apply apply;
};

// Whether recording the change is worth a step: any field differs, split ratios by more than
// 0.001.
bool workspaceWindowStatesDiffer(const DesktopWorkspaceWindowState& a, const DesktopWorkspaceWindowState& b);

// "Change TOP WORKSPACE to MIXER": pane 0 is TOP, any other BOTTOM; a page outside the eight
// is named PADS.
juce::String workspacePanePageStepName(int pane, Page page);

} // namespace nolk::desktop
