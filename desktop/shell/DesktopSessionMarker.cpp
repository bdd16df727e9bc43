/*
 * Builds, stores and reads back the JSON marker that tells whether a session ended cleanly. The
 * text is assembled as a tree of dynamic objects from the marker content, the startup information
 * and the runtime state, then written with a call that replaces the file. Inspection goes the
 * other way and relies on just two of the keys, "cleanExit" and "sessionId", so those names must
 * stay the same on both sides. Whatever cannot be read or parsed falls through to an unclean
 * verdict instead of an error.
 */
#include "desktop/shell/DesktopSessionMarker.h"

#include "platform/CheckedInputFile.h"
#include "sequencer/BoundedJsonParser.h"
#include "sequencer/JsonTextWriter.h"

namespace nolk::desktop
{
namespace
{
// Markers are a few kilobytes; anything far larger is not one of ours.
constexpr std::uint64_t maximumMarkerBytes = 1024 * 1024;

// Wraps the texts in a var array, so an empty list becomes an empty JSON array and not a missing
// value.
juce::var textArray(const juce::StringArray& texts)
{
    juce::Array<juce::var> values;
    for (const auto& text : texts)
        values.add(text);
    return values;
}

// Copies the counters and timings into one flat object. The object is reference counted, and the
// returned var takes hold of it, so the plain new needs no delete.
juce::var performanceMetrics(const DesktopDiagnosticsService::SessionRuntimeState& state)
{
    auto* metrics = new juce::DynamicObject();
    metrics->setProperty("callbackBlocks", state.callbackBlocks);
    metrics->setProperty("callbackMisses", state.callbackMisses);
    metrics->setProperty("callbackDeadlineMisses", state.callbackDeadlineMisses);
    // Same number as "callbackDeadlineMisses" under a second key; a change to one must be made to
    // both for them to agree.
    metrics->setProperty("xruns", state.callbackDeadlineMisses);
    metrics->setProperty("actualCallbackBlockSize", state.actualCallbackBlockSize);
    metrics->setProperty("callbackDeadlineMs", state.callbackDeadlineMs);
    metrics->setProperty("callbackLastMs", state.callbackLastMs);
    metrics->setProperty("callbackAverageMs", state.callbackAverageMs);
    metrics->setProperty("callbackMaximumMs", state.callbackMaximumMs);
    metrics->setProperty("renderAheadUnderruns", state.renderAheadUnderruns);
    // Likewise a second key for the render-ahead underruns.
    metrics->setProperty("dropouts", state.renderAheadUnderruns);
    metrics->setProperty("renderAheadBlocksRendered", state.renderAheadBlocksRendered);
    metrics->setProperty("renderAheadBlocksConsumed", state.renderAheadBlocksConsumed);
    metrics->setProperty("renderAheadFifoSamples", state.renderAheadFifoSamples);
    metrics->setProperty("renderAheadFifoCapacitySamples", state.renderAheadFifoCapacitySamples);
    metrics->setProperty("renderAheadFifoFillPercent", state.renderAheadFifoFillPercent);
    metrics->setProperty("renderAheadProcessBlockSize", state.renderAheadProcessBlockSize);
    metrics->setProperty("insertLockSkips", state.insertLockSkips);
    metrics->setProperty("externalPluginProcessCalls", state.externalPluginProcessCalls);
    metrics->setProperty("externalPluginProcessAverageMs", state.externalPluginProcessAverageMs);
    metrics->setProperty("externalPluginProcessMaximumMs", state.externalPluginProcessMaximumMs);
    metrics->setProperty("externalPluginProcessMaximumBlockSize", state.externalPluginProcessMaximumBlockSize);
    metrics->setProperty("externalPluginProcessMaximumPluginName", state.externalPluginProcessMaximumPluginName);
    metrics->setProperty("externalPluginProcessMaximumEffectId", state.externalPluginProcessMaximumEffectId);
    metrics->setProperty("externalPlugins", state.externalPlugins);
    metrics->setProperty("nonFiniteSamplesReplaced", state.nonFiniteSamplesReplaced);
    metrics->setProperty("nonFiniteEffectResets", state.nonFiniteEffectResets);
    metrics->setProperty("externalPluginNonFiniteSamples", state.externalPluginNonFiniteSamples);
    return metrics;
}
} // namespace

juce::String sessionMarkerText(const DesktopSessionMarkerContent& content,
                               const DesktopDiagnosticsService::StartupInfo& startup,
                               const DesktopDiagnosticsService::SessionRuntimeState& state)
{
    auto* marker = new juce::DynamicObject();
    // The root var holds the marker object from here on and frees the whole tree when the function
    // returns. The nested objects below are handed over in the same way, by setting them as
    // properties.
    const juce::var root(marker);

    marker->setProperty("schemaVersion", 1);
    marker->setProperty("sessionId", content.sessionId);
    marker->setProperty("startedAt", DesktopDiagnosticsService::isoTimestamp(content.startedAt));
    // The time of writing serves as the heartbeat, and on a clean exit as the end time as well. A
    // marker from a session that did not exit cleanly therefore has no "endedAt", and its last
    // heartbeat is the latest time known.
    marker->setProperty("lastHeartbeatAt", DesktopDiagnosticsService::isoTimestamp(content.writtenAt));
    marker->setProperty("cleanExit", content.cleanExit);
    marker->setProperty("status", content.status);
    marker->setProperty("safeModeRequested", content.safeModeRequested);
    if (content.cleanExit)
        marker->setProperty("endedAt", DesktopDiagnosticsService::isoTimestamp(content.writtenAt));
    marker->setProperty("applicationName", startup.applicationName);
    marker->setProperty("appVersion", startup.applicationVersion);
    marker->setProperty("desktopHeaderBuildVersion", startup.desktopBuildVersion);
    marker->setProperty("buildConfiguration", DesktopDiagnosticsService::buildConfigurationName());
    marker->setProperty("platform", DesktopDiagnosticsService::platformName());
    marker->setProperty("os", juce::SystemStats::getOperatingSystemName());

    auto* audio = new juce::DynamicObject();
    audio->setProperty("device", state.audioDeviceSummary);
    audio->setProperty("performance", state.performanceSummary);
    audio->setProperty("performanceMetrics", performanceMetrics(state));
    marker->setProperty("audio", audio);

    auto* midi = new juce::DynamicObject();
    midi->setProperty("inputs", textArray(state.midiInputSummaries));
    midi->setProperty("outputs", textArray(state.midiOutputSummaries));
    marker->setProperty("midi", midi);

    auto* lastProject = new juce::DynamicObject();
    lastProject->setProperty("name", state.lastProjectName);
    lastProject->setProperty("fingerprint", state.lastProjectFingerprint);
    lastProject->setProperty("path", state.lastProjectPath);
    marker->setProperty("lastProject", lastProject);

    marker->setProperty("workspaceMode", state.workspaceMode);

    // These flags show what was under way at the last write, which is what remains to be read
    // after an unclean end.
    auto* operations = new juce::DynamicObject();
    operations->setProperty("vstScanActive", state.vstScanActive);
    operations->setProperty("importActive", state.importActive);
    operations->setProperty("renderActive", state.renderActive);
    operations->setProperty("exportActive", state.exportActive);
    operations->setProperty("recordingActive", state.recordingActive);
    marker->setProperty("operations", operations);

    // The writer's bytes are decoded explicitly as UTF-8, so device and project names outside
    // ASCII keep their characters.
    return juce::String::fromUTF8(sequencer::writeJsonText(root, sequencer::JsonLayout::multiLine).c_str());
}

bool writeSessionMarkerFile(const juce::File& marker, const juce::String& text)
{
    // The folder may not exist yet on a first run. The result is not checked here, because a
    // folder that could not be made lets the write below fail, and that is what the caller gets
    // back.
    marker.getParentDirectory().createDirectory();
    // The first false selects UTF-8 over UTF-16, the second leaves out the byte-order mark. The
    // line ends are given explicitly and so do not depend on the platform.
    return marker.replaceWithText(text, false, false, "\r\n");
}

std::optional<PreviousSessionVerdict> inspectPreviousSessionMarker(const juce::File& marker)
{
    // A folder at this path also counts as no marker.
    if (! marker.existsAsFile())
        return std::nullopt;

    // A marker a crash cut short is read like any text from outside, through the bounded parser.
    const juce::var parsed =
        sequencer::parseJsonObjectText(platform::readCheckedFile(marker, maximumMarkerBytes).value_or(std::string()))
            .value_or(juce::var());

    // Starts out as an unclean end; only a marker that says otherwise changes that.
    PreviousSessionVerdict verdict;
    // A missing "cleanExit" reads as false. On a clean end the function returns before the id is
    // looked at, so the verdict's session id stays empty.
    if (parsed.isObject() && static_cast<bool>(parsed.getProperty("cleanExit", false)))
    {
        verdict.exitedCleanly = true;
        return verdict;
    }

    const auto id = parsed.isObject() ? parsed.getProperty("sessionId", {}) : juce::var();
    // The type is checked before the text is used: an id stored as the number 42 gives "unknown",
    // not "42".
    verdict.sessionId = id.isString() && id.toString().isNotEmpty() ? id.toString() : juce::String("unknown");
    return verdict;
}

} // namespace nolk::desktop
