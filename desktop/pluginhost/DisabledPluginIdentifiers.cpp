/*
 * Keeps a list of strings under one settings key and works out the list after a switch without
 * storing it, so a caller loads, switches and stores only if a list comes back.
 */
#include "desktop/pluginhost/DisabledPluginIdentifiers.h"

#include "desktop/pluginhost/PluginSettingsLines.h"

namespace nolk::desktop
{

juce::StringArray loadDisabledPluginIdentifiers(juce::PropertiesFile* userSettings)
{
    if (userSettings == nullptr)
        return {};
    return readSettingsLines(userSettings->getValue(disabledPluginIdentifiersKey, {}));
}

void storeDisabledPluginIdentifiers(juce::PropertiesFile* userSettings, const juce::StringArray& identifiers)
{
    if (userSettings == nullptr)
        return;
    userSettings->setValue(disabledPluginIdentifiersKey, joinSettingsLines(identifiers));
    userSettings->saveIfNeeded();
}

std::optional<juce::StringArray> disabledPluginIdentifiersAfterSwitch(juce::StringArray disabled,
                                                                      const juce::String& identifier, bool enabled)
{
    if (enabled)
    {
        if (!disabled.contains(identifier))
            return std::nullopt;
        // Removes every equal entry, so a duplicate in the stored list cannot keep the plug-in
        // switched off.
        disabled.removeString(identifier);
        return disabled;
    }
    if (disabled.contains(identifier, true))
        return std::nullopt;
    disabled.add(identifier);
    return disabled;
}

} // namespace nolk::desktop
