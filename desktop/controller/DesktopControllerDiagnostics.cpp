// The controller's diagnostics actions: where DesktopDiagnosticsActions reports and what it
// shows, and the settings DIAG page's and crash card's buttons wired to it.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "platform/DetachedProcessLauncher.h"

namespace nolk::desktop
{

// Ports are how diagnosticsActions reaches back into the controller. Most of them capture the
// controller and look up its state when called, so the ports must not be used after it is gone.
DesktopDiagnosticsActions::Ports DesktopPlayerComponent::Impl::diagnosticsActionsPorts()
{
    DesktopDiagnosticsActions::Ports ports;
    ports.buildSupportBundleData = [this] { return buildSupportBundleData(); };
    // A revealFolder service, when set, takes the place of the platform's opener; it is checked at
    // each call, not when the ports are built.
    ports.reveal = [this](const juce::File& file) {
        if (services.revealFolder)
            services.revealFolder(file);
        else
            platform::openWithDefaultApplication(file.getFullPathName().toStdString());
    };
    ports.copyToClipboard = [](const juce::String& text) { juce::SystemClipboard::copyTextToClipboard(text); };
    ports.setSettingsDiagnosticsStatus = [this](const juce::String& text) {
        settingsRefreshers.setDiagnosticsStatus(text);
    };
    ports.refreshSettingsDiagnostics = [this] { settingsRefreshers.refreshSettingsDiagnostics(); };
    ports.setCrashRecoveryStatus = [this](const juce::String& text) { view().setCrashRecoveryStatus(text); };
    ports.closeCrashRecovery = [this] { view().closeCrashRecovery(); };
    // Asked for at each use instead of being stored as a pointer.
    ports.userSettings = [this] { return userSettings(); };
    return ports;
}

// A button press goes from the dialog to diagnosticsActions, which answers through the ports
// above. The handlers capture the controller, so the dialog must not call them once it is gone.
void DesktopPlayerComponent::Impl::wireDiagnosticsCommands(SettingsModal& dialog)
{
    dialog.onOpenLogs = [this] { diagnosticsActions.openCrashLogsDirectory(); };
    dialog.onExportSupportBundle = [this] { diagnosticsActions.exportSupportBundleFromSettings(); };
    dialog.onClearOldLogs = [this] { diagnosticsActions.clearOldDiagnosticsFromSettings(); };
}

// Exporting from the crash card uses a different action than the settings page, while opening the
// logs runs the same one for both. The handlers are returned by value but still refer to this
// controller.
DesktopCrashRecoveryActions DesktopPlayerComponent::Impl::crashRecoveryActions()
{
    return { .exportSupportBundle = [this] { diagnosticsActions.exportCrashSupportBundle(); },
             .openLogs = [this] { diagnosticsActions.openCrashLogsDirectory(); },
             .copyReportId = [this] { diagnosticsActions.copyCrashReportId(); },
             .startSafeMode = [this] { diagnosticsActions.startCrashSafeMode(); } };
}

} // namespace nolk::desktop
