// The controller's side of pad content, insert editors, the settings dialog's refreshers and
// the pad stem separation: each concern's collaborator wired to the controller's parts.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/shell/DesktopDiagnosticsService.h"

namespace nolk::desktop
{

// Builds the store over its key file and, when user settings exist, has it take over a key held
// there before it is returned. The caller therefore receives a store with that step already done.
DesktopStemServiceKeyStore DesktopPlayerComponent::Impl::makeStemServiceKeyStore()
{
    DesktopStemServiceKeyStore store(services.stemServiceKeyFile);
    // Without user settings there is nothing to move, and the store is returned with its key file
    // alone.
    if (auto* settings = applicationProperties.getUserSettings())
    {
        // The save must follow the move: saving first would write the settings as they stood
        // before the key was taken out. JUCE's saveIfNeeded writes only when something has
        // changed, so a start with no key to move costs no write.
        store.moveKeyOutOfSettings(*settings);
        settings->saveIfNeeded();
    }
    return store;
}

juce::String DesktopPlayerComponent::Impl::aiStemsLicenseKey() const
{
    return stemServiceKeyStore.aiStemsLicenseKey();
}

// The refreshers receive the text whether or not a dialog exists; only the repaint depends on one.
// Stem separation reports through here by its setStatus port, so this has to work with no dialog
// present.
void DesktopPlayerComponent::Impl::setAiStemsStatus(const juce::String& text, bool isError)
{
    settingsRefreshers.setAiStemsStatus(text, isError);
    if (ui != nullptr && ui->settingsModal != nullptr)
        ui->settingsModal->repaint();
}

// Resolves the pad's global index through the engine and hands both index and id on. It serves as
// the publishPad port of pad content loading and of stem separation, and it reads the engine
// unchecked, so the engine must exist by then.
void DesktopPlayerComponent::Impl::publishSequencerPadById(const domain::PadTrackId& padTrackId)
{
    publishSequencerPad(core->engine->globalPadIndexFromPadTrackId(padTrackId), padTrackId);
}

// The request goes out to the collaborator and the chooser is shown back here, by the
// openInstrumentChooser port that padContentPorts gives it.
void DesktopPlayerComponent::Impl::openInstrumentPluginChooser(const domain::PadTrackId& padTrackId)
{
    padContentLoading.openInstrumentPluginChooser(padTrackId);
}

// The lambdas capture this, so the controller must outlive whoever holds the ports. They look up
// ui and the engine when called, not when built; core, however, is read right here and must
// already exist.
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
                // Unlike the settings ports below, this one uses ui without a null test, so it may
                // run only once the UI has been built.
                auto& chooser = ui->instrumentPluginChooser;
                chooser.setBounds(getLocalBounds());
                // One chooser serves both pads and instrument tracks, so each opening has to state
                // its kind of target. The track id is reset to 0 so that an id from an earlier
                // track opening does not linger beside the pad.
                chooser.targetKind = InstrumentChooserTarget::pad;
                chooser.padTrackId = padTrackId;
                chooser.instrumentTrackId = 0;
                // Opening comes last, when bounds and target are already those of this request.
                chooser.openWithTitle(title);
            },
        .editorWindows = [this] { return pluginEditorWindows(); },
        .togglePlayback = [this] { return handleTransportPlayOverride(); },
        .startAudioImport =
            [this](runtime::BackgroundAudioImport import) {
                // With no importer the test stops early: the import is not moved from and the
                // answer is false. Otherwise ownership passes to start, whose own answer tells the
                // caller whether the import was accepted.
                return audioImports != nullptr && audioImports->start(std::move(import));
            },
    };
}

// Gives the insert opener two surfaces inside the main component, the chooser and the internal
// editor, plus the controller's plug-in editor windows. Both surfaces read ui unchecked, so they
// need a built UI. The log port is left empty.
DesktopInsertEditorOpening::Ports DesktopPlayerComponent::Impl::insertEditorPorts()
{
    return {
        .session = core->session,
        .projectGesture = projectUndoGesture,
        .openChooser =
            [this](const runtime::MixerInsertTarget& target, const juce::String& title, const std::string& effectId) {
                auto& chooser = ui->insertEffectChooser;
                // Bounds are taken afresh at each opening, so a window resized since the last one
                // is covered in full.
                chooser.setBounds(getLocalBounds());
                chooser.open(target, title, effectId);
            },
        .openInternalEditor =
            [this](const runtime::MixerInsertTarget& target, const juce::String& title, const std::string& effectId) {
                auto& editor = ui->insertEffectEditor;
                editor.setBounds(getLocalBounds());
                editor.open(target, title, effectId);
            },
        .editorWindows = [this] { return pluginEditorWindows(); },
        .togglePlayback = [this] { return handleTransportPlayOverride(); },
        .showPluginProblem =
            [this](const juce::String& heading, const juce::String& message) {
                // This overlay belongs to the controller itself, not to ui, so the port does not
                // depend on ui being there.
                pluginProblemOverlay.setBounds(getLocalBounds());
                pluginProblemOverlay.open(heading, message);
            },
        .log = {}
    };
}

