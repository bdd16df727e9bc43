// The controller's side of pad content, insert editors, the settings dialog's refreshers and
// the pad stem separation: each concern's collaborator wired to the controller's parts.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/shell/DesktopDiagnosticsService.h"

namespace nolk::desktop
{

DesktopStemServiceKeyStore DesktopPlayerComponent::Impl::makeStemServiceKeyStore()
{
    DesktopStemServiceKeyStore store(services.stemServiceKeyFile);
    if (auto* settings = applicationProperties.getUserSettings())
    {
        store.moveKeyOutOfSettings(*settings);
        settings->saveIfNeeded();
    }
    return store;
}

juce::String DesktopPlayerComponent::Impl::aiStemsLicenseKey() const
{
    return stemServiceKeyStore.aiStemsLicenseKey();
}

void DesktopPlayerComponent::Impl::setAiStemsStatus(const juce::String& text, bool isError)
{
    settingsRefreshers.setAiStemsStatus(text, isError);
    if (ui != nullptr && ui->settingsModal != nullptr)
        ui->settingsModal->repaint();
}

void DesktopPlayerComponent::Impl::publishSequencerPadById(const domain::PadTrackId& padTrackId)
{
    publishSequencerPad(core->engine->globalPadIndexFromPadTrackId(padTrackId), padTrackId);
}

void DesktopPlayerComponent::Impl::openInstrumentPluginChooser(const domain::PadTrackId& padTrackId)
{
    padContentLoading.openInstrumentPluginChooser(padTrackId);
}

DesktopPadContentLoading::Ports DesktopPlayerComponent::Impl::padContentPorts()
{
    return {
        .session = core->session,
        .projectGesture = projectUndoGesture,
        .engine = [this] { return core->engine.get(); },
        .audioFilePatterns = [this] { return core->audioAssetImporter.probe().wildcardForRegisteredFormats(); },
        .chooser = fileChooserSlot,
        .publishPad = [this](const domain::PadTrackId& padTrackId) { publishSequencerPadById(padTrackId); },
        .showImportError =
            [this](const juce::String& message) { showProblemOverlay("NOLK STUDIO", "Audio import failed", message); },
        .showProblemOverlay =
            [this](const juce::String& caption, const juce::String& heading, const juce::String& text) {
                showProblemOverlay(caption, heading, text);
            },
        .openInstrumentChooser =
            [this](const domain::PadTrackId& padTrackId, const juce::String& title) {
                auto& chooser = ui->instrumentPluginChooser;
                chooser.setBounds(getLocalBounds());
                chooser.targetKind = InstrumentChooserTarget::pad;
                chooser.padTrackId = padTrackId;
                chooser.instrumentTrackId = 0;
                chooser.openWithTitle(title);
            },
        .editorWindows = [this] { return pluginEditorWindows(); },
        .togglePlayback = [this] { return handleTransportPlayOverride(); },
        .startAudioImport =
            [this](runtime::BackgroundAudioImport import) {
                return audioImports != nullptr && audioImports->start(std::move(import));
            },
    };
}

DesktopInsertEditorOpening::Ports DesktopPlayerComponent::Impl::insertEditorPorts()
{
    return { core->session,
             projectUndoGesture,
             [this](const runtime::MixerInsertTarget& target, const juce::String& title, const std::string& effectId) {
                 auto& chooser = ui->insertEffectChooser;
                 chooser.setBounds(getLocalBounds());
                 chooser.open(target, title, effectId);
             },
             [this](const runtime::MixerInsertTarget& target, const juce::String& title, const std::string& effectId) {
                 auto& editor = ui->insertEffectEditor;
                 editor.setBounds(getLocalBounds());
                 editor.open(target, title, effectId);
             },
             [this] { return pluginEditorWindows(); },
             [this] { return handleTransportPlayOverride(); },
             [this](const juce::String& heading, const juce::String& message) {
                 pluginProblemOverlay.setBounds(getLocalBounds());
                 pluginProblemOverlay.open(heading, message);
             },
             {} };
}

DesktopSettingsRefreshers::Ports DesktopPlayerComponent::Impl::settingsRefresherPorts()
{
    return { [this] { return aiStemsLicenseKey(); },
             [this] { return userSettings(); },
             [this] { return diagnosticsService.logsDirectory(); },
             [this] { return diagnosticsService.supportDirectory(); },
             [this] {
                 if (ui != nullptr && ui->settingsModal != nullptr)
                     ui->settingsModal->importFromPhonePanel.close();
             },
             [this](bool visible) {
                 if (ui == nullptr || ui->settingsModal == nullptr)
                     return;
                 auto& dialog = *ui->settingsModal;
                 dialog.setBounds(getLocalBounds());
                 dialog.setVisible(visible);
                 if (visible)
                 {
                     dialog.toFront(true);
                     dialog.grabKeyboardFocus();
                 }
                 dialog.repaint();
             },
             [this]() -> SettingsModal* { return ui != nullptr ? ui->settingsModal.get() : nullptr; } };
}

DesktopLalalSourceDeletes::Ports DesktopPlayerComponent::Impl::sourceDeletePorts()
{
    return { [base = services.stemServiceApiBaseUrl](const juce::String& key, const juce::String& sourceId) {
                 // A client of its own: the separation's client may be busy with the next run.
                 return audio::LalalAiStemSeparationService().deleteSource(base, key, sourceId);
             },
             {},
             {} };
}

DesktopPadStemSeparation::Ports DesktopPlayerComponent::Impl::padStemSeparationPorts()
{
    auto service = core->stemSeparationService;
    return { core->session,
             projectUndoGesture,
             workers,
             stemWorkerBusy,
             [service](const audio::LalalAiStemSeparationService::Request& request,
                       const audio::LalalAiStemSeparationService::ProgressCallback& progress) {
                 return service->separate(request, progress);
             },
             [service] { service->resetCancel(); },
             [this] { return services.stemServiceApiBaseUrl; },
             [this] { return aiStemsLicenseKey(); },
             [this](const domain::PadTrackId& padTrackId) {
                 return core->session.renderPadToTemporaryFileForSongTimeline(core->padSampleEdits, padTrackId);
             },
             [this](const domain::PadTrackId& padTrackId, const juce::File& file, const juce::String& name) {
                 return replacePadSampleWithUndo(padTrackId, file, name);
             },
             [this](const domain::PadTrackId& padTrackId) { publishSequencerPadById(padTrackId); },
             [this](const domain::PadTrackId& padTrackId) {
                 return ui != nullptr ? padsPageHost().beginPadStemSeparationOverlay(padTrackId)
                                      : std::optional<std::uint64_t>();
             },
             [this](const domain::PadTrackId& padTrackId, std::optional<std::uint64_t> token, bool failed,
                    const juce::String& text) {
                 if (ui == nullptr)
                     return;
                 if (token.has_value())
                     padsPageHost().finishPadStemSeparationOverlay(padTrackId, *token, !failed, text);
                 else
                     padsPageHost().showPadStemSeparationOverlayMessage(padTrackId, !failed, text);
             },
             [this](const juce::String& text, bool isError) { setAiStemsStatus(text, isError); },
             [this](bool enabled) { settingsRefreshers.setAiStemsButtonsEnabled(enabled); },
             [this](const juce::String& key, const juce::String& sourceId) {
                 lalalSourceDeletes.deleteLalalSourceAfterSuccessfulImport(key, sourceId);
             } };
}

DesktopLowerWorkspaceHost& DesktopPlayerComponent::Impl::padsPageHost()
{
    if (detachedWorkspaceWindow != nullptr)
        for (auto* host : { &detachedWorkspaceWindow->content().topHost(), &detachedWorkspaceWindow->content().bottomHost() })
            if (host->getCurrentPage() == Page::PADS)
                return *host;
    return ui->lowerWorkspaceHost;
}

// --- Facade members ------------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::beginBrowseForPad(const domain::PadTrackId& padTrackId)
{
    padContentLoading.beginBrowseForPad(padTrackId);
}

void DesktopPlayerComponent::Impl::openPadInstrumentEditor(const domain::PadTrackId& padTrackId)
{
    padContentLoading.openPadInstrumentEditor(padTrackId);
}

runtime::PadSampleReplacementResult DesktopPlayerComponent::Impl::replacePadSampleWithUndo(
    const domain::PadTrackId& padTrackId, const juce::File& file, const juce::String& name)
{
    return padContentLoading.replacePadSampleWithUndo(padTrackId, file, name);
}

bool DesktopPlayerComponent::Impl::assignInstrumentPluginToPadWithUndo(const domain::PadTrackId& padTrackId,
                                                                       const domain::ExternalPluginInsertState& state)
{
    return padContentLoading.assignInstrumentPluginToPadWithUndo(padTrackId, state);
}

void DesktopPlayerComponent::Impl::requestPadStemSeparation(const domain::PadTrackId& padTrackId,
                                                            ui::StemSeparationTarget target)
{
    padStemSeparation.requestPadStemSeparation(padTrackId, target);
}

void DesktopPlayerComponent::Impl::openInsertChooser(const runtime::MixerInsertTarget& target,
                                                     const juce::String& title)
{
    insertEditorOpening.openInsertChooser(target, title);
}

void DesktopPlayerComponent::Impl::openInsertEditor(const runtime::MixerInsertTarget& target,
                                                    const juce::String& title, const std::string& effectId)
{
    insertEditorOpening.openInsertEditor(target, title, effectId);
}

void DesktopPlayerComponent::Impl::openInsertChanger(const runtime::MixerInsertTarget& target,
                                                     const juce::String& title, const std::string& effectId)
{
    insertEditorOpening.openInsertChanger(target, title, effectId);
}

} // namespace nolk::desktop
