/*
 * Holds the table of shortcut actions and turns stored settings into the text an action shows. The
 * table is indexed by action id, not searched, so the enum, the count and the row order must
 * change together. Loading falls back to the table's default, and also swaps a superseded stored
 * default for the current one without writing anything back.
 */
#include "desktop/settings/SettingsShortcutItems.h"

namespace nolk::desktop
{

using Action = SettingsShortcutAction;

// A row's place must equal its action's id, or a lookup returns another action's default and key.
// Append new actions at the end: inserting one earlier shifts the ids that legacyShortcutDefaults
// and the ranges in loadSettingsShortcutText rely on. Changing a settings key orphans the text
// users have stored under it.
const std::array<SettingsShortcutItem, settingsShortcutActionCount> settingsShortcutItems { {
    { Action::saveProject, "SAVE PROJECT", "CMND/CTRL+S", "desktop.shortcut.saveProject" },
    { Action::saveProjectAs, "SAVE AS PROJECT", "CMND/CTRL+SHIFT+S", "desktop.shortcut.saveProjectAs" },
    { Action::undo, "UNDO", "CMND/CTRL+Z", "desktop.shortcut.undo" },
    { Action::redo, "REDO", "CMND/CTRL+Y", "desktop.shortcut.redo" },
    { Action::openSettings, "OPEN SETTINGS", "CMND/CTRL+,", "desktop.shortcut.openSettings" },
    { Action::openRender, "OPEN RENDER", "CMND/CTRL+SHIFT+R", "desktop.shortcut.openRender" },
    { Action::openPads, "OPEN PADS", "CMND/CTRL+1", "desktop.shortcut.openPads" },
    { Action::openSteps, "OPEN STEPS", "CMND/CTRL+2", "desktop.shortcut.openSteps" },
    { Action::openPiano, "OPEN PIANO", "CMND/CTRL+3", "desktop.shortcut.openPiano" },
    { Action::openSequence, "OPEN SEQUENCE", "CMND/CTRL+4", "desktop.shortcut.openSequence" },
    { Action::openPool, "OPEN POOL", "CMND/CTRL+5", "desktop.shortcut.openPool" },
    { Action::openMixer, "OPEN MIXER", "CMND/CTRL+6", "desktop.shortcut.openMixer" },
    { Action::openLive, "OPEN LIVE", "CMND/CTRL+7", "desktop.shortcut.openLive" },
    { Action::openBrowser, "OPEN BROWSER", "CMND/CTRL+8", "desktop.shortcut.openBrowser" },
    { Action::increaseTimelineGrid, "INCREASE TIMELINE GRID", "CMND/CTRL+=", "desktop.shortcut.increaseTimelineGrid" },
    { Action::decreaseTimelineGrid, "DECREASE TIMELINE GRID", "CMND/CTRL+-", "desktop.shortcut.decreaseTimelineGrid" },
    { Action::toggleWorkspace, "TOGGLE WORKSPACE", "=", "desktop.shortcut.toggleWorkspace" },
    { Action::toggleTransportLoop, "TOGGLE LOOP", "CMND/CTRL+L", "desktop.shortcut.toggleTransportLoop" },
    { Action::duplicateTimelineSelection, "DUPLICATE", "CMND/CTRL+D", "desktop.shortcut.duplicateTimelineSelection" },
    { Action::bounceTimelineSelection, "BOUNCE TO NEW TRACK", "CMND/CTRL+B", "desktop.shortcut.bounceTimelineSelection" },
    { Action::bounceTimelineSelectionInPlace, "BOUNCE HERE", "CMND/CTRL+SHIFT+B",
      "desktop.shortcut.bounceTimelineSelectionInPlace" },
    { Action::reverseTimelineAudioClip, "REVERSE AUDIO CLIP", "CMND/CTRL+R", "desktop.shortcut.reverseTimelineAudioClip" },
    { Action::selectTimelineTool, "SELECT TIMELINE TOOL", "1", "desktop.shortcut.selectTimelineTool" },
    { Action::cutTimelineTool, "CUT TIMELINE TOOL", "2", "desktop.shortcut.cutTimelineTool" },
    { Action::eraseTimelineTool, "ERASE TIMELINE TOOL", "3", "desktop.shortcut.eraseTimelineTool" },
    { Action::listenTimelineTool, "LISTEN TIMELINE TOOL", "4", "desktop.shortcut.listenTimelineTool" },
    { Action::bendTimelineTool, "BEND TIMELINE TOOL", "5", "desktop.shortcut.bendTimelineTool" },
    { Action::drawTimelineTool, "DRAW TIMELINE TOOL", "6", "desktop.shortcut.drawTimelineTool" },
} };

// Entry 0 belongs to action 6 and entry 18 to action 24, so the last three entries are actions 22
// to 24.
const std::array<const char*, 19> legacyShortcutDefaults {
    "1", "2", "3", "4", "5", "6", "7", "8",                                   // openPads .. openBrowser
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 14 .. 21 kept theirs
    "CMND/CTRL+1", "CMND/CTRL+2", "CMND/CTRL+3",                             // select, cut, erase tools
};

juce::String loadSettingsShortcutText(const juce::PropertySet* settings, SettingsShortcutAction action)
{
    const auto index = static_cast<int>(action);
    // The id may come from a cast integer, so it is checked before it indexes the table.
    if (index < 0 || index >= settingsShortcutActionCount)
        return {};
    const auto& item = settingsShortcutItems[static_cast<std::size_t>(index)];
    if (settings == nullptr || !settings->containsKey(item.settingsKey))
        return item.defaultText;
    const auto stored = settings->getValue(item.settingsKey);
    // These ranges cover just the non-null legacy entries and keep index - 6 within 0 to 18. A
    // stored "1" for openPads (6) matches entry 0 and reads as "CMND/CTRL+1"; a stored
    // "CMND/CTRL+2" for cutTimelineTool (23) matches entry 17 and reads as "2".
    const bool hasLegacyDefault = (index >= 6 && index <= 13) || (index >= 22 && index <= 24);
    if (hasLegacyDefault)
        if (const auto* legacy = legacyShortcutDefaults[static_cast<std::size_t>(index - 6)];
            legacy != nullptr && stored.equalsIgnoreCase(legacy))
            return item.defaultText;
    // Custom text comes back unchanged, and so does an empty one, which lets a user leave an
    // action without a shortcut.
    return stored;
}

} // namespace nolk::desktop
