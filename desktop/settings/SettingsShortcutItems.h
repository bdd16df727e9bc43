#pragma once

#include "desktop/settings/SettingsShortcutAction.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace nolk::desktop
{

// One row of the desktop shortcut table: the action, its label, its default key text and the
// settings key its user text is stored under ("desktop.shortcut." + the action's name).
struct SettingsShortcutItem
{
    SettingsShortcutAction action;
    const char* label;
    const char* defaultText;
    const char* settingsKey;
};

// The 28 actions in id order (entry i has action i).
extern const std::array<SettingsShortcutItem, settingsShortcutActionCount> settingsShortcutItems;

// The defaults older versions stored for the actions 6 to 24 (indexed by id - 6): the page
// shortcuts were bare digits and the timeline tools took CMND/CTRL. Null where an action kept
// its default.
extern const std::array<const char*, 19> legacyShortcutDefaults;

// The action's shortcut text: its default when the settings hold none (or are null), else the
// stored text, also an empty one. A stored old default of the actions 6 to 13 and 22 to 24 reads
// as today's default, so the two sets of digits do not collide; the file is left as it is.
// Empty for an action beyond the table.
juce::String loadSettingsShortcutText(const juce::PropertySet* settings, SettingsShortcutAction action);

} // namespace nolk::desktop
