#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace nolk::desktop
{

// The identifiers of the plug-ins the user switched off. They stay known and scanned but are
// left out of the choosers. The settings key is read again on every use, so a change made on the
// settings page is seen by the next list at once.
inline constexpr const char* disabledPluginIdentifiersKey = "desktop.externalPlugins.disabledIdentifiers";

// Empty without a user settings file or without the key.
juce::StringArray loadDisabledPluginIdentifiers(juce::PropertiesFile* userSettings);

// Writes the key and saves; does nothing without a user settings file.
void storeDisabledPluginIdentifiers(juce::PropertiesFile* userSettings, const juce::StringArray& identifiers);

// The list after switching one trimmed identifier on or off, or nothing when the switch changes
// nothing: enabling removes the exact identifier; disabling appends it unless the list already
// holds it in any letter case.
std::optional<juce::StringArray> disabledPluginIdentifiersAfterSwitch(juce::StringArray disabled,
                                                                      const juce::String& identifier, bool enabled);

} // namespace nolk::desktop
