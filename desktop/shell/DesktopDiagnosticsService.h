#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nolk::desktop
{

// What a support request needs: the process-wide log with its rotation and
// archives, a session marker rewritten while the application runs (so the next
// start can tell whether this one ended cleanly), a start-up summary and support
// bundles. The application starts it first and shuts it down last; it is used
// on the message thread only.
//
// One instance of the application owns the main log and marker at a time. A
// further instance started meanwhile keeps a log and a marker of its own, so it
// never moves or rewrites the running one's files.
class DesktopDiagnosticsService final : private juce::Timer
{
public:
    struct StartupInfo
    {
        juce::String applicationName;
        juce::String applicationVersion;
        juce::String desktopBuildVersion;
        juce::String commandLine;
    };

    // The controller's view of the running session, written into the marker.
    struct SessionRuntimeState
    {
        juce::String audioDeviceSummary { "unknown" };
        juce::StringArray midiInputSummaries;
        juce::StringArray midiOutputSummaries;
        juce::String performanceSummary { "unknown" };
        juce::int64 callbackBlocks = 0;
        juce::int64 callbackMisses = 0;
        juce::int64 callbackDeadlineMisses = 0;
        int actualCallbackBlockSize = 0;
        double callbackDeadlineMs = 0.0;
        double callbackLastMs = 0.0;
        double callbackAverageMs = 0.0;
        double callbackMaximumMs = 0.0;
        juce::int64 renderAheadUnderruns = 0;
        juce::int64 renderAheadBlocksRendered = 0;
        juce::int64 renderAheadBlocksConsumed = 0;
        int renderAheadFifoSamples = 0;
        int renderAheadFifoCapacitySamples = 0;
        double renderAheadFifoFillPercent = 0.0;
        int renderAheadProcessBlockSize = 0;
        juce::int64 insertLockSkips = 0;
        juce::int64 externalPluginProcessCalls = 0;
        double externalPluginProcessAverageMs = 0.0;
        double externalPluginProcessMaximumMs = 0.0;
        int externalPluginProcessMaximumBlockSize = 0;
        juce::String externalPluginProcessMaximumPluginName { "none" };
        juce::String externalPluginProcessMaximumEffectId { "none" };
        juce::var externalPlugins;
        juce::int64 nonFiniteSamplesReplaced = 0;
        juce::int64 nonFiniteEffectResets = 0;
        juce::int64 externalPluginNonFiniteSamples = 0;
        juce::String lastProjectName { "unknown" };
        juce::String lastProjectFingerprint { "unknown" };
        juce::String lastProjectPath { "not-recorded" };
        juce::String workspaceMode { "unknown" };
        bool vstScanActive = false;
        bool importActive = false;
        bool renderActive = false;
        bool exportActive = false;
        bool recordingActive = false;
    };

    // What the desktop commands hand to a bundle export. Each JSON value may be void.
    struct SupportBundleData
    {
        juce::var diagnosticSummary;
        juce::var audioMidiStatus;
        juce::var undoHistory;
        juce::var mcpToolCalls;
        juce::var vstScanSummary;
        // Pairs of entry name and file, such as {"vst/plugin-scan.log", scan log}.
        std::vector<std::pair<juce::String, juce::File>> extraFiles;
        // Texts that no entry of the bundle may contain (the MCP token, the
        // stem-service key): every entry, logs and extra files included, has
        // them replaced before it is zipped.
        juce::StringArray secrets;
    };

    // Where the files go and where the time comes from; tests give their own.
    struct Environment
    {
        juce::File logsDirectory;
        juce::File supportDirectory;
        std::function<juce::Time()> now;
    };

    // The per-user application folder for the logs, its "Diagnostics" folder for
    // the rest, and the system clock.
    static Environment defaultEnvironment();

    DesktopDiagnosticsService();
    explicit DesktopDiagnosticsService(Environment environment);
    ~DesktopDiagnosticsService() override;

    // Begins a session; a running one is ended first, as shutdown() does.
    void start(const StartupInfo& startupInfo);
    // Writes the clean-shutdown marker and the last log line; a second call does nothing.
    void shutdown();

    void updateSessionRuntimeState(const SessionRuntimeState& state);
    // The bundle file, or no file when not started or when it could not be written.
    juce::File exportSupportBundle(const SupportBundleData& data);
    juce::File exportBasicSupportBundle();
    // Deletes old archives, unclean-marker copies and bundles; returns how many went.
    int clearOldDiagnostics();
    // Newest first.
    juce::Array<juce::File> diagnosticSessionFiles() const;
    juce::Array<juce::File> supportBundleFiles() const;
    void markSafeModeRequested();

    const juce::String& sessionId() const noexcept;
    bool previousSessionDidNotExitCleanly() const noexcept;
    const juce::String& previousSessionId() const noexcept;
    bool safeModeRequested() const noexcept;
    // True while another running instance owns the main log and marker.
    bool isSecondaryInstance() const noexcept;
    const juce::File& logsDirectory() const noexcept;
    const juce::File& supportDirectory() const noexcept;
    const juce::File& currentLogFile() const noexcept;
    const juce::File& previousLogFile() const noexcept;
    const juce::File& sessionArchiveLogFile() const noexcept;
    const juce::File& currentSessionMarkerFile() const noexcept;
    const juce::File& previousUncleanSessionMarkerFile() const noexcept;

    // The heartbeat: rewrites the marker as still running.
    void timerCallback() override;

    static constexpr int heartbeatIntervalMs = 15000;
    static constexpr int maximumSessionArchives = 8;

    static juce::String isoTimestamp(juce::Time time);
    static juce::String buildConfigurationName();
    static juce::String platformName();
    // Entry names are confined to the bundle: backslashes become "/", ".." becomes "_",
    // and leading "/" characters go.
    static juce::String safeArchiveName(const juce::String& name);
    // Keeps at most eight "nolkstudio-*.log" archives, deleting the oldest first.
    void removeOldSessionArchives();

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DesktopDiagnosticsService)
};

} // namespace nolk::desktop
