/*
 * Builds the support bundle's documents as juce::var trees from plain input structs; turning them
 * into JSON text and files is left to the caller. OrderedObject chains the keys of an object
 * together, and versionedDocument() starts each top-level document with its schema version. Files,
 * plug-in identifiers and quarantine keys pass through the sanitizing helpers, which give a short
 * name and a hash of the full text, so equal paths can be matched across entries without being
 * written out. The key names and their order are part of the output format.
 */
#include "desktop/controller/DesktopSupportBundleData.h"

#include "desktop/controller/DesktopDiagnosticsState.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "desktop/shell/DesktopHeader.h"

namespace nolk::desktop
{

namespace
{

// An object whose keys keep the order they were set in.
class OrderedObject
{
public:
    // Returns the object itself so that calls can be chained. Setting a key a second time replaces
    // its value and keeps its first position.
    OrderedObject& with(const juce::Identifier& key, const juce::var& value)
    {
        object->setProperty(key, value);
        return *this;
    }

    // The var shares the object by reference count and copies nothing, so keys added after build()
    // would show up in the result too.
    juce::var build() const { return juce::var(object.get()); }

private:
    juce::DynamicObject::Ptr object { new juce::DynamicObject() };
};

OrderedObject versionedDocument()
{
    OrderedObject document;
    // Set before the caller adds anything, which is what puts it first in the document.
    document.with("schemaVersion", 1);
    return document;
}

juce::var count(std::uint64_t value)
{
    // juce::var has no unsigned 64-bit type. Counts up to 2^63 - 1 keep their value.
    return static_cast<juce::int64>(value);
}

juce::String workspaceModeTitle(Page page)
{
    for (const auto& info : pages)
        if (info.page == page)
            return info.title;
    // Reached for a page that has no entry in the table.
    return "unknown";
}

juce::String firstNonEmpty(std::initializer_list<const std::string*> texts)
{
    for (const auto* text : texts)
        if (juce::String(*text).trim().isNotEmpty())
            return juce::String(*text);
    return {};
}

juce::var scannedPluginEntry(const ExternalPluginListItem& item)
{
    const auto& state = item.state;
    return OrderedObject()
        .with("name", firstNonEmpty({ &state.descriptiveName, &state.name, &state.identifier }))
        .with("format", juce::String(state.formatName))
        .with("manufacturer", juce::String(state.manufacturerName))
        .with("category", juce::String(state.category))
        .with("enabled", item.enabled)
        .with("identifierHash", diagnosticsTextHash(juce::String(state.identifier).trim()))
        .with("fileOrIdentifier", sanitizedPathStringForDiagnostics(juce::String(state.fileOrIdentifier)))
        .build();
}

juce::var quarantineEntry(const juce::String& key)
{
    // The first tab parts the key: a format, a tab and "/x/Synth.vst3" give that format and a
    // plugin named "Synth.vst3". A key without a tab goes wholly into the format, and the plugin's
    // name and hash stay empty. The key hash covers the whole key, tab included.
    const auto tab = key.indexOfChar('\t');
    const auto format = tab < 0 ? key : key.substring(0, tab);
    const auto plugin = tab < 0 ? juce::String() : key.substring(tab + 1);
    return OrderedObject()
        .with("format", format)
        .with("plugin", sanitizedPathStringForDiagnostics(plugin))
        .with("keyHash", diagnosticsTextHash(key))
        .build();
}

} // namespace

juce::String diagnosticsTextHash(const juce::String& text)
{
    if (text.isEmpty())
        return {};
    std::uint64_t hash = 0;
    // Worked example: "ab" gives 97 first, then 97 * 101 + 98 = 9895, written as "26a7". The
    // unsigned type makes the wrap-around on long texts well defined.
    for (auto cursor = text.getCharPointer(); ! cursor.isEmpty();)
        hash = hash * 101u + static_cast<std::uint64_t>(cursor.getAndAdvance());
    return diagnosticsHashText(hash);
}

juce::String diagnosticsHashText(std::uint64_t hash)
{
    // The cast is there for the overload. The bits are written as they stand, so a hash with its
    // top bit set comes out as 16 digits and without a minus sign.
    return juce::String::toHexString(static_cast<juce::int64>(hash)).toLowerCase();
}

// The two flags are read from the disk at the time of the call, so they describe the moment of the
// export and not that of the scan.
juce::var sanitizedFileReferenceForDiagnostics(const juce::File& file)
{
    return OrderedObject()
        .with("name", file.getFileName())
        .with("pathHash", diagnosticsTextHash(file.getFullPathName().trim()))
        .with("exists", file.exists())
        .with("isDirectory", file.isDirectory())
        .build();
}

juce::var sanitizedPathStringForDiagnostics(const juce::String& text)
{
    // Only an absolute text is read as a path: a relative one would be resolved against the
    // working folder, and plug-in identifiers are rarely paths at all.
    const auto trimmed = text.trim();
    juce::String name;
    if (juce::File::isAbsolutePath(trimmed))
        name = juce::File(trimmed).getFileName();
    // Also reached when an absolute path has no last part, such as a root folder. A relative
    // "a/b/c" gives "c", and a text without a slash is kept whole as the name.
    if (name.isEmpty())
        name = trimmed.fromLastOccurrenceOf("/", false, false);
    // The hash covers the whole trimmed text, so two files of the same name in different folders
    // can still be told apart.
    return OrderedObject().with("name", name).with("pathHash", diagnosticsTextHash(trimmed)).build();
}

juce::var stringArrayForDiagnostics(const juce::StringArray& strings)
{
    juce::Array<juce::var> array;
    for (const auto& text : strings)
        array.add(text);
    return array;
}

// A fixed statement that goes into the summary document. It is not derived from the inputs, so it
// must be edited by hand when the contents of the bundle change.
juce::var supportBundlePolicyForDiagnostics()
{
    return OrderedObject()
        .with("localFirst", true)
        .with("excludedByDefault",
              stringArrayForDiagnostics({ "samples", "project packages", "MCP bearer token", "update keys",
                                          "credentials", "full private paths in structured JSON" }))
        .build();
}

juce::var emptyMcpToolCallsForSupportBundle(bool included)
{
    // The empty array is passed explicitly so that the key holds [] and not null, and readers can
    // loop over it either way.
    return versionedDocument().with("included", included).with("entriesNewestLast", juce::Array<juce::var>()).build();
}

juce::var buildDiagnosticSummaryForSupportBundle(const SupportBundleSummaryInputs& inputs)
{
    // The document is filled in three stages because the optional project path has its place in
    // the middle of the key order.
    auto document = versionedDocument();
    document.with("generatedAt", DesktopDiagnosticsService::isoTimestamp(inputs.generatedAt))
        .with("applicationName", inputs.applicationName.isNotEmpty() ? inputs.applicationName : "Nolk Studio")
        .with("applicationVersion", inputs.applicationVersion)
        .with("desktopHeaderBuildVersion", juce::String(DesktopHeader::versionText))
        .with("buildConfiguration", "Release")
        .with("os", juce::SystemStats::getOperatingSystemName())
        .with("juceVersion", juce::SystemStats::getJUCEVersion())
        .with("reportId", inputs.reportId.isNotEmpty() ? inputs.reportId : "unknown")
        .with("previousSessionDidNotExitCleanly", inputs.previousSessionDidNotExitCleanly)
        .with("safeModeRequested", inputs.safeModeRequested)
        .with("workspaceMode", workspaceModeTitle(inputs.activeLowerPage))
        .with("modelGeneration", static_cast<juce::int64>(inputs.modelGeneration))
        .with("projectName", inputs.projectName.trim())
        .with("projectFingerprint", diagnosticsProjectFingerprint(inputs.projectLocation))
        .with("projectPathIncluded", inputs.includeProjectPaths);
    // Without the opt-in the key is missing altogether, not empty. The fingerprint and the
    // "projectPathIncluded" flag above are written in both cases.
    if (inputs.includeProjectPaths)
        document.with("projectPath", inputs.projectLocation.getFullPathName());
    // The port is given as 0 while the server is not running, whatever port the inputs carry.
    return document.with("renderActive", inputs.renderActive)
        .with("recordingActive", inputs.recordingActive)
        .with("mcpServerRunning", inputs.mcpServerRunning)
        .with("mcpPort", inputs.mcpServerRunning ? inputs.mcpPort : 0)
        .with("mcpHistoryIncluded", inputs.mcpHistoryIncluded)
        .with("privacyPolicy", supportBundlePolicyForDiagnostics())
        .build();
}

juce::var buildAudioMidiStatusForSupportBundle(const SupportBundleAudioMidiInputs& inputs)
{
    const auto& status = inputs.coordinatorStatus;
    const auto& health = inputs.health;
    // The counters come from a single health snapshot. "xruns" repeats the deadline misses and
    // "dropouts" repeats the render-ahead underruns, so neither pair may be added up as separate
    // events.
    const auto performance
        = OrderedObject()
              .with("callbackBlocks", count(health.callbackBlocks))
              .with("callbackMisses", count(health.callbackMisses))
              .with("callbackDeadlineMisses", count(health.callbackDeadlineMisses))
              .with("xruns", count(health.callbackDeadlineMisses))
              .with("actualCallbackBlockSize", health.actualCallbackBlockSize)
              .with("callbackDeadlineMs", health.callbackDeadlineMs)
              .with("callbackLastMs", health.callbackLastMs)
              .with("callbackAverageMs", health.callbackAverageMs)
              .with("callbackMaximumMs", health.callbackMaximumMs)
              .with("renderAheadUnderruns", count(health.renderAheadUnderruns))
              .with("dropouts", count(health.renderAheadUnderruns))
              .with("renderAheadBlocksRendered", count(health.renderAheadBlocksRendered))
              .with("renderAheadBlocksConsumed", count(health.renderAheadBlocksConsumed))
              .with("renderAheadFifoSamples", health.renderAheadFifoSamples)
              .with("renderAheadFifoCapacitySamples", health.renderAheadFifoCapacitySamples)
              .with("renderAheadFifoFillPercent", health.renderAheadFifoFillPercent)
              .with("renderAheadProcessBlockSize", health.renderAheadProcessBlockSize)
              .with("insertLockSkips", count(health.insertLockSkips))
              .with("externalPluginProcessCalls", count(health.externalPluginProcessCalls))
              .with("externalPluginProcessAverageMs", health.externalPluginProcessAverageMs)
              .with("externalPluginProcessMaximumMs", health.externalPluginProcessMaximumMs)
              .with("externalPluginProcessMaximumBlockSize", health.externalPluginProcessMaximumBlockSize)
              .with("externalPluginProcessMaximumPluginName",
                    juce::String(health.externalPluginProcessMaximumPluginName))
              .with("externalPluginProcessMaximumEffectId", juce::String(health.externalPluginProcessMaximumEffectId))
              .with("externalPlugins", externalPluginProcessMetricsVar(health.externalPlugins))
              .with("nonFiniteSamplesReplaced", count(health.nonFiniteSamplesReplaced))
              .with("nonFiniteEffectResets", count(health.nonFiniteEffectResets))
              .with("externalPluginNonFiniteSamples", count(health.externalPluginNonFiniteSamples))
              .build();

    // The coordinator's three texts are grouped in an object of their own, which keeps its "state"
    // and "error" apart from the device summary and the performance figures.
    return versionedDocument()
        .with("audioDevice", inputs.audioDeviceSummary)
        .with("safeAudioDeviceCoordinator",
              OrderedObject().with("state", status.state).with("reason", status.reason).with("error", status.error).build())
        .with("audioPerformance", performance)
        .with("midiInputs", stringArrayForDiagnostics(inputs.midiInputs))
        .with("midiOutputs", stringArrayForDiagnostics(inputs.midiOutputs))
        .build();
}

juce::var buildUndoRedoHistoryForSupportBundle(const std::vector<juce::String>& undoNamesNewestFirst)
{
    // The order is kept as handed over, newest first, as the key promises. An empty history gives
    // an empty array.
    juce::Array<juce::var> names;
    for (const auto& name : undoNamesNewestFirst)
        names.add(name);
    return versionedDocument().with("entriesNewestFirst", names).build();
}

juce::var buildVstScanInfoForSupportBundle(const SupportBundleVstScanInputs& inputs)
{
    // Each list becomes an array even when it is empty, so the three keys are present in every
    // document.
    juce::Array<juce::var> scanPaths, plugins, quarantine;
    for (const auto& folder : inputs.customScanPaths)
        scanPaths.add(sanitizedFileReferenceForDiagnostics(folder));
    for (const auto& item : inputs.scannedPlugins)
        plugins.add(scannedPluginEntry(item));
    for (const auto& key : inputs.quarantineKeys)
        quarantine.add(quarantineEntry(key));

    // The scan log is represented here by a flag alone. It is false for a missing file and for a
    // folder.
    return versionedDocument()
        .with("scanFormatMode", inputs.scanFormatMode)
        .with("scanFormatLabel", inputs.scanFormatLabel)
        .with("customScanPaths", scanPaths)
        .with("scannedPlugins", plugins)
        .with("quarantine", quarantine)
        .with("pluginScanLogIncluded", inputs.scanLogFile.existsAsFile())
        .build();
}

} // namespace nolk::desktop
