#include "desktop/controller/DesktopKeyHandling.h"

#include "desktop/shell/DesktopKeyboardModal.h"

namespace nolk::desktop
{

DesktopKeyHandling::DesktopKeyHandling(Callbacks callbacksToUse) : callbacks(std::move(callbacksToUse))
{
}

bool DesktopKeyHandling::isKeyboardPanelKey(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::tabKey)
        return true;
    auto character = static_cast<juce::juce_wchar>(key.getTextCharacter());
    if (character == 0)
        character = static_cast<juce::juce_wchar>(code);
    if (character >= 'a' && character <= 'z')
        character = character - 'a' + 'A';
    for (const auto& spec : DesktopKeyboardModal::keySpecs)
        if (spec.keyCode == static_cast<int>(character))
            return true;
    return false;
}

bool DesktopKeyHandling::keyPressed(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::tabKey))
    {
        const auto now = callbacks.nowMs ? callbacks.nowMs() : juce::Time::getMillisecondCounterHiRes();
        if (lastKeyboardToggleKeyMs > 0.0 && now - lastKeyboardToggleKeyMs < keyboardToggleDebounceMs)
            return true;
        lastKeyboardToggleKeyMs = now;
        if (callbacks.toggleKeyboard)
            callbacks.toggleKeyboard();
        return true;
    }

    // The panel polls these keys itself; they must not also run shortcuts while it is open.
    if (callbacks.keyboardPanelShown && callbacks.keyboardPanelShown() && isKeyboardPanelKey(key))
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
