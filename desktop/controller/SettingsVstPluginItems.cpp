/*
 * Builds the settings page's plug-in list from the scanned plug-ins and the quarantine entries. A
 * map from quarantine key to entry joins the two: a scanned plug-in that matches an entry is
 * marked with it and takes it off the map. Entries still on the map are then listed by themselves,
 * disabled. Scanned plug-ins thus come first in their own order, followed by the remaining entries
 * in quarantine order.
 */
#include "desktop/controller/SettingsVstPluginItems.h"

#include "desktop/pluginhost/ExternalPluginScanSettings.h"

#include <map>

namespace nolk::desktop
{

namespace
{
juce::String quarantineDetail(const PluginQuarantineEntry& entry)
{
    // A reason of "load failed" gives "QUARANTINED: LOAD FAILED"; one of blanks only gives the
    // bare word without a colon.
    return entry.reason.trim().isEmpty() ? juce::String("QUARANTINED")
                                         : "QUARANTINED: " + entry.reason.trim().toUpperCase();
}
} // namespace

juce::String settingsVstPluginDetailLine(const domain::ExternalPluginInsertState& state)
{
    // Empty parts are left out so that no stray separator appears: without a manufacturer, the
    // category "Synth" and the file "/plugins/One.vst3" give "Synth / One.vst3".
    juce::StringArray parts;
    if (!state.manufacturerName.empty())
        parts.add(juce::String(state.manufacturerName));
    if (!state.category.empty())
        parts.add(juce::String(state.category));
    // The text may be an identifier and not an absolute path, which the ordinary File constructor
    // asserts on.
    if (!state.fileOrIdentifier.empty())
        parts.add(juce::File::createFileWithoutCheckingPath(juce::String(state.fileOrIdentifier)).getFileName());
    return parts.joinIntoString(" / ");
}

std::vector<SettingsVstPluginListItem> settingsVstPluginItems(const std::vector<ExternalPluginListItem>& scanned,
                                                              const std::vector<PluginQuarantineEntry>& quarantined)
{
    std::map<juce::String, const PluginQuarantineEntry*> byKey;
    // The map points into the quarantined vector, which must stay unchanged while the map is in
    // use. Of two entries with the same key, the later one is kept.
    for (const auto& entry : quarantined)
        byKey[scanQuarantineKey(entry.formatName, entry.fileOrIdentifier)] = &entry;

    std::vector<SettingsVstPluginListItem> items;
    for (const auto& plugin : scanned)
    {
        const auto& state = plugin.state;
        SettingsVstPluginListItem item;
        item.identifier = juce::String(state.identifier);
        item.displayName = juce::String(!state.descriptiveName.empty() ? state.descriptiveName
                                        : !state.name.empty()          ? state.name
                                                                       : state.identifier);
        item.detail = settingsVstPluginDetailLine(state);
        item.formatName = juce::String(state.formatName);
        item.enabled = plugin.enabled;
        const auto key = scanQuarantineKey(item.formatName, juce::String(state.fileOrIdentifier));
        if (const auto found = byKey.find(key); found != byKey.end())
        {
            item.quarantined = true;
            // The quarantine text replaces the usual detail line, while enabled keeps the
            // plug-in's own flag.
            item.detail = quarantineDetail(*found->second);
            // Taken off the map so that the loop below does not list the same entry again.
            byKey.erase(found);
        }
        items.push_back(std::move(item));
    }
    for (const auto& entry : quarantined)
    {
        // A key no longer on the map was already shown with its scanned plug-in.
        if (byKey.count(scanQuarantineKey(entry.formatName, entry.fileOrIdentifier)) == 0)
            continue;
        SettingsVstPluginListItem item;
        const auto file = juce::File::createFileWithoutCheckingPath(entry.fileOrIdentifier);
        item.identifier = entry.fileOrIdentifier;
        // The entry carries no plug-in name, so the file name stands in: "/plugins/One.vst3" is
        // shown as "One". If that leaves nothing, the whole text is shown.
        item.displayName = file.getFileNameWithoutExtension().isNotEmpty() ? file.getFileNameWithoutExtension()
                                                                           : entry.fileOrIdentifier;
        item.detail = quarantineDetail(entry);
        item.formatName = entry.formatName;
        item.enabled = false;
        item.quarantined = true;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace nolk::desktop
