/*
 * Stores the scan settings as text and XML values in the application's properties file and turns
 * them back into modes, folders and quarantine entries. Nothing is cached here, so each operation
 * reads the current values again. The quarantine lies under two settings keys: the line list
 * decides which candidates are quarantined, and the XML adds the reason and cause, matched through
 * the text that scanQuarantineKey() builds. An edit of the quarantine loads both, changes both and
 * stores both while it holds one lock.
 */
#include "desktop/pluginhost/ExternalPluginScanSettings.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/PluginSettingsLines.h"

#include <map>
#include <mutex>

namespace nolk::desktop
{

namespace
{
// Trimmed, and one level of enclosing quotes taken off: pasted paths often carry them.
juce::String preparedPath(const juce::String& text)
{
    // Trimming comes first so that quotes behind outer blanks are still recognised; blanks inside
    // the quotes stay.
    const auto trimmed = text.trim();
    return trimmed.isQuotedString() ? trimmed.unquoted() : trimmed;
}

// Quarantine edits read, change and write two settings keys; two threads must not interleave.
std::mutex& quarantineEditLock()
{
    // One static mutex serves every ExternalPluginScanSettings object in the process, so two
    // objects over the same properties exclude each other as well.
    static std::mutex lock;
    return lock;
}

// Written by quarantineCausesXml() and compared in readQuarantineCauses(). With another word here,
// probe entries already stored would read back as scan ones, and liftProbeQuarantine() would leave
// them in place.
constexpr const char* probeCauseName = "probe";

struct StoredCause
{
    juce::String reason;
    PluginQuarantineCause cause { PluginQuarantineCause::scan };
};

// The stored causes by key; an unreadable value reads as none.
std::map<juce::String, StoredCause> readQuarantineCauses(const juce::PropertiesFile& settings)
{
    std::map<juce::String, StoredCause> causes;
    const auto xml = settings.getXmlValue(scanQuarantineCausesKey);
    if (xml == nullptr)
        return causes;
    // The key is built again from the attributes, so it gets the same trimming and unquoting as a
    // key in the list and the two can be matched. Where two elements give the same key, the later
    // one wins. A cause other than "probe", a missing one included, reads as scan.
    for (const auto* entry : xml->getChildWithTagNameIterator("CANDIDATE"))
        causes[scanQuarantineKey(entry->getStringAttribute("format"), entry->getStringAttribute("plugin"))] = {
            entry->getStringAttribute("reason"),
            entry->getStringAttribute("cause") == probeCauseName ? PluginQuarantineCause::probe
                                                                : PluginQuarantineCause::scan
        };
    return causes;
}

juce::XmlElement quarantineCausesXml(const std::vector<PluginQuarantineEntry>& entries)
{
    juce::XmlElement xml("SCAN_QUARANTINE_CAUSES");
    for (const auto& entry : entries)
    {
        // The new child belongs to xml, which deletes it, so candidate must not be deleted or kept
        // beyond xml's life.
        auto* candidate = xml.createNewChildElement("CANDIDATE");
        candidate->setAttribute("format", entry.formatName);
        candidate->setAttribute("plugin", entry.fileOrIdentifier);
        candidate->setAttribute("reason", entry.reason);
        candidate->setAttribute("cause", entry.cause == PluginQuarantineCause::probe ? probeCauseName : "scan");
    }
    return xml;
}
} // namespace

juce::String scanQuarantineKey(const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    // " VST3 " with a quoted "/a/b.vst3" gives VST3, a tab and /a/b.vst3 without quotes. Readers
    // split the key at its first tab, so the format name must not contain one.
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
    // Modes are compared, not texts: with "vst_au" stored, the id "vst + au" changes nothing.
    // Without a settings file the stored mode counts as vst, so "au" returns true on each call
    // although nothing is kept.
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
    // Takes each stored line as it stands; the ordinary juce::File constructor expects an absolute
    // path and asserts in debug builds when it gets something else.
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
    // removeString() returns nothing, so the count before and after shows whether a line matched.
    // It removes every match, which also clears out lines that differ only in letter case.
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
    // JUCE's plug-in scanner notes the plug-in it is about to try in such a file and looks there
    // at the next scan for one that brought the process down. The name must therefore stay the
    // same from run to run.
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
        // This overload of setValue() stores the element as text, so the list need not outlive the
        // call.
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

std::vector<PluginQuarantineEntry> ExternalPluginScanSettings::loadScanQuarantine() const
{
    std::vector<PluginQuarantineEntry> entries;
    auto* settings = userSettings();
    if (settings == nullptr)
        return entries;
    const auto causes = readQuarantineCauses(*settings);
    // The line list is decisive: a key without a stored cause still yields an entry, with the
    // entry type's default reason and cause, while a cause whose key is not in the list is left
    // out.
    for (const auto& key : loadScanQuarantineKeys())
    {
        PluginQuarantineEntry entry;
        entry.formatName = key.upToFirstOccurrenceOf("\t", false, false);
        entry.fileOrIdentifier = key.fromFirstOccurrenceOf("\t", false, false);
        if (const auto found = causes.find(key); found != causes.end())
        {
            entry.reason = found->second.reason;
            entry.cause = found->second.cause;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ExternalPluginScanSettings::isScanCandidateQuarantined(const juce::String& formatName,
                                                            const juce::String& fileOrIdentifier) const
{
    return loadScanQuarantineKeys().contains(desktop::scanQuarantineKey(formatName, fileOrIdentifier), false);
}

void ExternalPluginScanSettings::quarantineScanCandidate(const juce::String& formatName,
                                                         const juce::String& fileOrIdentifier,
                                                         const juce::String& reason, PluginQuarantineCause cause)
{
    {
        // Held from the first read to the store. Without it two threads could start from the same
        // list, and the later store would drop the key the other had just added. The mutex is not
        // recursive, so the load functions and storeQuarantine() must not lock it themselves. The
        // block ends before the log call, which therefore runs unlocked.
        const std::lock_guard edit(quarantineEditLock());
        auto keys = loadScanQuarantineKeys();
        const auto key = desktop::scanQuarantineKey(formatName, fileOrIdentifier);
        if (keys.contains(key, true))
            return;
        auto entries = loadScanQuarantine();
        // The path is taken from the key rather than from the argument, so the stored cause
        // carries the same trimmed and unquoted text as the list.
        entries.push_back({ formatName.trim(), key.fromFirstOccurrenceOf("\t", false, false), reason, cause });
        keys.add(key);
        storeQuarantine(keys, entries);
    }
    logPluginScan("worker quarantined format=" + formatName + " plugin=" + fileOrIdentifier + " reason=" + reason);
}

juce::StringArray ExternalPluginScanSettings::liftProbeQuarantine()
{
    juce::StringArray lifted;
    {
        const std::lock_guard edit(quarantineEditLock());
        auto keys = loadScanQuarantineKeys();
        auto entries = loadScanQuarantine();
        // Only a kept entry advances the iterator; erase() already returns the one after the
        // removed entry, and a further step would pass over it. After the loop keys and entries
        // have both lost the probe entries, while the scan entries keep their order.
        for (auto entry = entries.begin(); entry != entries.end();)
        {
            if (entry->cause != PluginQuarantineCause::probe)
            {
                ++entry;
                continue;
            }
            const auto key = desktop::scanQuarantineKey(entry->formatName, entry->fileOrIdentifier);
            keys.removeString(key);
            lifted.add(key);
            entry = entries.erase(entry);
        }
        // With no probe entry found, neither value is rewritten and the settings file is not
        // saved.
        if (! lifted.isEmpty())
            storeQuarantine(keys, entries);
    }
    // Logged from the collected keys once the lock is released, so another thread's quarantine
    // edit does not wait for the log.
    for (const auto& key : lifted)
        logPluginScan("probe quarantine lifted format=" + key.upToFirstOccurrenceOf("\t", false, false)
                      + " plugin=" + key.fromFirstOccurrenceOf("\t", false, false));
    return lifted;
}

// Replaces both stored values whole, so keys and entries must describe the same candidates, and
// the caller must hold quarantineEditLock() from the time it loaded them. An entry missing from
// either argument is lost from that value.
void ExternalPluginScanSettings::storeQuarantine(const juce::StringArray& keys,
                                                 const std::vector<PluginQuarantineEntry>& entries)
{
    auto* settings = userSettings();
    if (settings == nullptr)
        return;
    // Both keys in one save, so a reader never finds a key without its cause for long.
    settings->setValue(scanQuarantineListKey, joinSettingsLines(keys));
    const auto causes = quarantineCausesXml(entries);
    settings->setValue(scanQuarantineCausesKey, &causes);
    settings->saveIfNeeded();
}

} // namespace nolk::desktop
