#pragma once

#include "desktop/commands/DesktopCallbackUndoAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::desktop
{

// A floating window's PIN change as an undo step, recorded after the change was made: undo
// pins the window as it was before, redo as after, through setPinned. The step holds the
// window weakly: once the window is gone it changes nothing and still succeeds, because a
// failing step makes the undo manager drop the whole history, project edits included.
std::unique_ptr<DesktopCallbackUndoAction> makeWindowPinUndoAction(
    juce::Component& window, bool pinnedBefore, bool pinnedAfter,
    std::function<void(juce::Component& window, bool pinned)> setPinned);

} // namespace nolk::desktop