// The ports let the refreshers work with or without a dialog: the ones that touch it test both ui
// and the modal first, and the dialog port returns null when either is missing. The getters ask
// again on each call, so a changed key is seen without rebuilding the ports.
DesktopSettingsRefreshers::Ports DesktopPlayerComponent::Impl::settingsRefresherPorts()
{
    return { .licenseKey = [this] { return aiStemsLicenseKey(); },
             .userSettings = [this] { return userSettings(); },
             .logsFolder = [this] { return diagnosticsService.logsDirectory(); },
             .supportFolder = [this] { return diagnosticsService.supportDirectory(); },
             .stopPhoneImportSession =
                 [this] {
                     // Closing the panel is how the phone import session is ended; with no dialog
                     // there is no panel to close.
                     if (ui != nullptr && ui->settingsModal != nullptr)
                         ui->settingsModal->importFromPhonePanel.close();
                 },
             .showDialog =
                 [this](bool visible) {
                     if (ui == nullptr || ui->settingsModal == nullptr)
                         return;
                     auto& dialog = *ui->settingsModal;
                     // Bounds are set before the dialog becomes visible, so it never appears at a
                     // stale size.
                     dialog.setBounds(getLocalBounds());
                     dialog.setVisible(visible);
                     if (visible)
                     {
                         // JUCE gives keyboard focus only to a component that is showing, which is
                         // why this follows setVisible. Hiding skips it, so a dialog being closed
                         // does not claim the focus.
                         dialog.toFront(true);
                         dialog.grabKeyboardFocus();
                     }
                     dialog.repaint();
                 },
             .dialog = [this]() -> SettingsModal* { return ui != nullptr ? ui->settingsModal.get() : nullptr; } };
}

// The base address is copied when the ports are built, so the delete call reads nothing of the
// controller and can run on another thread. A later change of the address is therefore not seen
// here, whereas the separation's apiBaseUrl port reads it on each call.
DesktopLalalSourceDeletes::Ports DesktopPlayerComponent::Impl::sourceDeletePorts()
{
    return { .deleteSource =
                 [base = services.stemServiceApiBaseUrl](const juce::String& key, const juce::String& sourceId) {
                     // A client of its own: the separation's client may be busy with the next run.
                     return audio::LalalAiStemSeparationService().deleteSource(base, key, sourceId);
                 },
             .postToMessageThread = {},
             .log = {} };
}

// Supplies the steps of a separation: render the pad to a file, send it through the service,
// replace the pad's sample, publish the pad, and report through overlay, status text and buttons.
DesktopPadStemSeparation::Ports DesktopPlayerComponent::Impl::padStemSeparationPorts()
{
    // Both service lambdas hold their own copy of this pointer, so separate and resetCancel act on
    // the same service, and neither has to read the controller while a run is in progress.
    auto service = core->stemSeparationService;
    return { .session = core->session,
             .projectGesture = projectUndoGesture,
             .workers = workers,
             .stemWorkerBusy = stemWorkerBusy,
             .separate =
                 [service](const audio::LalalAiStemSeparationService::Request& request,
                           const audio::LalalAiStemSeparationService::ProgressCallback& progress) {
                     return service->separate(request, progress);
                 },
             .resetCancel = [service] { service->resetCancel(); },
             .apiBaseUrl = [this] { return services.stemServiceApiBaseUrl; },
             .licenseKey = [this] { return aiStemsLicenseKey(); },
             .renderPad =
                 [this](const domain::PadTrackId& padTrackId) {
                     // The pad's sample edits go along with its id into the render.
                     return core->session.renderPadToTemporaryFileForSongTimeline(core->padSampleEdits, padTrackId);
                 },
             .replacePadSample =
                 [this](const domain::PadTrackId& padTrackId, const juce::File& file, const juce::String& name) {
                     // Takes the same undoable route as any other sample replacement, by way of
                     // padContentLoading, and passes its result back to the separation.
                     return replacePadSampleWithUndo(padTrackId, file, name);
                 },
             .publishPad = [this](const domain::PadTrackId& padTrackId) { publishSequencerPadById(padTrackId); },
             .beginOverlay =
                 [this](const domain::PadTrackId& padTrackId) {
                     // With no UI the token is empty, the same value finishOverlay accepts as "no
                     // overlay was started".
                     return ui != nullptr ? padsPageHost().beginPadStemSeparationOverlay(padTrackId)
                                          : std::optional<std::uint64_t>();
                 },
             .finishOverlay =
                 [this](const domain::PadTrackId& padTrackId, std::optional<std::uint64_t> token, bool failed,
                        const juce::String& text) {
                     if (ui == nullptr)
                         return;
                     // A token names the overlay that beginOverlay started, and finishing needs
                     // it. Without one the outcome is still shown, as a plain message. The host
                     // takes success, not failure, hence the inversion: failed = false arrives as
                     // true.
                     if (token.has_value())
                         padsPageHost().finishPadStemSeparationOverlay(padTrackId, *token, !failed, text);
                     else
                         padsPageHost().showPadStemSeparationOverlayMessage(padTrackId, !failed, text);
                 },
             .setStatus = [this](const juce::String& text, bool isError) { setAiStemsStatus(text, isError); },
             .setButtonsEnabled = [this](bool enabled) { settingsRefreshers.setAiStemsButtonsEnabled(enabled); },
             .deleteUploadedSource =
                 [this](const juce::String& key, const juce::String& sourceId) {
                     lalalSourceDeletes.deleteLalalSourceAfterSuccessfulImport(key, sourceId);
                 } };
}

// Finds the host that shows the PADS page now. The detached window is asked first, its top host
// before its bottom one, and the main window's host is the fallback whatever page it shows. The
// fallback reads ui unchecked, which is why the overlay ports test ui before calling. The result
// is looked up per call and should not be kept, since the detached window can go away.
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

// Callers here and the separation's replacePadSample port share this one entry, so both kinds of
// replacement get the same undo handling.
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

// Starts the run that works through the ports of padStemSeparationPorts; the outcome comes back
// through those ports, not through a return value.
void DesktopPlayerComponent::Impl::requestPadStemSeparation(const domain::PadTrackId& padTrackId,
                                                            ui::StemSeparationTarget target)
{
    padStemSeparation.requestPadStemSeparation(padTrackId, target);
}

// Takes no effect id, since a new insert has none yet; the editor and changer below name an
// existing insert by its id.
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
