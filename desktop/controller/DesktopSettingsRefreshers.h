#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

class SettingsModal;

// What the settings dialog shows that the controller keeps in step with its own state: the
// page, the project actions, the STEMS key field and status, the DIAG toggles and folders and
// the audio import format.
struct DesktopSettingsDialogState
{
    static constexpr int projectPage = 1;

    bool visible = false;
    int page = projectPage;
    bool projectActionsEnabled = true;
    // The key field shows the stored key masked, one bullet per character: never in full.
    juce::String aiStemsKeyField;
    juce::String aiStemsStatus;
    bool aiStemsStatusHighlighted = false;
    bool aiStemsButtonsEnabled = true;
    bool includeProjectPaths = false;
    bool includeMcpHistory = true;
    // The folders, or what the last DIAG action did.
    juce::String diagnosticsText;
    double audioImportSampleRate = 44100.0;
    int audioImportBitDepthCode = 2;
};

// The header title and the settings dialog's refreshers. Message thread only.
class DesktopSettingsRefreshers
{
public:
    struct Ports
    {
        // The stored stem-service key (never from the shared settings file).
        std::function<juce::String()> licenseKey;
        std::function<const juce::PropertySet*()> userSettings;
        std::function<juce::File()> logsFolder;
        std::function<juce::File()> supportFolder;
        // The phone import panel's session.
        std::function<void()> stopPhoneImportSession;
        // Shows or hides the dialog and draws it again.
        std::function<void(bool visible)> showDialog;
        // The dialog the refreshers write into; null before it is built.
        std::function<SettingsModal*()> dialog;
    };

    static constexpr const char* noKeyHint = "Enter your LALAL.AI license key to enable stem separation.";
    static constexpr const char* keySavedHint = "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.";

    explicit DesktopSettingsRefreshers(Ports ports);

    // The project's name (blank: "NEW PROJECT"), with " *" only for a saved project with changes.
    static juce::String headerProjectTitle(const juce::String& projectName, bool hasLocation, bool dirty);

    void refreshSettingsAiStems();
    void refreshSettingsDiagnostics();
    // The DIAG page's text line shows what EXPORT SUPPORT BUNDLE or CLEAR OLD LOGS did.
    void setDiagnosticsStatus(const juce::String& text);
    // An empty text shows the no-key hint.
    void setAiStemsStatus(const juce::String& text, bool isError);
    void setAiStemsButtonsEnabled(bool enabled);
    void setProjectActionsEnabled(bool enabled);
    // The page the user picked (1 PROJECT .. 8).
    void setPage(int page);
    // Refreshes the pages and opens the dialog on PROJECT, whichever page was open last.
    void openSettingsModal(double audioImportSampleRate, int audioImportBitDepthCode);
    // Closes the dialog with everything it shows; a phone import session stops.
    void close();

    const DesktopSettingsDialogState& state() const noexcept { return dialog; }

private:
    SettingsModal* shownDialog() const;

    Ports ports;
    DesktopSettingsDialogState dialog;
};

} // namespace nolk::desktop
