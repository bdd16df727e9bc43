/*
 * Turns the inputs of one moment into the record for the session marker.
 * buildDiagnosticsSessionState() is the main path: it derives the texts through the helpers,
 * copies the engine's health counters and finally condenses the same snapshot into a single line.
 * Because the fields and that line share one snapshot, they cannot describe different moments. No
 * state is kept between calls.
 */
#include "desktop/controller/DesktopDiagnosticsState.h"

#include "audio/engine/AudioEngineHealthJson.h"

namespace nolk::desktop
{

namespace
{

juce::String trimmedOr(const juce::String& text, const char* fallback)
{
    // Text of spaces alone counts as missing: "  " gives the fallback, while " Song " gives
    // "Song".
    const auto trimmed = text.trim();
    return trimmed.isEmpty() ? juce::String(fallback) : trimmed;
}

juce::String workspaceModeTitle(Page page)
{
    for (const auto& info : pages)
        if (info.page == page)
            return info.title;
    // Reached only for a page that has no entry in the pages table.
    return "unknown";
}

juce::String milliseconds(double value)
{
    // Fixed notation with two decimals, so 1.5 becomes "1.50" and columns of times stay comparable
    // between lines.
    return juce::String(value, 2, false);
}

juce::int64 count(std::uint64_t value)
{
    // The engine counts unsigned, while juce::var carries signed 64-bit integers. Values up to
    // 2^63 - 1 pass through unchanged.
    return static_cast<juce::int64>(value);
}

} // namespace

juce::String diagnosticsProjectFingerprint(const juce::File& projectLocation)
{
    // A location that is not an existing folder also counts as unsaved, for example after the
    // project folder was deleted.
    if (projectLocation == juce::File() || ! projectLocation.isDirectory())
        return "unsaved";
    // The hash is taken from the path text, not from the project's contents: editing the project
    // keeps the fingerprint, while moving or renaming its folder changes it.
    return "path-hash:" + juce::String::toHexString(projectLocation.hashCode64()).toLowerCase();
}

juce::StringArray diagnosticsMidiDeviceSummaries(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray summaries;
    for (const auto& device : devices)
        summaries.add(device.name + " [" + device.identifier + "]");
    return summaries;
}

juce::String diagnosticsPerformanceSummary(const audio::AudioEngineHealthSnapshot& health)
{
    // Samples that were not finite leave the meters at what remained, so once any came, the
    // line says how many were replaced and how many effects reset after one.
    const auto replaced = health.nonFiniteSamplesReplaced + health.externalPluginNonFiniteSamples;
    // With 3 samples replaced by the engine, 2 from plug-ins and 1 effect reset, this is "
    // nonFinite=5/1". The leading space separates it from the text before it, and it is empty when
    // all three counters are zero.
    const auto nonFinite = replaced == 0 && health.nonFiniteEffectResets == 0
                               ? juce::String()
                               : " nonFinite=" + juce::String(count(replaced)) + "/"
                                     + juce::String(count(health.nonFiniteEffectResets));
    // A last callback of 2.5 ms against a deadline of 10 ms starts the line with
    // "cbMs=2.50/10.00". raUnderruns and dropouts print the same counter, and xruns takes the
    // deadline misses, not callbackMisses.
    return "cbMs=" + milliseconds(health.callbackLastMs) + "/" + milliseconds(health.callbackDeadlineMs)
           + " max=" + milliseconds(health.callbackMaximumMs)
           + " fifo=" + juce::String(health.renderAheadFifoSamples) + "/"
           + juce::String(health.renderAheadFifoCapacitySamples)
           + " raUnderruns=" + juce::String(count(health.renderAheadUnderruns))
           + " xruns=" + juce::String(count(health.callbackDeadlineMisses))
           + " dropouts=" + juce::String(count(health.renderAheadUnderruns))
           + " pluginAvgMaxMs=" + milliseconds(health.externalPluginProcessAverageMs) + "/"
           + milliseconds(health.externalPluginProcessMaximumMs) + nonFinite;
}

juce::var externalPluginProcessMetricsVar(const std::vector<audio::ExternalPluginProcessMetricEntry>& entries)
{
    // The engine's own JSON form of the list, so the marker and the bundles agree.
    audio::AudioEngineHealthSnapshot only;
    // Only the list is filled in, since the other fields of this temporary snapshot are discarded
    // with the rest of the JSON. The key read below must match the one the engine's converter
    // writes, or the result is a void var.
    only.externalPlugins = entries;
    return audio::audioEngineHealthToJson(only)["externalPlugins"];
}

DesktopDiagnosticsService::SessionRuntimeState buildDiagnosticsSessionState(const DiagnosticsSessionInputs& inputs)
{
    DesktopDiagnosticsService::SessionRuntimeState state;
    state.audioDeviceSummary = inputs.audioDeviceSummary;
    state.midiInputSummaries = inputs.midiInputSummaries;
    state.midiOutputSummaries = inputs.midiOutputSummaries;
    state.lastProjectName = trimmedOr(inputs.projectDisplayName, "unknown");
    state.lastProjectFingerprint = diagnosticsProjectFingerprint(inputs.projectLocation);
    state.workspaceMode = workspaceModeTitle(inputs.activeLowerPage);
    // One input feeds both flags, so renderActive and exportActive are always equal in this
    // record.
    state.renderActive = inputs.renderExportRunning;
    state.exportActive = inputs.renderExportRunning;
    state.recordingActive = inputs.inputRecording;

    const auto& health = inputs.health;
    state.callbackBlocks = count(health.callbackBlocks);
    state.callbackMisses = count(health.callbackMisses);
    state.callbackDeadlineMisses = count(health.callbackDeadlineMisses);
    state.actualCallbackBlockSize = health.actualCallbackBlockSize;
    state.callbackDeadlineMs = health.callbackDeadlineMs;
    state.callbackLastMs = health.callbackLastMs;
    state.callbackAverageMs = health.callbackAverageMs;
    state.callbackMaximumMs = health.callbackMaximumMs;
    state.renderAheadUnderruns = count(health.renderAheadUnderruns);
    state.renderAheadBlocksRendered = count(health.renderAheadBlocksRendered);
    state.renderAheadBlocksConsumed = count(health.renderAheadBlocksConsumed);
    state.renderAheadFifoSamples = health.renderAheadFifoSamples;
    state.renderAheadFifoCapacitySamples = health.renderAheadFifoCapacitySamples;
    state.renderAheadFifoFillPercent = health.renderAheadFifoFillPercent;
    state.renderAheadProcessBlockSize = health.renderAheadProcessBlockSize;
    state.insertLockSkips = count(health.insertLockSkips);
    state.externalPluginProcessCalls = count(health.externalPluginProcessCalls);
    state.externalPluginProcessAverageMs = health.externalPluginProcessAverageMs;
    state.externalPluginProcessMaximumMs = health.externalPluginProcessMaximumMs;
    state.externalPluginProcessMaximumBlockSize = health.externalPluginProcessMaximumBlockSize;
    // The name and id of the slowest plug-in read "none" when the snapshot holds no text for them,
    // so a reader does not meet a blank entry.
    state.externalPluginProcessMaximumPluginName = trimmedOr(juce::String(health.externalPluginProcessMaximumPluginName), "none");
    state.externalPluginProcessMaximumEffectId = trimmedOr(juce::String(health.externalPluginProcessMaximumEffectId), "none");
    state.externalPlugins = externalPluginProcessMetricsVar(health.externalPlugins);
    state.nonFiniteSamplesReplaced = count(health.nonFiniteSamplesReplaced);
    state.nonFiniteEffectResets = count(health.nonFiniteEffectResets);
    state.externalPluginNonFiniteSamples = count(health.externalPluginNonFiniteSamples);
    // Built from the same health reference as the fields above, so its numbers are theirs, rounded
    // to two decimals where they are times.
    state.performanceSummary = diagnosticsPerformanceSummary(health);
    return state;
}

} // namespace nolk::desktop
