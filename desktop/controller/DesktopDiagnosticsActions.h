#pragma once

// What the user and agents do with diagnostics: the settings DIAG page's three buttons, the
// crash card's four actions and the six diagnostics hooks of the MCP tools. The diagnostics
// service keeps the files; this decides what each action tells the user. Message thread only.
#include "desktop/shell/DesktopDiagnosticsService.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

// The user's two bundle settings: "desktop.diagnostics.includeProjectPaths" (off unless set) and
// "desktop.diagnostics.includeMcpHistory" (on unless "0"); without settings, their defaults.
bool includeDiagnosticProjectPaths(const juce::PropertySet* settings);
bool includeDiagnosticMcpHistory(const juce::PropertySet* settings);

class DesktopDiagnosticsActions
{
public:
    struct Ports
    {
        // The controller's documents and scan log for a bundle, gathered at the moment of the export.
        std::function<DesktopDiagnosticsService::SupportBundleData()> buildSupportBundleData;
        // Shows a file or folder to the user (the zip, the logs folder).
        std::function<void(const juce::File&)> reveal;
        std::function<void(const juce::String&)> copyToClipboard;
        // The settings DIAG page's text line, and the page's toggles and folders read again.
        std::function<void(const juce::String&)> setSettingsDiagnosticsStatus;
        std::function<void()> refreshSettingsDiagnostics;
        // The crash card's status line, and the card hidden with its actions dropped.
        std::function<void(const juce::String&)> setCrashRecoveryStatus;
        std::function<void()> closeCrashRecovery;
        // The user settings the bundle settings are read from (may be null).
        std::function<const juce::PropertySet*()> userSettings;
    };

    DesktopDiagnosticsActions(DesktopDiagnosticsService& diagnostics, Ports ports);

    // The id of the session the crash card reports on, "unknown" when there is none.
    juce::String reportId() const;

    // DIAG page.
    void exportSupportBundleFromSettings();
    void clearOldDiagnosticsFromSettings();
    // Crash card (OPEN LOGS also from the DIAG page).
    void openCrashLogsDirectory();
    void exportCrashSupportBundle();
    void copyCrashReportId();
    void startCrashSafeMode();

    // MCP hooks.
    juce::var desktopDiagnosticsStateForMcp() const;
    juce::var exportDesktopSupportBundleForMcp();
    juce::var requestDesktopSafeModeForMcp();
    juce::var listDiagnosticSessionsForMcp() const;
    juce::var lastCrashSummaryForMcp() const;
    juce::var clearOldDiagnosticsForMcp();

private:
    const juce::PropertySet* settings() const;
    // The zip, or no file when the export failed.
    juce::File exportBundle();
    static void call(const std::function<void(const juce::String&)>& port, const juce::String& text);

    DesktopDiagnosticsService& diagnostics;
    Ports ports;
};

} // namespace nolk::desktop
