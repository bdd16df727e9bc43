#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// What the controller's core asks of the window's components. The components hold their own
// hooks; the core only tells them what changed through this port, so it can be tested without
// any of them.
class DesktopControllerView
{
public:
    virtual ~DesktopControllerView() = default;

    // The HISTORY modal, while it shows, lists these undo steps (newest first).
    virtual void refreshUndoHistory(const std::vector<juce::String>& undoNamesNewestFirst) = 0;
    // After an undo or redo: every view of the project reads it again.
    virtual void refreshAfterUndoRedo() = 0;
    // The previous session ended without a clean exit: offer the support bundle and safe mode.
    virtual void showCrashRecovery(const juce::String& previousSessionId, const juce::File& keptSessionMarker) = 0;
};

} // namespace nolk::desktop
