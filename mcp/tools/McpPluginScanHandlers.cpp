/*
 * Answers the plugin scan tools through hooks supplied by the application: scan folders, scan
 * format and the list of scanned plugins. The three result functions read the current state
 * through getter hooks. Each setter checks its hook, validates its arguments, calls the hook, and
 * then builds the matching result afresh with a "changed" flag, so the caller sees the state after
 * the edit. The handlers hold the callbacks by reference, so that object must outlive them.
 */
#include "mcp/tools/McpPluginScanHandlers.h"

#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpHookRequirement.h"

namespace nolk::mcp::handlers
{
namespace
{
using Callbacks = desktop::DesktopMcpServiceCallbacks;
namespace unavailable = desktop::unavailableHook;

// Needs a result that holds an object, as the json::object results here do; for another kind of
// var getDynamicObject returns null. Copying a var shares its object, so the property lands on the
// one the caller built.
juce::var withChanged(juce::var result, bool changed)
{
    result.getDynamicObject()->setProperty("changed", changed);
    return result;
}

// An unset hook gives the fallback, which lets the folder list be answered without format hooks.
// scanFormatResult throws in the same situation.
juce::String formatModeOr(const std::function<juce::String()>& hook, const char* fallback)
{
    return hook ? hook() : juce::String(fallback);
}
} // namespace

juce::var scanPathListResult(const Callbacks& callbacks)
{
    const auto folders = requireHook(callbacks.customScanPaths, unavailable::customScanPaths)();

    juce::Array<juce::var> customPaths;
    // A folder that has disappeared from disk stays in the list with "exists" false, so it can
    // still be seen and removed.
    for (const auto& folder : folders)
        customPaths.add(json::object({ { "path", folder.getFullPathName() }, { "exists", folder.isDirectory() } }));

    return json::object(
        { { "ok", true },
          { "scanFormatMode", formatModeOr(callbacks.scanFormatModeId, "vst") },
          { "scanFormatLabel", formatModeOr(callbacks.scanFormatModeLabel, "VST") },
          { "customPaths", customPaths },
          { "note", "Default locations for the selected plugin format are scanned in addition to customPaths." } });
}

juce::var scanFormatResult(const Callbacks& callbacks)
{
    // Both hooks are tested before either is called, so there is no answer with only half of the
    // format.
    if (! callbacks.scanFormatModeId || ! callbacks.scanFormatModeLabel)
        throw ToolError(unavailable::scanFormatMode);

    return json::object({ { "ok", true },
                          { "scanFormatMode", callbacks.scanFormatModeId() },
                          { "scanFormatLabel", callbacks.scanFormatModeLabel() } });
}

juce::var scannedPluginListResult(const Callbacks& callbacks)
{
    juce::Array<juce::var> plugins;
    for (const auto& row : requireHook(callbacks.scannedPlugins, unavailable::scannedPlugins)())
        plugins.add(json::object({ { "identifier", row.identifier },
                                   { "name", row.name },
                                   { "format", row.format },
                                   { "manufacturer", row.manufacturer },
                                   { "category", row.category },
                                   { "fileOrIdentifier", row.fileOrIdentifier },
                                   { "enabled", row.enabled } }));

    return json::object({ { "ok", true }, { "plugins", plugins } });
}

ToolHandler setScannedPluginEnabled(const Callbacks& callbacks)
{
    return [&callbacks](const juce::var& arguments) {
        const auto& hook = requireHook(callbacks.setScannedPluginEnabled, unavailable::setScannedPluginEnabled);
        const auto identifier = requireString(arguments, "identifier").trim();
        // Tested after trimming, so an identifier of blanks alone is refused too.
        if (identifier.isEmpty())
            throw ToolError("identifier must not be empty");
        const auto enabled = requireBool(arguments, "enabled");

        // The flag is the hook's own return value, not a comparison of the lists before and after.
        const auto changed = hook(identifier, enabled);
        return withChanged(scannedPluginListResult(callbacks), changed);
    };
}

ToolHandler setPluginScanFormat(const Callbacks& callbacks)
{
    return [&callbacks](const juce::var& arguments) {
        const auto& hook = requireHook(callbacks.setScanFormatModeId, unavailable::setScanFormatModeId);
        // Only these three ids reach the hook; "vst_au" is a single value, not a list.
        const auto mode = requireOneOf(requireString(arguments, "mode"), { "vst", "au", "vst_au" }, "mode");

        const auto changed = hook(mode);
        return withChanged(scanFormatResult(callbacks), changed);
    };
}

ToolHandler addVstScanPath(const Callbacks& callbacks)
{
    return [&callbacks](const juce::var& arguments) {
        const auto& hook = requireHook(callbacks.addCustomScanPath, unavailable::addCustomScanPath);
        // A folder named relative to wherever the application started is no folder the agent
        // can mean: only paths from the root are taken.
        const auto folder = requireAbsolutePath(arguments, "path");
        if (! folder.isDirectory())
            throw ToolError("path must be an existing directory");

        const auto changed = hook(folder);
        return withChanged(scanPathListResult(callbacks), changed);
    };
}

ToolHandler removeVstScanPath(const Callbacks& callbacks)
{
    return [&callbacks](const juce::var& arguments) {
        const auto& hook = requireHook(callbacks.removeCustomScanPath, unavailable::removeCustomScanPath);
        // Blank text is caught ahead of requireAbsolutePath so that it gets its own message.
        // Unlike addVstScanPath, no existing directory is demanded, so a folder already deleted
        // from disk can still be taken off the list.
        if (requireString(arguments, "path").trim().isEmpty())
            throw ToolError("path must not be empty");
        const auto folder = requireAbsolutePath(arguments, "path");

        const auto changed = hook(folder);
        return withChanged(scanPathListResult(callbacks), changed);
    };
}

} // namespace nolk::mcp::handlers
