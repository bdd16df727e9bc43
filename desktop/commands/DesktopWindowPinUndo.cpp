/*
 * Builds both directions of a pin step from one generator, pinTo, which binds the pin value that
 * each callback will set.
 */
#include "desktop/commands/DesktopWindowPinUndo.h"

namespace nolk::desktop
{

std::unique_ptr<DesktopCallbackUndoAction> makeWindowPinUndoAction(
    juce::Component& window, bool pinnedBefore, bool pinnedAfter,
    std::function<void(juce::Component& window, bool pinned)> setPinned)
{
    auto pinTo = [weakWindow = juce::Component::SafePointer<juce::Component>(&window), setPinned](bool pinned) {
        return [weakWindow, setPinned, pinned] {
            // An empty setPinned is treated like a closed window: nothing changes and the step
            // still succeeds.
            if (weakWindow != nullptr && setPinned)
                setPinned(*weakWindow, pinned);
            return true;
        };
    };
    return std::make_unique<DesktopCallbackUndoAction>(pinTo(pinnedBefore), pinTo(pinnedAfter));
}

} // namespace nolk::desktop
