/*
 * Two entry points take a key press, handleDesktopShortcut() and handleMainWindowShortcut(), and
 * both look the action up in the bound texts and run it through performShortcutAction(). They
 * differ in what comes first: one hands the keyboard panel its own keys, the other leaves actions
 * with a menu item to the menu. A true result means the key is used up, which is not the same as
 * something having changed. The work itself sits in the std::function members of Commands, and an
 * unset one is skipped.
 */
#include "desktop/controller/DesktopShortcutDispatch.h"

#include "desktop/settings/DesktopShortcutText.h"
#include "desktop/shell/DesktopKeyboardModal.h"
#include "desktop/shell/DesktopMainMenuTable.h"

namespace nolk::desktop
{

// The texts are held by reference, so a rebinding in the caller's array takes effect at the next
// key press. The array must therefore outlive this object.
DesktopShortcutDispatch::DesktopShortcutDispatch(const KeyTexts& texts, Commands commandsToRun)
    : keyTexts(texts), commands(std::move(commandsToRun))
{
}

bool DesktopShortcutDispatch::keyboardPanelShown() const
{
    // Without the query set the panel counts as hidden. Calling an empty std::function would
    // throw.
    return commands.keyboardPanelShown && commands.keyboardPanelShown();
}

bool DesktopShortcutDispatch::handleDesktopShortcut(const juce::KeyPress& key)
{
    // The panel polls these keys itself: they only bring the focus to it.
    if (keyboardPanelShown() && DesktopKeyboardModal::isPanelKey(key))
    {
        if (commands.focusKeyboardPanel)
            commands.focusKeyboardPanel();
        // The key is used up even when no focus command is set, so it can't also trigger a
        // shortcut bound to the same key.
        return true;
    }
    const auto action = shortcutActionForKey(key);
    return action.has_value() && performShortcutAction(*action);
}

bool DesktopShortcutDispatch::handleMainWindowShortcut(const juce::KeyPress& key)
{
    const auto action = shortcutActionForKey(key);
    if (!action.has_value())
        return false;
    if (!hasMenuItem(*action))
        return performShortcutAction(*action);
    // Returning true here would keep a menu command from running, since nothing has run it yet.
    // Page keys are held back while the panel shows, because the menu would otherwise change the
    // page.
    return isPageAction(*action) && keyboardPanelShown();
}

std::optional<SettingsShortcutAction> DesktopShortcutDispatch::shortcutActionForKey(const juce::KeyPress& key) const
{
    const auto text = desktopShortcutTextForKey(key);
    if (text.isEmpty())
        return std::nullopt;
    for (int index = 0; index < settingsShortcutActionCount; ++index)
    {
        const auto& bound = keyTexts[static_cast<std::size_t>(index)];
        if (bound.isNotEmpty() && bound.equalsIgnoreCase(text))
            return static_cast<SettingsShortcutAction>(index);
    }
    return std::nullopt;
}

bool DesktopShortcutDispatch::isPageAction(SettingsShortcutAction action)
{
    const auto id = static_cast<int>(action);
    // Relies on the page actions standing together in the enum, from openPads to openBrowser.
    return id >= static_cast<int>(SettingsShortcutAction::openPads)
           && id <= static_cast<int>(SettingsShortcutAction::openBrowser);
}

bool DesktopShortcutDispatch::hasMenuItem(SettingsShortcutAction action)
{
    for (int menu = 0; menu < mainMenuCount; ++menu)
        for (const auto& entry : mainMenuEntries(menu))
            if (entry.shortcutAction == static_cast<int>(action))
                return true;
    return false;
}

bool DesktopShortcutDispatch::timelineOperation(const std::function<bool()>& operation)
{
    const bool did = operation && operation();
    // The Edit menu's enabled items may have changed, whatever the operation did.
    if (commands.menuStateChanged)
        commands.menuStateChanged();
    // Unlike the plain commands, an operation that did nothing gives false, so the key counts as
    // unused.
    return did;
}

bool DesktopShortcutDispatch::performShortcutAction(SettingsShortcutAction action)
{
    using Action = SettingsShortcutAction;
    const auto run = [](const std::function<void()>& command) {
        if (command)
            command();
        // True even for an unset command: a bound key stays used.
        return true;
    };
    const auto id = static_cast<int>(action);
    if (isPageAction(action))
    {
        // The panel plays notes from the keys: a page change would take it away.
        if (!keyboardPanelShown() && commands.selectPage)
            commands.selectPage(id - static_cast<int>(Action::openPads));
        return true;
    }
    // The tool actions must also stay together and in tool order, as the offset from
    // selectTimelineTool is the tool number.
    if (id >= static_cast<int>(Action::selectTimelineTool) && id <= static_cast<int>(Action::drawTimelineTool))
    {
        if (commands.setEditTool)
            commands.setEditTool(id - static_cast<int>(Action::selectTimelineTool));
        return true;
    }
    switch (action)
    {
        case Action::saveProject: return run(commands.saveProject);
        case Action::saveProjectAs: return run(commands.saveProjectAs);
        case Action::undo: return run(commands.undo);
        case Action::redo: return run(commands.redo);
        case Action::openSettings: return run(commands.openSettings);
        case Action::openRender: return run(commands.openRender);
        case Action::increaseTimelineGrid:
        case Action::decreaseTimelineGrid:
            if (commands.stepSongGrid)
                commands.stepSongGrid(action == Action::increaseTimelineGrid ? 1 : -1);
            return true;
        case Action::toggleWorkspace: return run(commands.toggleWorkspace);
        case Action::toggleTransportLoop: return run(commands.toggleLoop);
        case Action::duplicateTimelineSelection: return timelineOperation(commands.duplicate);
        case Action::bounceTimelineSelection: return timelineOperation(commands.bounceToNewTrack);
        case Action::bounceTimelineSelectionInPlace: return timelineOperation(commands.bounceInPlace);
        case Action::reverseTimelineAudioClip: return timelineOperation(commands.reverseAudioClip);
        default: return false;
    }
}

} // namespace nolk::desktop
