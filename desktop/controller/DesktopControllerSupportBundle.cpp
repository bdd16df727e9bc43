// The controller's part of a support bundle: what only it knows, gathered at the moment of the
// export into the documents of DesktopSupportBundleData.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopDiagnosticsActions.h"
#include "desktop/controller/DesktopDiagnosticsState.h"
#include "desktop/controller/DesktopSupportBundleData.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "mcp/DesktopMcpService.h"

namespace nolk::desktop
{

// Copies the live state into three input structs first and builds the documents from those, so the
// builders need no access to the controller. The MCP token and the stem-service key are then
// listed as secrets. Empty ones are left out, as they hold no text to replace, and a value that
// occurs twice is listed once.
DesktopDiagnosticsService::SupportBundleData DesktopPlayerComponent::Impl::buildSupportBundleData() const
{
    const auto* settings = userSettings();
    const bool includeProjectPaths = includeDiagnosticProjectPaths(settings);
    // Read once and used twice, so what the summary says about the history agrees with what the
    // bundle holds.
    const bool includeMcpHistory = includeDiagnosticMcpHistory(settings);
    const bool mcpRunning = mcpService != nullptr && mcpService->isRunning();

    SupportBundleSummaryInputs summary;
    summary.generatedAt = juce::Time::getCurrentTime();
    // There is no instance when the code runs outside a JUCE application; the name and version
    // then keep their defaults.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
    {
        summary.applicationName = application->getApplicationName();
        summary.applicationVersion = application->getApplicationVersion();
    }
    // The report id is the id of the session the crash overlay reports on: the previous one.
    summary.reportId = diagnosticsService.previousSessionId();
    summary.previousSessionDidNotExitCleanly = diagnosticsService.previousSessionDidNotExitCleanly();
    summary.safeModeRequested = diagnosticsService.safeModeRequested();
    summary.activeLowerPage = activeLowerPage;
    summary.modelGeneration = core->session.getModelGeneration();
    summary.projectName = juce::String(core->session.getCurrentProjectDisplayName());
    summary.projectLocation = core->session.getCurrentProjectLocation();
    summary.includeProjectPaths = includeProjectPaths;
    summary.renderActive = renderExportRunning;
    summary.recordingActive = inputRecorder.isRecording();
    summary.mcpServerRunning = mcpRunning;
    // Port 0 goes with a server that is not running. mcpRunning is true only if the service
    // exists, so the test also guards the pointer.
    summary.mcpPort = mcpRunning ? mcpService->port() : 0;
    summary.mcpHistoryIncluded = includeMcpHistory;

    SupportBundleAudioMidiInputs audioMidi;
    audioMidi.audioDeviceSummary = diagnosticsAudioDeviceSummary();
    audioMidi.coordinatorStatus = core->audioDeviceCoordinator.status();
    audioMidi.health = core->engine->getAudioEngineHealthSnapshot();
    // Lists the devices the system offers at this moment, whether or not the controller has opened
    // them.
    audioMidi.midiInputs = diagnosticsMidiDeviceSummaries(juce::MidiInput::getAvailableDevices());
    audioMidi.midiOutputs = diagnosticsMidiDeviceSummaries(juce::MidiOutput::getAvailableDevices());

    SupportBundleVstScanInputs vstScan;
    // Without a plug-in host the struct keeps its defaults, and the scan document and the log
    // entry below are still added.
    if (auto* host = externalPluginHost())
    {
        vstScan.scanFormatMode = host->scanFormatModeId();
        vstScan.scanFormatLabel = host->scanFormatModeLabel();
        vstScan.customScanPaths = host->customScanPaths();
        vstScan.scannedPlugins = host->scannedPlugins();
        vstScan.quarantineKeys = host->scanQuarantineKeys();
        vstScan.scanLogFile = host->scanLogFile();
    }

    DesktopDiagnosticsService::SupportBundleData data;
    data.diagnosticSummary = buildDiagnosticSummaryForSupportBundle(summary);
    data.audioMidiStatus = buildAudioMidiStatusForSupportBundle(audioMidi);
    data.undoHistory = buildUndoRedoHistoryForSupportBundle(core->undoService.undoNamesNewestFirst());
    // Only the existence of the service counts here, so one that has stopped can still supply its
    // recent calls. The substitute document is given the flag, which lets it tell a history that
    // was switched off from one that has no service behind it.
    data.mcpToolCalls = includeMcpHistory && mcpService != nullptr ? mcpService->recentToolCallsForDiagnostics()
                                                                   : emptyMcpToolCallsForSupportBundle(includeMcpHistory);
    data.vstScanSummary = buildVstScanInfoForSupportBundle(vstScan);
    // Added whether or not the log exists yet: the export leaves out missing files.
    data.extraFiles.emplace_back("vst/plugin-scan.log", vstScan.scanLogFile);

    // The export replaces these in every entry, logs and the scan log included.
    for (const auto& secret : { mcpService != nullptr ? mcpService->token() : juce::String(), aiStemsLicenseKey() })
        if (secret.isNotEmpty())
            data.secrets.addIfNotAlreadyThere(secret);
    return data;
}

} // namespace nolk::desktop
