/*
 * Turns each diagnostics request into calls on the service, then into an answer: a status line
 * sent through a port, or a JSON value returned to an MCP tool. The settings page, the crash card
 * and the MCP hook share exportBundle() and differ in how they report its result. Ports may be
 * unset; each is tested before its call, so a missing one drops only its own effect. The report
 * id, flags and file lists are asked of the service again for each answer, so nothing here has to
 * be kept in step with it.
 */
#include "desktop/controller/DesktopDiagnosticsActions.h"

#include "desktop/controller/DesktopDiagnosticsMcpResults.h"
#include "mcp/McpJson.h"

namespace nolk::desktop
{

bool includeDiagnosticProjectPaths(const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue("desktop.diagnostics.includeProjectPaths", false);
}

bool includeDiagnosticMcpHistory(const juce::PropertySet* settings)
{
    // Only a stored "0" turns this off, with spaces around it ignored: " 0 " gives false, while
    // "false" gives true.
    return settings == nullptr || settings->getValue("desktop.diagnostics.includeMcpHistory", "1").trim() != "0";
}

DesktopDiagnosticsActions::DesktopDiagnosticsActions(DesktopDiagnosticsService& diagnosticsToUse, Ports portsToUse)
    : diagnostics(diagnosticsToUse), ports(std::move(portsToUse))
{
}

void DesktopDiagnosticsActions::call(const std::function<void(const juce::String&)>& port, const juce::String& text)
{
    // Calling an empty std::function throws std::bad_function_call, so text for an unset port is
    // dropped instead.
    if (port)
        port(text);
}

const juce::PropertySet* DesktopDiagnosticsActions::settings() const
{
    return ports.userSettings ? ports.userSettings() : nullptr;
}

juce::String DesktopDiagnosticsActions::reportId() const
{
    return reportIdOrUnknown(diagnostics.previousSessionId());
}

juce::File DesktopDiagnosticsActions::exportBundle()
{
    // Without the port the service gets default-constructed data, so the export is still
    // attempted.
    const auto data = ports.buildSupportBundleData ? ports.buildSupportBundleData()
                                                   : DesktopDiagnosticsService::SupportBundleData {};
    // Success is judged by the file alone: the service returns no file when it could not write one.
    auto zip = diagnostics.exportSupportBundle(data);
    // A path with no file at it becomes the blank File too, so callers detect every failure by
    // comparing with juce::File().
    return zip.existsAsFile() ? zip : juce::File();
}

void DesktopDiagnosticsActions::exportSupportBundleFromSettings()
{
    const auto zip = exportBundle();
    if (zip == juce::File())
    {
        call(ports.setSettingsDiagnosticsStatus, "Support bundle export failed.");
        return;
    }
    // The line names only the file; the full location goes to the reveal port.
    call(ports.setSettingsDiagnosticsStatus, "Support bundle exported: " + zip.getFileName());
    if (ports.reveal)
        ports.reveal(zip);
}

void DesktopDiagnosticsActions::clearOldDiagnosticsFromSettings()
{
    const int removed = diagnostics.clearOldDiagnostics();
    call(ports.setSettingsDiagnosticsStatus, "Old diagnostics cleared: " + juce::String(removed) + " files removed.");
}

void DesktopDiagnosticsActions::openCrashLogsDirectory()
{
    if (ports.reveal)
        ports.reveal(diagnostics.logsDirectory());
    // From the DIAG page this lands on the hidden card; the page's own line stays as it was.
    call(ports.setCrashRecoveryStatus, "LOGS FOLDER OPENED");
}

void DesktopDiagnosticsActions::exportCrashSupportBundle()
{
    const auto zip = exportBundle();
    if (zip == juce::File())
    {
        // The failure text goes to the crash card, not to the settings line, because each export
        // reports where it was started.
        call(ports.setCrashRecoveryStatus, "SUPPORT BUNDLE EXPORT FAILED");
        return;
    }
    call(ports.setCrashRecoveryStatus, "SUPPORT BUNDLE EXPORTED: " + zip.getFileName());
    if (ports.reveal)
        ports.reveal(zip);
}

void DesktopDiagnosticsActions::copyCrashReportId()
{
    // Without a previous session id the clipboard receives the text "unknown", the same id the MCP
    // answers give.
    call(ports.copyToClipboard, reportId());
    call(ports.setCrashRecoveryStatus, "REPORT ID COPIED");
}

void DesktopDiagnosticsActions::startCrashSafeMode()
{
    // This only marks the request in the service; nothing here restarts the program or switches
    // its mode.
    diagnostics.markSafeModeRequested();
    call(ports.setCrashRecoveryStatus, "SAFE MODE REQUESTED");
    // Closing comes last because it drops the card's actions, and one of those may be what is
    // running now.
    if (ports.closeCrashRecovery)
        ports.closeCrashRecovery();
}

juce::var DesktopDiagnosticsActions::desktopDiagnosticsStateForMcp() const
{
    // The marker and log entries describe files by path and existence, not by content. Sessions
    // and bundles appear here only as counts; listDiagnosticSessionsForMcp() returns the files
    // themselves.
    return mcp::json::object(
        { { "ok", true },
          { "previousSessionDidNotExitCleanly", diagnostics.previousSessionDidNotExitCleanly() },
          { "reportId", reportId() },
          { "safeModeRequested", diagnostics.safeModeRequested() },
          { "includeProjectPaths", includeDiagnosticProjectPaths(settings()) },
          { "includeMcpHistory", includeDiagnosticMcpHistory(settings()) },
          { "logsDirectory", diagnostics.logsDirectory().getFullPathName() },
          { "supportDirectory", diagnostics.supportDirectory().getFullPathName() },
          { "currentLog", diagnosticsFileVar(diagnostics.currentLogFile()) },
          { "previousLog", diagnosticsFileVar(diagnostics.previousLogFile()) },
          { "sessionArchiveLog", diagnosticsFileVar(diagnostics.sessionArchiveLogFile()) },
          { "currentSessionMarker", diagnosticsFileVar(diagnostics.currentSessionMarkerFile()) },
          { "previousUncleanSessionMarker", diagnosticsFileVar(diagnostics.previousUncleanSessionMarkerFile()) },
          { "diagnosticSessionCount", diagnostics.diagnosticSessionFiles().size() },
          { "supportBundleCount", diagnostics.supportBundleFiles().size() } });
}

juce::var DesktopDiagnosticsActions::exportDesktopSupportBundleForMcp()
{
    const auto zip = exportBundle();
    const bool ok = zip != juce::File();
    // "bundle" is present on failure too, then with an empty path, so agents should test "ok"
    // first.
    auto result = mcp::json::object({ { "ok", ok }, { "reportId", reportId() }, { "bundle", diagnosticsFileVar(zip) } });
    if (!ok)
        result.getDynamicObject()->setProperty("error", "Support bundle export failed");
    return result;
}

juce::var DesktopDiagnosticsActions::requestDesktopSafeModeForMcp()
{
    diagnostics.markSafeModeRequested();
    // The flag is read back after marking, so the answer shows what the service holds. The crash
    // card is left as it is.
    return mcp::json::object(
        { { "ok", true }, { "reportId", reportId() }, { "safeModeRequested", diagnostics.safeModeRequested() } });
}

juce::var DesktopDiagnosticsActions::listDiagnosticSessionsForMcp() const
{
    return mcp::json::object({ { "ok", true },
                               { "sessions", diagnosticsFileListVar(diagnostics.diagnosticSessionFiles()) },
                               { "supportBundles", diagnosticsFileListVar(diagnostics.supportBundleFiles()) } });
}

juce::var DesktopDiagnosticsActions::lastCrashSummaryForMcp() const
{
    auto summary = sessionMarkerSummaryForMcp(diagnostics.previousUncleanSessionMarkerFile());
    auto* out = summary.getDynamicObject();
    // "ok" means the question was answered, even when no marker exists or it could not be parsed;
    // "found" and "parseError" tell those cases apart. Writing through the pointer changes the
    // object that summary refers to.
    out->setProperty("ok", true);
    out->setProperty("reportId", reportId());
    return summary;
}

juce::var DesktopDiagnosticsActions::clearOldDiagnosticsForMcp()
{
    // Unlike the settings button, this writes no status line: the page is refreshed and the count
    // goes to the agent.
    const int removed = diagnostics.clearOldDiagnostics();
    if (ports.refreshSettingsDiagnostics)
        ports.refreshSettingsDiagnostics();
    return mcp::json::object({ { "ok", true }, { "removedFileCount", removed } });
}

} // namespace nolk::desktop
