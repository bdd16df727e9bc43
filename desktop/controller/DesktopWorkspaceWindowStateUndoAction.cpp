/*
 * Holds two whole layout states and hands one of them to the apply function, so undo and redo do
 * not depend on what the layout was in between. The free functions decide whether a change
 * deserves a step and what the step is called.
 */
#include "desktop/controller/DesktopWorkspaceWindowStateUndoAction.h"

#include <cmath>

namespace nolk::desktop
{

DesktopWorkspaceWindowStateUndoAction::DesktopWorkspaceWindowStateUndoAction(DesktopWorkspaceWindowState stateBefore,
                                                                             DesktopWorkspaceWindowState stateAfter,
                                                                             Apply applyState)
    : before(std::move(stateBefore)), after(std::move(stateAfter)), apply(std::move(applyState))
{
}

bool DesktopWorkspaceWindowStateUndoAction::perform()
{
    // Success is reported even when apply is empty, because a false result would make the undo
    // manager refuse the action.
    if (apply)
        apply(after);
    return true;
}

bool DesktopWorkspaceWindowStateUndoAction::undo()
{
    if (apply)
        apply(before);
    return true;
}

bool workspaceWindowStatesDiffer(const DesktopWorkspaceWindowState& a, const DesktopWorkspaceWindowState& b)
{
    // With a's ratio put into a copy of b, operator== compares all the other fields exactly,
    // including ones added later. The ratio then gets its tolerance: 0.5 against 0.5005 counts as
    // the same, 0.5 against 0.51 does not.
    auto sameRatio = b;
    sameRatio.splitRatio = a.splitRatio;
    return !(a == sameRatio) || std::abs(a.splitRatio - b.splitRatio) > 0.001f;
}

juce::String workspacePanePageStepName(int pane, Page page)
{
    juce::String title = "PADS";
    for (const auto& info : pages)
        if (info.page == page)
            title = info.title;
    return juce::String("Change ") + (pane == 0 ? "TOP" : "BOTTOM") + " WORKSPACE to " + title;
}

} // namespace nolk::desktop
