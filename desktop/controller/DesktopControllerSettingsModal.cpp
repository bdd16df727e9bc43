// The controller's side of the settings dialog: building it with its hooks and wiring the
// callbacks whose handlers the controller has.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

// The hooks capture this controller and look up its collaborators when they run, so the dialog
// must not outlive it. ui has to exist before this is called, because the address of its menu
// overlay is handed to the dialog. The finished dialog belongs to the caller.
std::unique_ptr<SettingsModal> DesktopPlayerComponent::Impl::makeSettingsModal()
{
    auto dialog = std::make_unique<SettingsModal>(
        themeSettings, applicationProperties, core->audioDeviceCoordinator,
        [this] {
            // Without a user settings file there is nothing to write to, and the step is skipped.
            if (auto* settings = applicationProperties.getUserSettings())
            {
                themeSettings.saveTo(*settings);
                // Writes at once if a value has changed, so a theme choice does not depend on a
                // later save.
                settings->saveIfNeeded();
            }
        },
        [this] { settingsRefreshers.close(); });
    dialog->menuOverlay = &ui->menuOverlay;
    // The render modal inside the dialog keeps a pointer of its own, so it is set separately.
    // Neither pointer owns the overlay, which stays with ui.
    dialog->renderModal.menuOverlay = &ui->menuOverlay;
    dialog->onRenderRequested = [this](ui::SettingsRenderRequest request) {
        // Tested when the request arrives and not while wiring, so the hook may be set after the
        // dialog is built. While it is empty the request is dropped.
        if (renderSettingsProject)
            renderSettingsProject(std::move(request));
    };
    dialog->onChooseRenderDestination = [this](std::function<void(juce::File, juce::String, juce::String)> done) {
        // While the hook is empty, done is never called and the dialog gets no answer.
        if (chooseRenderDestination)
            chooseRenderDestination(std::move(done));
    };
    dialog->onNewProject = [this] { projectLifecycle->beginNewProject(); };
    dialog->onLoadProject = [this] { projectLifecycle->beginLoadProject(); };
    dialog->onSaveProject = [this] { projectLifecycle->beginSaveProject({}); };
    dialog->onSaveProjectAs = [this] { projectLifecycle->beginSaveProjectAs({}); };
    dialog->onOpenRecentProject = [this](juce::File package) {
        // Nothing follows the load here, whereas handleStandalonePhoneProjectImported passes a
        // step that closes its panel.
        projectLifecycle->beginLoadProjectFromLocation(package, {});
    };
    dialog->onDeleteRecentProject = [this](juce::File package) { beginDeleteRecentProject(package); };
    dialog->onPhoneProjectImported = [this](juce::File package) { handlePhoneProjectImported(package); };
    dialog->onMidiMappingRelearn = [this](domain::MidiMappedParameter parameter) {
        beginMidiMapLearn(std::move(parameter), learnFromSettings);
    };
    dialog->onMidiMappingRemoved = [this](domain::MidiMappedParameter parameter) {
        midiLearn.removeMidiMappingFromSettings(parameter);
    };
    // The stems key goes with the stem commands (DesktopControllerStemCommands.cpp); the
    // switches, palette presets, import format, device sizes and mapping presets with the
    // preference commands (DesktopControllerPreferenceCommands.cpp); the DIAG buttons with the
    // diagnostics commands (DesktopControllerDiagnostics.cpp).
    wirePreferenceAndPresetCommands(*dialog);
    wireDiagnosticsCommands(*dialog);
    vstPageActions.wire(*dialog);
    return dialog;
}

void DesktopPlayerComponent::Impl::refreshMidiMappingSettingsList()
{
    // Visibility is not tested, so a hidden dialog has its rows kept up to date too.
    if (ui == nullptr || ui->settingsModal == nullptr)
        return;
    auto& dialog = *ui->settingsModal;
    // The row count is compared as well as the list: with 3 equal mappings but 0 rows built so
    // far, the sizes differ and the rows are still made.
    const auto& mappings = core->session.midiMappings();
    // Model changes come often; the rows are built again only when the mappings differ.
    if (dialog.midiMappings == mappings && dialog.midiMappingRows.size() == mappings.size())
        return;
    // This copy is what the next call compares with, so it has to be replaced whenever the rows
    // are.
    dialog.midiMappings = mappings;
    dialog.rebuildMidiMappingRows();
    // New rows do not change the dialog's bounds, so JUCE would not lay it out by itself.
    dialog.resized();
    dialog.repaint();
}

void DesktopPlayerComponent::Impl::refreshSettingsAudioPage()
{
    if (ui == nullptr || ui->settingsModal == nullptr || !ui->settingsModal->isVisible())
        return;
    // A menu left open could still offer entries from before the refresh, so it is closed first.
    ui->menuOverlay.closeMenu();
    auto& dialog = *ui->settingsModal;
    dialog.refreshAudioMidiControls();
    dialog.resized();
    dialog.repaint();
}

void DesktopPlayerComponent::Impl::showStoredUiToggles()
{
    // Copies the controller's four flags into their rows, visible or not. The values go one way:
    // nothing is read back from the rows.
    if (ui == nullptr || ui->settingsModal == nullptr)
        return;
    auto& dialog = *ui->settingsModal;
    dialog.invertPadsRow.setOn(invertPads);
    dialog.waveformLodOnMovementRow.setOn(timelineWaveformLod.onMovement);
    dialog.waveformLodOnAudioClipEditRow.setOn(timelineWaveformLod.onAudioClipEdit);
    dialog.waveformLodOnPlayRow.setOn(timelineWaveformLod.onPlay);
}

} // namespace nolk::desktop
