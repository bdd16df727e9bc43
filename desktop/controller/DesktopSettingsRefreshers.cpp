/*
 * Keeps a plain state record and the settings dialog showing the same values. Each refresher
 * writes the record first and then, if the dialog exists, copies the values into its controls, so
 * the record is right even before the dialog is built. Opening refreshes the pages, resets the
 * page and only then shows the dialog. The stopPhoneImportSession and dialog ports may be left
 * empty; the others are called unchecked and must be set.
 */
#include "desktop/controller/DesktopSettingsRefreshers.h"

#include "desktop/controller/DesktopDiagnosticsActions.h"
#include "desktop/settings/SettingsModal.h"

namespace nolk::desktop
{

DesktopSettingsRefreshers::DesktopSettingsRefreshers(Ports portsToUse) : ports(std::move(portsToUse))
{
}

juce::String DesktopSettingsRefreshers::headerProjectTitle(const juce::String& projectName, bool hasLocation,
                                                           bool dirty)
{
    // Trimmed first, so a name made of spaces counts as blank. A saved, changed project named
    // "Beat" gives "Beat *".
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
    // The record holds only bullets, one per character of the trimmed key: a five-character key
    // gives five.
    dialog.aiStemsKeyField = juce::String::repeatedString(juce::String::charToString(0x2022), key.length());
    dialog.aiStemsStatus = key.isNotEmpty() ? keySavedHint : noKeyHint;
    // Refreshing also replaces an earlier result or error with the plain hint, without highlight.
    dialog.aiStemsStatusHighlighted = false;
    if (auto* modal = shownDialog())
    {
        // The field masks every character; the key stays in it only for SAVE KEY and the checks.
        modal->aiStemsKeyEditor.setText(key, juce::dontSendNotification);
        modal->setAiStemsStatus(dialog.aiStemsStatus, false);
    }
}

void DesktopSettingsRefreshers::refreshSettingsDiagnostics()
{
    const auto* settings = ports.userSettings();
    dialog.includeProjectPaths = includeDiagnosticProjectPaths(settings);
    dialog.includeMcpHistory = includeDiagnosticMcpHistory(settings);
    // Overwrites any message setDiagnosticsStatus left on this line, so reopening the dialog shows
    // the folders again.
    dialog.diagnosticsText
        = "Logs: " + ports.logsFolder().getFullPathName() + "\nSupport: " + ports.supportFolder().getFullPathName();
    if (auto* modal = shownDialog())
    {
        modal->includeProjectPathsRow.setOn(dialog.includeProjectPaths);
        modal->includeMcpHistoryRow.setOn(dialog.includeMcpHistory);
        modal->diagnosticsText = dialog.diagnosticsText;
        modal->repaint();
    }
}

void DesktopSettingsRefreshers::setDiagnosticsStatus(const juce::String& text)
{
    dialog.diagnosticsText = text;
    if (auto* modal = shownDialog())
    {
        modal->diagnosticsText = text;
        modal->repaint();
    }
}

void DesktopSettingsRefreshers::setAiStemsStatus(const juce::String& text, bool isError)
{
    // The record keeps the text after the hint is filled in, and the dialog is given that same
    // text.
    dialog.aiStemsStatus = text.isNotEmpty() ? text : juce::String(noKeyHint);
    dialog.aiStemsStatusHighlighted = isError;
    if (auto* modal = shownDialog())
        modal->setAiStemsStatus(dialog.aiStemsStatus, isError);
}

void DesktopSettingsRefreshers::setAiStemsButtonsEnabled(bool enabled)
{
    dialog.aiStemsButtonsEnabled = enabled;
    // The four buttons are switched together, so none stays usable while the others are disabled.
    if (auto* modal = shownDialog())
        for (auto* button : { &modal->saveKeyButton, &modal->testKeyButton, &modal->minutesLeftButton,
                              &modal->createAccountButton })
            button->setEnabled(enabled);
}

void DesktopSettingsRefreshers::setProjectActionsEnabled(bool enabled)
{
    dialog.projectActionsEnabled = enabled;
    if (auto* modal = shownDialog())
        modal->setProjectActionsEnabled(enabled);
}

void DesktopSettingsRefreshers::setPage(int page)
{
    // Clamped before the cast to SettingsPage: 0 becomes 1 and 12 becomes 8.
    dialog.page = juce::jlimit(1, 8, page);
    if (auto* modal = shownDialog())
        modal->setPage(static_cast<SettingsPage>(dialog.page));
}

void DesktopSettingsRefreshers::openSettingsModal(double audioImportSampleRate, int audioImportBitDepthCode)
{
    // These run before the dialog is shown, so it does not appear with the previous key or status
    // text.
    refreshSettingsAiStems();
    refreshSettingsDiagnostics();
    dialog.audioImportSampleRate = audioImportSampleRate;
    dialog.audioImportBitDepthCode = audioImportBitDepthCode;
    dialog.page = DesktopSettingsDialogState::projectPage;
    if (auto* modal = shownDialog())
    {
        modal->audioImportOptions = { audioImportSampleRate, audioImportBitDepthCode };
        modal->refreshAudioImportControls();
        modal->setPage(SettingsPage::project);
        modal->scrollListsToTop();
    }
    // Set before the port is called, so code that reads state() while showing the dialog already
    // sees it as visible.
    dialog.visible = true;
    ports.showDialog(true);
}

void DesktopSettingsRefreshers::close()
{
    // The session is stopped first and whether or not a dialog exists, so it cannot outlive the
    // panel it belongs to.
    if (ports.stopPhoneImportSession)
        ports.stopPhoneImportSession();
    dialog.visible = false;
    if (auto* modal = shownDialog())
        modal->close();
    ports.showDialog(false);
}

SettingsModal* DesktopSettingsRefreshers::shownDialog() const
{
    // Asked afresh on each use instead of being stored, so no pointer is kept to a dialog that may
    // be gone; callers must handle null.
    return ports.dialog ? ports.dialog() : nullptr;
}

} // namespace nolk::desktop
