#pragma once

// The application's settings file under a test home, written before a start and
// read while or after it runs.
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace nolk::test
{

inline juce::File applicationSettingsFile(const juce::File& home)
{
    return home.getChildFile(".config/Nolk Studio/Nolk Studio.settings");
}

inline std::unique_ptr<juce::PropertiesFile> openApplicationSettings(const juce::File& home)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile>(applicationSettingsFile(home), options);
}

// A settings store of the application's name and format kept in the given folder, for the tests
// that build the controller or the plug-in host on their own.
inline juce::PropertiesFile::Options settingsOptionsIn(const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Nolk Studio";
    options.filenameSuffix = "settings";
    options.folderName = folder.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

inline bool seedApplicationSetting(const juce::File& home, const juce::String& key, const juce::var& value)
{
    applicationSettingsFile(home).getParentDirectory().createDirectory();
    auto settings = openApplicationSettings(home);
    settings->setValue(key, value);
    return settings->save();
}

// Empty when the key is missing.
inline juce::String storedApplicationSetting(const juce::File& home, const juce::String& key)
{
    return openApplicationSettings(home)->getValue(key);
}

inline bool hasApplicationSetting(const juce::File& home, const juce::String& key)
{
    return openApplicationSettings(home)->containsKey(key);
}

} // namespace nolk::test
