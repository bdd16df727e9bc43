#include "desktop/pluginhost/ExternalPluginScanSettings.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/PluginSettingsLines.h"

namespace nolk::desktop
{

namespace
{
// Trimmed, and one level of enclosing quotes taken off: pasted paths often carry them.
juce::String preparedPath(const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isQuotedString() ? trimmed.unquoted() : trimmed;
}
} // namespace

juce::String scanQuarantineKey(const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    return formatName.trim() + "\t" + preparedPath(fileOrIdentifier);
}

ExternalPluginScanSettings::ExternalPluginScanSettings(juce::ApplicationProperties& settings) : properties(settings) {}

juce::PropertiesFile* ExternalPluginScanSettings::userSettings() const
{
    return properties.getUserSettings();
}

void ExternalPluginScanSettings::store(const juce::String& key, const juce::var& value)
{
    if (auto* settings = userSettings())
    {
        settings->setValue(key, value);
        settings->saveIfNeeded();
    }
}

ExternalPluginScanFormatMode ExternalPluginScanSettings::loadScanFormatMode() const
{
    if (auto* settings = userSettings())
        return scanFormatModeFromId(settings->getValue(scanFormatModeKey, "vst"));
    return ExternalPluginScanFormatMode::vst;
}

bool ExternalPluginScanSettings::setScanFormatModeId(const juce::String& id)
{
    const auto mode = scanFormatModeFromId(id);
    if (mode == loadScanFormatMode())
        return false;
    store(scanFormatModeKey, scanFormatModeId(mode));
    return true;
}

juce::StringArray ExternalPluginScanSettings::loadCustomScanPathStrings() const
{
    if (auto* settings = userSettings())
        return readSettingsLines(settings->getValue(customScanPathsKey));
    return {};
}

std::vector<juce::File> ExternalPluginScanSettings::loadCustomScanPaths() const
{
    std::vector<juce::File> folders;
    for (const auto& path : loadCustomScanPathStrings())
        folders.push_back(juce::File::createFileWithoutCheckingPath(path));
    return folders;
}

void ExternalPluginScanSettings::storeCustomScanPathStrings(const juce::StringArray& paths)
{
    store(customScanPathsKey, joinSettingsLines(paths));
}

bool ExternalPluginScanSettings::addCustomScanPath(const juce::File& folder)
{
    const auto path = preparedPath(folder.getFullPathName());
    if (path.isEmpty())
        return false;
    auto paths = loadCustomScanPathStrings();
    if (paths.contains(path, true))
        return false;
    paths.add(path);
    storeCustomScanPathStrings(paths);
    return true;
}

bool ExternalPluginScanSettings::removeCustomScanPath(const juce::File& folder)
{
    const auto path = preparedPath(folder.getFullPathName());
    if (path.isEmpty())
        return false;
    auto paths = loadCustomScanPathStrings();
    const auto before = paths.size();
    paths.removeString(path, true);
    if (paths.size() == before)
        return false;
    storeCustomScanPathStrings(paths);
    return true;
}

juce::FileSearchPath ExternalPluginScanSettings::searchPathForFormat(juce::AudioPluginFormat& format) const
{
    auto searchPath = format.getDefaultLocationsToSearch();
    for (const auto& folder : loadCustomScanPaths())
        searchPath.addIfNotAlreadyThere(folder);
    return searchPath;
}

juce::File ExternalPluginScanSettings::deadMansPedalFile() const
{
    static constexpr const char* name = "Nolk Studio Plugin Scan DeadMansPedal.txt";
    if (auto* settings = userSettings())
        return settings->getFile().getSiblingFile(name);
    // The shared temporary folder would let another user plant the file the scanner reads.
    const auto privateFolder = audio::PrivateTemporaryFolder::forCurrentUser();
    privateFolder.ensureExists();
    return privateFolder.folder().getChildFile(name);
}

std::unique_ptr<juce::XmlElement> ExternalPluginScanSettings::loadKnownPluginListXml() const
{
    if (auto* settings = userSettings())
        return settings->getXmlValue(knownPluginListKey);
    return nullptr;
}

void ExternalPluginScanSettings::storeKnownPluginListXml(const juce::XmlElement& list)
{
    if (auto* settings = userSettings())
    {
        settings->setValue(knownPluginListKey, &list);
        settings->saveIfNeeded();
    }
}

juce::StringArray ExternalPluginScanSettings::loadScanQuarantineKeys() const
{
    if (auto* settings = userSettings())
        return readSettingsLines(settings->getValue(scanQuarantineListKey));
    return {};
}

bool ExternalPluginScanSettings::isScanCandidateQuarantined(const juce::String& formatName,
                                                            const juce::String& fileOrIdentifier) const
{
    return loadScanQuarantineKeys().contains(desktop::scanQuarantineKey(formatName, fileOrIdentifier), false);
}

void ExternalPluginScanSettings::quarantineScanCandidate(const juce::String& formatName,
                                                         const juce::String& fileOrIdentifier,
                                                         const juce::String& reason)
{
    auto keys = loadScanQuarantineKeys();
    const auto key = desktop::scanQuarantineKey(formatName, fileOrIdentifier);
    if (keys.contains(key, true))
        return;
    keys.add(key);
    store(scanQuarantineListKey, joinSettingsLines(keys));
    logPluginScan("worker quarantined format=" + formatName + " plugin=" + fileOrIdentifier + " reason=" + reason);
}

} // namespace nolk::desktop
