/*
 * Turns a plug-in's stored fields into row captions, search matches, a lookup key and the objects
 * handed to drags and tools. displayName feeds the caption, the search and both objects, so a
 * change there shows in all of them. The drag payload wraps the plug-in object, and both are built
 * by browserMcpObject.
 */
#include "desktop/browser/BrowserInstrumentEntries.h"

#include "ui/drag/DragDescriptionTypes.h"

namespace nolk::desktop
{

namespace
{
// Decodes as UTF-8 so that names with accents survive; reading through c_str() ends the text at
// the first zero byte.
juce::String text(const std::string& value)
{
    return juce::String::fromUTF8(value.c_str());
}
} // namespace

juce::String BrowserInstrumentEntries::displayName(const domain::ExternalPluginInsertState& plugin)
{
    return text(plugin.descriptiveName.empty() ? plugin.name : plugin.descriptiveName);
}

juce::String BrowserInstrumentEntries::instrumentKey(const domain::ExternalPluginInsertState& plugin)
{
    if (plugin.identifier.empty() && plugin.fileOrIdentifier.empty())
        return {};
    // Both bars are written even when a part is empty, so an identifier alone ("F|x|") and a file
    // alone ("F||x") give different keys.
    return text(plugin.formatName) + "|" + text(plugin.identifier) + "|" + text(plugin.fileOrIdentifier);
}

bool BrowserInstrumentEntries::instrumentPassesSearch(const domain::ExternalPluginInsertState& plugin,
                                                      const juce::String& query)
{
    if (query.isEmpty())
        return true;
    // Only the fields are lower-cased here, so a query holding a capital letter matches none of
    // them. Each field is tested alone: "ab cd" doesn't match the name "ab" with the maker "cd".
    for (const auto& field : { displayName(plugin), text(plugin.manufacturerName), text(plugin.formatName),
                               text(plugin.category) })
        if (field.toLowerCase().contains(query))
            return true;
    return false;
}

juce::String BrowserInstrumentEntries::entryDisplayName(const BrowserEntry& entry)
{
    if (entry.isInstrument)
    {
        auto caption = displayName(entry.plugin);
        // Trimming first keeps a blank maker or format from adding its two spaces: "Keys", " Ann "
        // and "" give "Keys  Ann".
        for (const auto& extra : { text(entry.plugin.manufacturerName).trim(), text(entry.plugin.formatName).trim() })
            if (extra.isNotEmpty())
                caption << "  " << extra;
        return caption;
    }
    if (entry.isParent)
        return "..";
    return entry.file.getFileName();
}

juce::var BrowserInstrumentEntries::browserMcpObject(
    std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : properties)
        object->setProperty(key, value);
    // The var becomes the owner by reference count, so the unique_ptr must let go, or the object
    // would be deleted twice. A key given twice keeps its last value.
    return juce::var(object.release());
}

juce::var BrowserInstrumentEntries::browserMcpPluginVar(const domain::ExternalPluginInsertState& plugin)
{
    return browserMcpObject({
        { "name", text(plugin.name) },
        { "displayName", displayName(plugin) },
        { "descriptiveName", text(plugin.descriptiveName) },
        { "formatName", text(plugin.formatName) },
        { "identifier", text(plugin.identifier) },
        { "fileOrIdentifier", text(plugin.fileOrIdentifier) },
        { "manufacturerName", text(plugin.manufacturerName) },
        { "category", text(plugin.category) },
        { "version", text(plugin.version) },
        { "stateBase64", text(plugin.stateBase64) },
        { "sharedInstanceId", text(plugin.sharedInstanceId) },
        { "padNoteMidi", static_cast<int>(plugin.padNoteMidi) },
        { "uniqueId", static_cast<int>(plugin.uniqueId) },
        { "deprecatedUid", static_cast<int>(plugin.deprecatedUid) },
    });
}

juce::var BrowserInstrumentEntries::browserInstrumentDragPayload(const domain::ExternalPluginInsertState& plugin)
{
    return browserMcpObject({
        { "type", juce::String(ui::browserInstrumentPluginDragType) },
        { "displayName", displayName(plugin) },
        { "plugin", browserMcpPluginVar(plugin) },
    });
}

} // namespace nolk::desktop
