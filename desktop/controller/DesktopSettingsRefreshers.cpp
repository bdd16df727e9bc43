#include "desktop/controller/DesktopSettingsRefreshers.h"

namespace nolk::desktop
{

DesktopSettingsRefreshers::DesktopSettingsRefreshers(Ports portsToUse) : ports(std::move(portsToUse))
{
}

juce::String DesktopSettingsRefreshers::headerProjectTitle(const juce::String& projectName, bool hasLocation,
                                                           bool dirty)
{
    auto title = projectName.trim();
    if (title.isEmpty())
        title = "NEW PROJECT";
    // A project never saved has nowhere to save to, so no mark however many edits it has.
    if (hasLocation && dirty)
        title << " *";
    return title;
}

void DesktopSettingsRefreshers::refreshSettingsAiStems()
{
    const auto key = ports.licenseKey().trim();
    dialog.aiStemsKeyField = juce::String::repeatedString(juce::String::charToString(0x2022), key.length());
    dialog.aiStemsStatus = key.isNotEmpty() ? keySavedHint : noKeyHint;
    dialog.aiStemsStatusHighlighted = false;
}

void DesktopSettingsRefreshers::refreshSettingsDiagnostics()
{
    const auto* settings = ports.userSettings();
    dialog.includeProjectPaths
        = settings != nullptr && settings->getBoolValue("desktop.diagnostics.includeProjectPaths", false);
    dialog.includeMcpHistory
        = settings == nullptr || settings->getValue("desktop.diagnostics.includeMcpHistory", "1").trim() != "0";
    dialog.diagnosticsFoldersText = "Logs: " + ports.logsFolder().getFullPathName()
                                    + "\nSupport: " + ports.supportFolder().getFullPathName();
}

void DesktopSettingsRefreshers::setAiStemsStatus(const juce::String& text, bool isError)
{
    dialog.aiStemsStatus = text.isNotEmpty() ? text : juce::String(noKeyHint);
    dialog.aiStemsStatusHighlighted = isError;
}

void DesktopSettingsRefreshers::setAiStemsButtonsEnabled(bool enabled)
{
    dialog.aiStemsButtonsEnabled = enabled;
}

void DesktopSettingsRefreshers::setProjectActionsEnabled(bool enabled)
{
    dialog.projectActionsEnabled = enabled;
}

void DesktopSettingsRefreshers::setPage(int page)
{
    dialog.page = juce::jlimit(1, 8, page);
}

void DesktopSettingsRefreshers::openSettingsModal(double audioImportSampleRate, int audioImportBitDepthCode)
{
    refreshSettingsAiStems();
    refreshSettingsDiagnostics();
    dialog.audioImportSampleRate = audioImportSampleRate;
    dialog.audioImportBitDepthCode = audioImportBitDepthCode;
    dialog.page = DesktopSettingsDialogState::projectPage;
    dialog.visible = true;
    ports.showDialog(true);
}

void DesktopSettingsRefreshers::close()
{
    if (ports.stopPhoneImportSession)
        ports.stopPhoneImportSession();
    dialog.visible = false;
    ports.showDialog(false);
}

} // namespace nolk::desktop
