#pragma once

#include "desktop/pluginhost/ExternalPluginScanFormatMode.h"
#include "desktop/pluginhost/PluginQuarantineEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace nolk::desktop
{

inline constexpr const char* scanFormatModeKey = "desktop.externalPlugins.scanFormatMode";
inline constexpr const char* customScanPathsKey = "desktop.externalPlugins.customScanPaths";
inline constexpr const char* knownPluginListKey = "desktop.externalPlugins.knownList";
inline constexpr const char* scanQuarantineListKey = "desktop.externalPlugins.scanQuarantine";
// Why and by whom each quarantine key was set, beside the key list itself.
inline constexpr const char* scanQuarantineCausesKey = "desktop.externalPlugins.scanQuarantineCauses";

// The candidate's key in the quarantine list: the format name trimmed, a tab, and the file or
// identifier trimmed with one level of enclosing quotes removed.
juce::String scanQuarantineKey(const juce::String& formatName, const juce::String& fileOrIdentifier);

// The plug-in host's scan settings in the application's user settings: the format mode, the
// custom folders, the stored known list and the quarantine. Every change is saved at once.
// Without a user settings file every read gives the default and every write does nothing, while
// the operations still return what they computed. The framework's property set guards its own
// values, so any thread may call these.
class ExternalPluginScanSettings
{
public:
    explicit ExternalPluginScanSettings(juce::ApplicationProperties& properties);

    ExternalPluginScanFormatMode loadScanFormatMode() const;
    // Whether the mode read from the id differs from the stored one; the new mode's id is then
    // stored ("VST + AU" as "vst_au").
    bool setScanFormatModeId(const juce::String& id);

    juce::StringArray loadCustomScanPathStrings() const;
    std::vector<juce::File> loadCustomScanPaths() const;
    void storeCustomScanPathStrings(const juce::StringArray& paths);
    // The folder's path is trimmed and unquoted once; an empty one changes nothing. Paths are
    // compared ignoring case.
    bool addCustomScanPath(const juce::File& folder);
    bool removeCustomScanPath(const juce::File& folder);

    // The format's own default folders, then each custom folder not already among them.
    juce::FileSearchPath searchPathForFormat(juce::AudioPluginFormat& format) const;

    // Next to the settings file, or in this user's private temporary folder without one.
    juce::File deadMansPedalFile() const;

    // The stored known list, or nothing when it is missing or unreadable.
    std::unique_ptr<juce::XmlElement> loadKnownPluginListXml() const;
    void storeKnownPluginListXml(const juce::XmlElement& list);

    juce::StringArray loadScanQuarantineKeys() const;
    // Every quarantined candidate in key order, with its reason and cause.
    std::vector<PluginQuarantineEntry> loadScanQuarantine() const;
    // Exact match, letter case included.
    bool isScanCandidateQuarantined(const juce::String& formatName, const juce::String& fileOrIdentifier) const;
    // Adds the key unless the list holds it in any letter case; stores and logs only then. One
    // edit at a time in this process: the scan thread and the message thread both quarantine.
    void quarantineScanCandidate(const juce::String& formatName, const juce::String& fileOrIdentifier,
                                 const juce::String& reason,
                                 PluginQuarantineCause cause = PluginQuarantineCause::scan);
    // Takes every probe's quarantine away, stores and logs it; returns the keys lifted.
    juce::StringArray liftProbeQuarantine();

private:
    juce::PropertiesFile* userSettings() const;
    void store(const juce::String& key, const juce::var& value);
    void storeQuarantine(const juce::StringArray& keys, const std::vector<PluginQuarantineEntry>& entries);

    juce::ApplicationProperties& properties;
};

} // namespace nolk::desktop
