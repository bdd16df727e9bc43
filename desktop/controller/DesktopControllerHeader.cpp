// The controller's side of the header and of the MCP dialog.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopMcpStartup.h"

namespace nolk::desktop
{

// Tempo and signature share one editor for their text, steps and typed values, while the start and
// end of a gesture go to the controller's undo methods. The header gets only callbacks, so it
// needs no access to the session.
std::unique_ptr<DesktopHeader> DesktopPlayerComponent::Impl::makeHeader()
{
    // A reference to the controller's own editor, so the callbacks that capture it stay valid
    // after this method returns, for as long as the controller lives.
    auto& editor = headerTempoEditor;
    DesktopHeaderValueCallbacks tempo { .valueText = [&editor] { return editor.headerTempoText(); },
                                        .step = [&editor](int steps) { editor.stepTempo(steps); },
                                        .canStep = [&editor](int steps) { return editor.canStepTempo(steps); },
                                        .commitText = [&editor](const juce::String& text) { editor.typeTempo(text); },
                                        .gestureBegin = [this] { beginHeaderTempoUndoGesture(); },
                                        .gestureEnd = [this] { finishHeaderTempoUndoGesture(); } };
    // Unlike the tempo, the signature reports that it can step in either direction at all times.
    DesktopHeaderValueCallbacks signature { .valueText = [&editor] { return editor.headerSignatureText(); },
                                            .step = [&editor](int steps) { editor.stepSignature(steps); },
                                            .canStep = [](int) { return true; },
                                            .commitText =
                                                [&editor](const juce::String& text) { editor.typeSignature(text); },
                                            .gestureBegin = [this] { beginHeaderSignatureUndoGesture(); },
                                            .gestureEnd = [this] { finishHeaderSignatureUndoGesture(); } };
    // Closing the window hands over a request to quit through projectLifecycle, which is looked up
    // only when the button is used.
    DesktopHeaderActions actions {
        .importFromPhone = [this] { openImportFromPhoneModal(); },
        .openMcpServer = [this] { openMcpModalFromHeader(); },
        .openSettings = [this] { openSettingsModal(); },
        .closeWindow = [this] { closeTopLevelWindow(*this, [this] { projectLifecycle->requestApplicationQuit(); }); },
        .minimiseWindow = [this] { minimiseTopLevelWindow(*this); },
        .maximiseWindow = [this] { toggleTopLevelFullScreen(*this); }
    };
    return std::make_unique<DesktopHeader>(themeSettings, performanceStatusProvider, std::move(tempo),
                                           std::move(signature), std::move(actions));
}

void DesktopPlayerComponent::Impl::updateHeaderProjectTitle()
{
    // May be called while the interface or its header does not exist yet; the title is then left
    // alone.
    if (ui == nullptr || ui->header == nullptr)
        return;
    // The session's name is UTF-8 and must be converted as such, or names with accents would come
    // out garbled. Location and unsaved changes are read at the same moment, so this has to be
    // called again when any of the three changes.
    ui->header->title().setProjectTitle(DesktopSettingsRefreshers::headerProjectTitle(
        juce::String::fromUTF8(core->session.getCurrentProjectDisplayName().c_str()),
        core->session.hasCurrentProjectLocation(), core->session.isDirty()));
}

// Combines the setting with the service's own state. mcpService.get() may pass null when no
// service exists.
DesktopMcpConnectionInfo DesktopPlayerComponent::Impl::currentMcpConnectionInfo() const
{
    return readMcpConnectionInfo(mcpServerEnabled(userSettings()), mcpService.get());
}

// Hands over a function rather than the finished information, so the dialog can ask for it when it
// needs it.
void DesktopPlayerComponent::Impl::refreshMcpModal()
{
    if (ui != nullptr)
        ui->mcpModal.refreshIfShown([this] { return currentMcpConnectionInfo(); });
}

void DesktopPlayerComponent::Impl::openMcpModalFromHeader()
{
    refreshMcpModal();
    // The information is read again here, so the dialog opens on the current state whether or not
    // it was shown before.
    if (ui != nullptr)
        ui->mcpModal.open(currentMcpConnectionInfo());
}

void DesktopPlayerComponent::Impl::openImportFromPhoneModal()
{
    // The project list is refreshed even when there is no interface yet; only the panel needs one.
    refreshSettingsProjectList();
    if (ui == nullptr)
        return;
    // Bounds are set at each opening, so the panel covers the controller at its present size.
    ui->importFromPhonePanel.setBounds(getLocalBounds());
    ui->importFromPhonePanel.open();
}

// Brings the project list, the MIDI presets and the render sources up to date before the dialog
// opens, so it does not first show old values.
void DesktopPlayerComponent::Impl::openSettingsModal()
{
    refreshSettingsProjectList();
    // Presets an agent saved or removed meanwhile show on the MIDI page.
    refreshMidiMappingPresetList({});
    if (ui != nullptr && ui->settingsModal != nullptr)
        ui->settingsModal->setRenderSourceModel(buildSettingsRenderSourceModel());
    // The import sample rate and bit depth are passed along as they stand at this moment.
    settingsRefreshers.openSettingsModal(audioImportOptions.sampleRate, audioImportOptions.bitDepth);
}

} // namespace nolk::desktop
