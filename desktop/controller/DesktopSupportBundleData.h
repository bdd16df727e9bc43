#pragma once

#include "audio/devices/SafeAudioDeviceStatus.h"
#include "audio/engine/AudioEngineHealthSnapshot.h"
#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "ui/pages/DesktopPages.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop
{

// The JSON documents of a support bundle, built from what the controller hands over at the moment
// of the export. Structured JSON names files and hashes their paths instead of carrying private
// paths; only the user's opt-in adds the project path. Each document starts with
// "schemaVersion": 1 and keeps its keys in a fixed order, so support tools can diff bundles.

// h = h * 101 + code point, modulo 2^64, in lower-case hex without leading zeros ("0" for a zero
// hash); an empty text gives "". The text is hashed as given: callers trim where they must.
juce::String diagnosticsTextHash(const juce::String& text);
// A hash as diagnostics write it: lower-case hex without leading zeros, "0" for zero.
juce::String diagnosticsHashText(std::uint64_t hash);

// {"name", "pathHash" (of the trimmed full path), "exists", "isDirectory"}.
juce::var sanitizedFileReferenceForDiagnostics(const juce::File& file);
// For a text that may be a path or a plug-in identifier: {"name", "pathHash" (of the trimmed text)}.
juce::var sanitizedPathStringForDiagnostics(const juce::String& text);
// The strings as a JSON array, in the same order.
juce::var stringArrayForDiagnostics(const juce::StringArray& strings);
// {"localFirst": true, "excludedByDefault": [the six kinds of data a bundle never holds by default]}.
juce::var supportBundlePolicyForDiagnostics();
// The MCP document when the history is left out or there is no MCP service.
juce::var emptyMcpToolCallsForSupportBundle(bool included);

struct SupportBundleSummaryInputs
{
    juce::Time generatedAt;
    juce::String applicationName;
    juce::String applicationVersion;
    juce::String reportId;
    bool previousSessionDidNotExitCleanly = false;
    bool safeModeRequested = false;
    Page activeLowerPage = Page::PADS;
    std::uint32_t modelGeneration = 0;
    juce::String projectName;
    // The saved project's folder; no file for an unsaved project.
    juce::File projectLocation;
    bool includeProjectPaths = false;
    bool renderActive = false;
    bool recordingActive = false;
    bool mcpServerRunning = false;
    int mcpPort = 0;
    bool mcpHistoryIncluded = true;
};

juce::var buildDiagnosticSummaryForSupportBundle(const SupportBundleSummaryInputs& inputs);

struct SupportBundleAudioMidiInputs
{
    juce::String audioDeviceSummary;
    audio::SafeAudioDeviceStatus coordinatorStatus;
    audio::AudioEngineHealthSnapshot health;
    juce::StringArray midiInputs;
    juce::StringArray midiOutputs;
};

juce::var buildAudioMidiStatusForSupportBundle(const SupportBundleAudioMidiInputs& inputs);

juce::var buildUndoRedoHistoryForSupportBundle(const std::vector<juce::String>& undoNamesNewestFirst);

struct SupportBundleVstScanInputs
{
    juce::String scanFormatMode;
    juce::String scanFormatLabel;
    std::vector<juce::File> customScanPaths;
    std::vector<ExternalPluginListItem> scannedPlugins;
    // "<format>\t<file or identifier>" each, as the plug-in host keeps them.
    juce::StringArray quarantineKeys;
    juce::File scanLogFile;
};

juce::var buildVstScanInfoForSupportBundle(const SupportBundleVstScanInputs& inputs);

} // namespace nolk::desktop
