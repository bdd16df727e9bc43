#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

// Keys that no focused child took end here: Tab toggles the computer keyboard (once per
// 450 ms, so auto-repeat and bouncing keys do not toggle twice), the keys the open keyboard
// panel polls are swallowed, then the configurable shortcuts, then Space plays.
class DesktopKeyHandling
{
public:
    static constexpr double keyboardToggleDebounceMs = 450.0;

    struct Callbacks
    {
        // The high-resolution millisecond counter.
        std::function<double()> nowMs;
        // As a click on the mode bar's KEYBOARD button.
        std::function<void()> toggleKeyboard;
        std::function<bool()> keyboardPanelShown;
        // True when a shortcut was bound to the key and ran.
        std::function<bool(const juce::KeyPress&)> runShortcut;
        // The transport's PLAY action.
        std::function<void()> play;
    };

    explicit DesktopKeyHandling(Callbacks callbacks);

    // True when the key was consumed.
    bool keyPressed(const juce::KeyPress& key);

    // When Tab last toggled; 0: never.
    double lastKeyboardToggleKeyMs = 0.0;

private:
    Callbacks callbacks;
};

} // namespace nolk::desktop
