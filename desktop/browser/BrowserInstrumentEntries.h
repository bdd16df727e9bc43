#pragma once

#include "desktop/browser/BrowserEntry.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace nolk::desktop
{

// The instrument rows of the BROWSER page and the plug-in object that its instrument drag and the
// browser's MCP results share.
class BrowserInstrumentEntries
{
public:
    // `descriptiveName`, or `name` when that is empty.
    static juce::String displayName(const domain::ExternalPluginInsertState& plugin);

    // format|identifier|file, which finds an instrument again across refreshes; empty when the
    // plug-in has neither identifier nor file.
    static juce::String instrumentKey(const domain::ExternalPluginInsertState& plugin);

    // The lower-cased query as one piece in the display name, maker, format or category.
    static bool instrumentPassesSearch(const domain::ExternalPluginInsertState& plugin, const juce::String& query);

    // The row caption: the instrument's name, maker and format two blanks apart, ".." for the
    // parent row, else the file's name.
    static juce::String entryDisplayName(const BrowserEntry& entry);

    // One object whose keys keep the order given.
    static juce::var browserMcpObject(std::initializer_list<std::pair<const char*, juce::var>> properties);

    // The 14 keys of a plug-in: ten texts, then padNoteMidi, uniqueId and deprecatedUid as integers.
    static juce::var browserMcpPluginVar(const domain::ExternalPluginInsertState& plugin);

    // {"type": "nolkstudio.browserInstrumentPlugin", "displayName", "plugin"}.
    static juce::var browserInstrumentDragPayload(const domain::ExternalPluginInsertState& plugin);
};

} // namespace nolk::desktop
