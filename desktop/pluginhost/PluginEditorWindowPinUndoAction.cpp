/*
 * Replays a window's pin state in either direction: undo and redo each pass a stored value to
 * setPinned, which reaches the window through a pointer that turns null when the window is
 * deleted.
 */
#include "desktop/pluginhost/PluginEditorWindowPinUndoAction.h"

namespace nolk::desktop
{

PluginEditorWindow::PinUndoAction::PinUndoAction(PluginEditorWindow& pinnedWindow, bool before, bool after)
    : window(&pinnedWindow), pinnedBefore(before), pinnedAfter(after)
{
}

PluginEditorWindow::PinUndoAction::~PinUndoAction() = default;

bool PluginEditorWindow::PinUndoAction::perform()
{
    // The change was made before the step was recorded.
    if (skipNextPerform)
    {
        // Cleared on the first call, so a later perform, which is a redo, applies pinnedAfter.
        skipNextPerform = false;
        return true;
    }
    return setPinned(pinnedAfter);
}

bool PluginEditorWindow::PinUndoAction::undo()
{
    return setPinned(pinnedBefore);
}

int PluginEditorWindow::PinUndoAction::getSizeInUnits()
{
    return 1;
}

bool PluginEditorWindow::PinUndoAction::setPinned(bool shouldBePinned)
{
    if (window == nullptr)
        return false;
    window->setPinnedState(shouldBePinned);
    return true;
}

} // namespace nolk::desktop
