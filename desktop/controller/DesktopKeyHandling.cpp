/*
 * Passes a key through a fixed chain in which the first taker ends the search: Tab, the open
 * panel's keys, the shortcuts, then Space.
 */
#include "desktop/controller/DesktopKeyHandling.h"

#include "desktop/shell/DesktopKeyboardModal.h"

namespace nolk::desktop
{

DesktopKeyHandling::DesktopKeyHandling(Callbacks callbacksToUse) : callbacks(std::move(callbacksToUse))
{
}

bool DesktopKeyHandling::keyPressed(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::tabKey))
    {
        const auto now = callbacks.nowMs ? callbacks.nowMs() : juce::Time::getMillisecondCounterHiRes();
        // The first Tab always passes because the stored time is 0. After a toggle at 1000 ms, one
        // at 1300 is swallowed without moving the stored time, and one at 1450 toggles again.
        if (lastKeyboardToggleKeyMs > 0.0 && now - lastKeyboardToggleKeyMs < keyboardToggleDebounceMs)
            return true;
        lastKeyboardToggleKeyMs = now;
        if (callbacks.toggleKeyboard)
            callbacks.toggleKeyboard();
        return true;
    }

    // The panel polls these keys itself; they must not also run shortcuts while it is open.
    if (callbacks.keyboardPanelShown && callbacks.keyboardPanelShown() && DesktopKeyboardModal::isPanelKey(key))
        return true;

    if (callbacks.runShortcut && callbacks.runShortcut(key))
        return true;

    if (key.isKeyCode(juce::KeyPress::spaceKey))
    {
        if (callbacks.play)
            callbacks.play();
        return true;
    }
    return false;
}

} // namespace nolk::desktop
