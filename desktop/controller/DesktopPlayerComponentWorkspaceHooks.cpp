/*
 * Connects the lower workspaces and the insert effect editor to the controller.
 * configureWorkspaceHost prepares one host by giving it a bundle of callbacks, then the audition
 * engine, the choice providers and the browser's stored settings, while the insert effect editor
 * is wired on its own. Edits reach the undo history either as a gesture, opened by a begin
 * callback and closed by its counterpart, or as a finished action recorded as a step of its own.
 * Automation requests from both sides meet in focusTimelineAutomationLane, which switches the
 * timeline to automation mode when needed and passes the request on.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

// The bundle is built anew for each call, and its lambdas capture nothing but the controller
// pointer. Hosts therefore hold separate bundles that lead to the same gestures, importer and undo
// service.
DesktopWorkspaceHostCallbacks DesktopPlayerComponent::Impl::makeWorkspaceHostCallbacks()
{
    // Every hook holds the controller, which outlives each host it hands a bundle to.
    DesktopWorkspaceHostCallbacks hooks;
    hooks.onPadContextRequested = [this](const ui::PadContextRequest& request) { openPadContextModal(request); };
    hooks.onPadAuditionRequested = [this](const ui::PadAuditionRequest& request) { handlePadAuditionRequest(request); };
    hooks.onChopSliceAuditionRequested = [this](const ui::PadChopSliceTriggerRequest& request) {
        handleChopSliceAuditionRequest(request);
    };
    hooks.onBrowseForPadSample = [this](domain::PadTrackId padTrackId) { beginBrowseForPad(padTrackId); };
    hooks.onOpenPadInstrumentEditor = [this](domain::PadTrackId padTrackId) { openPadInstrumentEditor(padTrackId); };
    hooks.onPadStemSeparationRequested = [this](domain::PadTrackId padTrackId, ui::StemSeparationTarget target) {
        requestPadStemSeparation(padTrackId, target);
    };
    hooks.onReplacePadSample = [this](domain::PadTrackId padTrackId, const juce::File& file, juce::String name) {
        return replacePadSampleWithUndo(padTrackId, file, name);
    };
    hooks.onLoadPadInstrument = [this](domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state) {
        return assignInstrumentPluginToPadWithUndo(padTrackId, state);
    };
    hooks.onBeginPadUndoGesture = [this] { beginPadUndoGesture(); };
    // Pad edits during the gesture were recorded as they happened; closing only makes the next
    // recording start a step of its own.
    hooks.onEndPadUndoGesture = [this] { endPadUndoGesture(); };
    hooks.onAudioImportFailed = [this](juce::String message) { view().showImportError(message); };
    // Without an importer the answer is false and the import is not started; the test comes first
    // so that start is never called through a null pointer.
    hooks.onStartAudioImport = [this](runtime::BackgroundAudioImport import) {
        return audioImports != nullptr && audioImports->start(std::move(import));
    };
    hooks.onReplacePadSampleFromPreparedAudio = [this](domain::PadTrackId padTrackId,
                                                       const audio::PreparedAudioAsset& prepared, juce::String name) {
        return padContentLoading.replacePadSampleFromPreparedWithUndo(padTrackId, prepared, name);
    };
    // A gesture begun here has no name; the next hook is for callers that can supply one. Both are
    // closed by the same finish hook.
    hooks.onBeginSequencerUndoGesture = [this] { beginSequencerUndoGesture({}); };
    hooks.onBeginNamedSequencerUndoGesture = [this](juce::String name) { beginSequencerUndoGesture(name); };
    hooks.onFinishSequencerUndoGesture = [this] { finishSequencerUndoGesture(); };
    hooks.onOpenInsertChooser = [this](runtime::MixerInsertTarget target, juce::String title) {
        openInsertChooser(target, title);
    };
    hooks.onOpenInsertEditor = [this](runtime::MixerInsertTarget target, juce::String title, std::string effectId) {
        openInsertEditor(target, title, effectId);
    };
    hooks.onOpenInsertChanger = [this](runtime::MixerInsertTarget target, juce::String title, std::string effectId) {
        openInsertChanger(target, title, effectId);
    };
    hooks.onBeginProjectUndoGesture = [this](juce::String name) { beginProjectSnapshotUndoGesture(name); };
    // An empty name keeps the one given at the begin.
    hooks.onFinishProjectUndoGesture = [this] { finishProjectSnapshotUndoGesture({}); };
    hooks.onCancelProjectUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); };
    // The caller has already made the change when it hands over the action, so the action has to
    // describe the present state as its result. Its ownership passes to the undo service.
    hooks.onRecordUndoableAction = [this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
        core->undoService.recordAlreadyPerformed(std::move(action), name, DesktopUndoRedoService::asNewStep);
    };
    hooks.onFocusAutomationLane = [this](DesktopAutomationFocusRequest request) {
        focusTimelineAutomationLane(request);
    };
    hooks.onMidiLearnRequested = [this](domain::MidiMappedParameter parameter) {
        beginMidiMapLearn(std::move(parameter), learnFromWorkspace);
    };
    return hooks;
}

void DesktopPlayerComponent::Impl::wireInsertEffectEditor()
{
    // These callbacks use the same project gesture functions as the host bundle, so an edit here
    // and one in a workspace share the controller's gesture state.
    auto& editor = ui->insertEffectEditor;
    editor.onTogglePlayback = [this] { return handleTransportPlayOverride(); };
    editor.onBeginUndoGesture = [this](juce::String name) { beginProjectSnapshotUndoGesture(name); };
    // An empty name keeps the one given at the begin.
    editor.onFinishUndoGesture = [this] { finishProjectSnapshotUndoGesture({}); };
    editor.onCancelUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); };
    editor.onRecordUndoAction = [this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
        core->undoService.recordAlreadyPerformed(std::move(action), name, DesktopUndoRedoService::asNewStep);
    };
    // Keys go through the desktop's shortcut handling, and its answer is returned to the editor.
    editor.onShortcutKey = [this](const juce::KeyPress& key) { return handleDesktopShortcut(key); };
    editor.onFocusAutomation = [this](const DesktopAutomationFocusRequest& request) {
        focusTimelineAutomationLane(request);
    };
    editor.onMidiLearn = [this](const domain::MidiMappedParameter& parameter) {
        beginMidiMapLearn(parameter, learnFromWorkspace);
    };
}

void DesktopPlayerComponent::Impl::configureWorkspaceHost(DesktopLowerWorkspaceHost& host,
                                                          ui::DropdownMenuOverlay* menuOverlay)
{
    host.applyCallbacks(makeWorkspaceHostCallbacks());
    host.setAuditionEngine(core->engine.get());
    host.setOptionsMenuOverlay(menuOverlay);
    // This object ends with the call, while the host keeps the functions taken from it. Those
    // functions must therefore not refer back to it.
    const auto providers = makeChoiceProviders();
    host.setInstrumentPluginChoicesProvider(providers.instrumentPluginChoicesProvider());
    host.setMidiInstrumentChoiceProviders(providers.midiOutputChoicesProvider(),
                                          providers.audioInputChoicesProvider());
    host.setAudioAssetResolver(providers.audioAssetResolver());
    // A callback rather than a value, so the pads workspace gets the peaks of the moment it asks
    // and not those at setup.
    host.padsWorkspace().setLiveRecordingPeaksProvider([this] { return padLiveRecording.peaks(); });
    auto& browser = host.browserWorkspace();
    browser.setApplicationProperties(&applicationProperties);
    // Folder slots and tags belong to the user and not to a project, so each host restores them
    // from the user settings.
    browser.loadFolderSlotsFromConfig(userSettings());
    browser.loadRemovedDefaultTagsFromConfig(userSettings());
    browser.loadCustomTagsFromConfig(userSettings());
    browser.loadAudioTagAssignmentsFromConfig(userSettings());
    showInvertPadsIn(host);
}

void DesktopPlayerComponent::Impl::focusTimelineAutomationLane(const DesktopAutomationFocusRequest& request)
{
    // A request that names no lane leaves the mode, the counter and the remembered requests
    // untouched.
    if (!request.asksForLane())
        return;
    auto& view = ui->timelineWorkspace.viewState();
    // Only a real switch tells the track area and moves the counter. Two lane requests starting
    // with the mode off raise the counter by 1 but add two entries to the focused lanes.
    if (!view.automationMode)
    {
        // Set before automationModeChanged, so the track area finds the new mode if it reads the
        // view state there.
        view.automationMode = true;
        ui->timelineWorkspace.trackArea().automationModeChanged();
        ++ui->timelineAutomationModeChanges;
    }
    // Requests are appended without a check for duplicates, while the track area is asked to focus
    // the current one alone.
    ui->focusedTimelineAutomationLanes.push_back(request);
    ui->timelineWorkspace.trackArea().focusAutomationParameter(request);
    ui->timelineWorkspace.repaint();
}

} // namespace nolk::desktop
