#pragma once

#include "desktop/settings/SettingsShortcutAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace nolk::desktop
{

// Turns a key press into one of the 28 shortcut commands and runs it. The key texts are the
// controller's (one per action, in action order, an empty one binds nothing); a key matches the
// first action whose text equals its own, ignoring case, so a text bound twice runs the lower
// id. Serves the plug-in and effect windows, the timeline editors and, in the main window, the
// commands the menu has no item for. Message thread only.
class DesktopShortcutDispatch
{
public:
    using KeyTexts = std::array<juce::String, settingsShortcutActionCount>;

    struct Commands
    {
        std::function<void()> saveProject;
        std::function<void()> saveProjectAs;
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void()> openSettings;
        std::function<void()> openRender;
        // Lower-workspace page 0 (PADS) .. 7 (BROWSER), as on the mode bar.
        std::function<void(int page)> selectPage;
        // The song grid one option finer (+1) or coarser (-1), as an undo step.
        std::function<void(int step)> stepSongGrid;
        std::function<void()> toggleWorkspace;
        std::function<void()> toggleLoop;
        // The timeline operations report whether they did something.
        std::function<bool()> duplicate;
        std::function<bool()> bounceToNewTrack;
        std::function<bool()> bounceInPlace;
        std::function<bool()> reverseAudioClip;
        std::function<void()> menuStateChanged;
        // SELECT 0 .. DRAW 5.
        std::function<void(int tool)> setEditTool;
        // The computer-keyboard panel: whether it shows, and giving it the keyboard focus.
        std::function<bool()> keyboardPanelShown;
        std::function<void()> focusKeyboardPanel;
    };

    DesktopShortcutDispatch(const KeyTexts& keyTexts, Commands commands);

    // True when the key was used: a key the keyboard panel reserves while it shows, or a bound
    // command that reported itself handled.
    bool handleDesktopShortcut(const juce::KeyPress& key);
    // The main window's keys: a command with a menu item is left to the menu's key mappings
    // (false), except that the panel still swallows page keys; the others run here.
    bool handleMainWindowShortcut(const juce::KeyPress& key);
    std::optional<SettingsShortcutAction> shortcutActionForKey(const juce::KeyPress& key) const;
    bool performShortcutAction(SettingsShortcutAction action);

    // Whether the main window's menu has an item bound to the action.
    static bool hasMenuItem(SettingsShortcutAction action);

private:
    static bool isPageAction(SettingsShortcutAction action);
    bool keyboardPanelShown() const;
    bool timelineOperation(const std::function<bool()>& operation);

    const KeyTexts& keyTexts;
    Commands commands;
};

} // namespace nolk::desktop
