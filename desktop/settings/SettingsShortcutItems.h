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

// The text stored under the action's key, or its default when none is stored (also without
// settings).
juce::String loadSettingsShortcutText(const juce::PropertySet* settings, SettingsShortcutAction action);

} // namespace nolk::desktop
