/*
 * Assembles the desktop controller and connects its parts: each gets references to the session,
 * engine and undo service plus callbacks into its siblings, and many methods below are the short
 * forwards those callbacks land on. Events come in from the session, the device manager, the
 * theme, MIDI and a 30 Hz timer, and leave as undo baselines, routing and clip snapshots for the
 * engine, and repaints. Start-up and shutdown are cut into small steps run by
 * DesktopControllerStartup and DesktopControllerShutdown. Their order matters, because the parts
 * refer to what core owns and the devices call into the engine from threads of their own.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "desktop/controller/DesktopAudioDeviceBringUp.h"
#include "desktop/controller/DesktopAudioDeviceReport.h"
#include "desktop/controller/DesktopDiagnosticsState.h"
#include "desktop/controller/DesktopAudioImportSettings.h"
#include "desktop/controller/DesktopExternalPluginEffectIds.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/controller/DesktopMcpStartup.h"
#include "desktop/controller/DesktopMidiMappingPresets.h"
#include "desktop/settings/SettingsShortcutItems.h"
#include "desktop/controller/DesktopPerformanceStatus.h"
#include "desktop/controller/DesktopProjectLibraryList.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "project/ProjectLibraryPaths.h"
#include "runtime/TransportState.h"

namespace nolk::desktop
{

// Members are built in the order the class declares them, whatever the order written here, and
// core has to come before the parts that take references to its session or engine. The lambdas
// capture this and look up their targets when called, which lets an early part name a later one,
// such as instrumentTrackRecording, midiLearn or view(). In return, no such callback may run until
// the member it uses has been built.
DesktopPlayerComponent::Impl::Impl(juce::ApplicationProperties& properties,
                                   runtime::PerformanceStatusProvider& performanceStatus,
                                   DesktopDiagnosticsService& diagnostics, DesktopControllerServices servicesToUse)
    : applicationProperties(properties),
      performanceStatusProvider(performanceStatus),
      diagnosticsService(diagnostics),
      services(std::move(servicesToUse)),
      themeStore(themeSettings, *properties.getUserSettings()),
      core(std::make_unique<DesktopControllerCore>(properties, themeSettings, services)),
      padUndoRecorder(core->session, core->undoService),
      sequencerUndoRecorder({ .session = core->session,
                              .engine = *core->engine,
                              .sequencer = core->sessionSequencer,
                              .undoService = core->undoService,
                              .activeLowerPage = [this] { return activeLowerPage; } }),
      routingPublisher(*this),
      midiInstrumentOutput(services.openMidiOutput),
      padAudition({ .session = core->session,
                    .engine = *core->engine,
                    .sequencer = core->sessionSequencer,
                    .midiOutput = midiInstrumentOutput,
                    .sequencerUndo = sequencerUndoRecorder,
                    .undoService = core->undoService,
                    .activeLowerPage = [this] { return activeLowerPage; },
                    .assetRoot = [this] { return assetRoot(); } }),
      transportHandlers({ .session = core->session,
                          .engine = *core->engine,
                          .sequencer = core->sessionSequencer,
                          .metronomeSettings = metronomeSettings,
                          .ensureSequencerPadCacheFresh = [this] { ensureSequencerPadCacheFresh(); },
                          .publishRoutingForPlayStart =
                              [this](std::int64_t tick) {
                                  // With playable automation the routing is published as it stands
                                  // at the start tick; without it, whatever automation an earlier
                                  // run left is cleared and the plain routing goes out again.
                                  // Either way this happens before the sequencer starts.
                                  if (routingPublisher.projectHasPlayableAutomation())
                                      publishAutomationRoutingSnapshotForTick(tick, leavePluginsUnprepared);
                                  else
                                      clearAutomationSnapshotAndUi(republishAfterClearing);
                              },
                          .finishAllInstrumentTrackMidiRecordings =
                              [this] { instrumentTrackRecording.finishAllInstrumentTrackMidiRecordings(); },
                          .setPlayheadVisualReset = [this](bool reset) { view().setPlayheadVisualReset(reset); },
                          .silenceExternalInstruments = [this] { midiInstrumentOutput.silenceAllOutputs(); } }),
      projectUndoGesture({ .session = core->session,
                           .sequencer = core->sessionSequencer,
                           .undoService = core->undoService,
                           .refreshUndoBaselines =
                               [this](domain::SharedText sequencerStateJson) {
                                   // Both baselines are taken again around a project gesture, so
                                   // an edit already covered by the project step is not recorded a
                                   // second time as a pad or sequencer step. The sequencer state
                                   // text handed in is moved on to its recorder.
                                   refreshPadUndoSnapshots();
                                   sequencerUndoRecorder.refreshSequencerUndoSnapshots(std::move(sequencerStateJson));
                               },
                           .onCancelled = [this] { headerTempoEditor.forgetHeaderGestureStarts(); } }),
      undoStateReset({ .session = core->session,
                       .undoService = core->undoService,
                       .projectGesture = projectUndoGesture,
                       .padUndoRecorder = padUndoRecorder,
                       .sequencerUndoRecorder = sequencerUndoRecorder,
                       .resetRecordedAuditions = [this] { padAudition.resetRecordedAuditions(); },
                       .forgetMidiLearn = [this] { midiLearn.forgetForReplacedProject(); } }),
      heldTempoStretches({ .session = core->session,
                           .sequencer = core->sessionSequencer,
                           .showImportError = [this](const juce::String& message) { view().showImportError(message); },
                           .repaintTimeline = [this] { view().repaintTimeline(); },
                           .finishProjectSnapshotUndoGesture =
                               [this](const juce::String& name) { finishProjectSnapshotUndoGesture(name); } }),
      headerTempoEditor({ .session = core->session,
                          .sequencer = core->sessionSequencer,
                          .undoService = core->undoService,
                          .projectGesture = projectUndoGesture,
                          .heldTempoStretches = heldTempoStretches }),
      transportReaction(
          core->session,
          { .syncRecordingMetronomeState = [this] { syncRecordingMetronomeState(); },
            .syncTimelineInputRecordingState = [this] { timelineInputRecording.syncTimelineInputRecordingState(); },
            .finishAllInstrumentTrackMidiRecordings =
                [this] { instrumentTrackRecording.finishAllInstrumentTrackMidiRecordings(); },
            .publishDiagnosticsSessionState = [this] { publishDiagnosticsSessionState(); } }),
      periodicTasks({ .runAutomationPlaybackTick = [this] { runAutomationPlaybackTick(); },
                      .runActiveMidiInstrumentLiveBounce =
                          [this] {
                              // The bounce runs before the pad display: if it ends in this tick,
                              // the refresh already finds liveBounce.active empty and the pad
                              // stops showing as recording without waiting for the next tick.
                              liveBounce.runActiveMidiInstrumentLiveBounce();
                              padLiveRecording.refresh();
                          },
                      .updateActiveInstrumentTrackMidiRecordingClipLengths =
                          [this] { instrumentTrackRecording.updateActiveInstrumentTrackMidiRecordingClipLengths(); },
                      .midiMappingGestureLastValueMs = [this] { return midiLearn.midiMappingGestureLastValueMs(); },
                      .finishMidiMappingValueUndoGesture = [this] { midiLearn.finishMidiMappingValueUndoGesture(); },
                      .cleanupExternalAudioDragFiles =
                          [this](double nowMs, bool all) { cleanupExternalAudioDragFiles(nowMs, all); },
                      .runDesktopAudioWatchdog = [this] { runDesktopAudioWatchdog(); } },
                    services.millisecondClock),
      audioDeviceWatch(
          { .engineCallbackCount = [this] { return core->engine->getAudioEngineHealthSnapshot().callbackBlocks; },
            .deviceIsUsable = [this] { return isAudioDeviceUsable(core->deviceManager.getCurrentAudioDevice()); },
            .audioIsNeeded = [this] { return desktopAudioIsNeeded(); },
            .recoverFromStoredSettings =
                [this](const juce::String& reason) {
                    using Coordinator = audio::SafeAudioDeviceCoordinator;
                    return core->audioDeviceCoordinator.recoverFromStoredSettings(
                        reason, Coordinator::mayOpenFirstAvailableOutput);
                },
            .closeStalledDevice = [this] { core->deviceManager.closeAudioDevice(); },
            .coordinatorStatus = [this] { return core->audioDeviceCoordinator.status(); },
            .syncTimelineHardwareInputState = [this] { syncTimelineHardwareInputs(); },
            .followDeviceBlockSize = [this] { setRenderAheadBlockSize(); },
            .publishRoutingNow =
                [this] { publishMixerRoutingToAuditionEngineNow(releaseStaleInserts, preparePluginsFirst); },
            .syncRecordingMetronomeState = [this] { syncRecordingMetronomeState(); },
            .restorePlaybackTarget = [this] { restorePlaybackAfterAudioDeviceRecovery(); },
            .refreshSettingsAudioPage = [this] { refreshSettingsAudioPage(); },
            .logDeviceState = [this](const juce::String& reason) { logDesktopAudioDeviceState(reason); },
            .log = [](const juce::String& line) { juce::Logger::writeToLog(line); },
            .publishDiagnosticsSessionState = [this] { publishDiagnosticsSessionState(); },
            .millisecondClock = services.millisecondClock }),
      playbackRecovery(
          { .activePlaybackTarget = [this] { return core->session.getActivePlaybackTarget(); },
            .projectTransportRunning =
                [this] {
                    // Asks the session's transport, not the engine's. After a device restart the
                    // engine has forgotten what it played, while the session still says that the
                    // project is playing.
                    return runtime::TransportState::fromSnapshot(core->session.getTransportSnapshot()).isPlaying();
                },
            .setArrangementSongSource = [this] { core->engine->setSequencerPlaybackArrangementSong(); },
            .activateSequenceSource =
                [this] {
                    // Recovery and target changes must not edit the project, so no sequence is
                    // created when none exists and the project is not marked as changed. A false
                    // result makes the caller stop the sequencer.
                    return activateSequencePlayback(DesktopTransportHandlers::existingSequenceOnly,
                                                    DesktopTransportHandlers::leavingClean);
                },
            .playbackPatternId = [this] { return core->engine->getSequencerPlaybackPatternId(); },
            .setPatternSource =
                [this](std::uint64_t patternId) {
                    return core->session.setSequencerPlaybackPattern(core->sessionSequencer, patternId);
                },
            .clearPlaybackSource = [this] { core->engine->clearSequencerPlaybackSource(); },
            .stopSequencerTransport = [this] { core->engine->stopSequencerTransport(); },
            .sequencerTransportPlaying = [this] { return core->engine->isSequencerTransportPlaying(); },
            .sequencerCountInActive = [this] { return core->engine->isSequencerCountInActive(); },
            .sequencerPlayheadTick = [this] { return core->engine->getSequencerPlayheadTick(); },
            .projectHasPlayableAutomation = [this] { return routingPublisher.projectHasPlayableAutomation(); },
            .publishAutomationForTick =
                [this](std::int64_t tick) { publishAutomationRoutingSnapshotForTick(tick, leavePluginsUnprepared); },
            .clearAutomation = [this] { clearAutomationSnapshotAndUi(republishAfterClearing); },
            .playSequencerTransportFromTick =
                [this](std::int64_t tick) { core->engine->playSequencerTransportFromTick(tick); },
            .resetWatchdogBaseline = [this] { audioDeviceWatch.resetBaseline(); },
            .deviceStarts = [this] { return core->engine->deviceStartCount(); } }),
      systemAudioCapture(core->systemAudioCapture),
      inputRecorder(core->inputRecorder),
      timelineInputRecording(
          { .session = core->session,
            .sequencer = core->sessionSequencer,
            .recorder = inputRecorder,
            .armedAudioTrackIds = [this] { return view().armedAudioTrackIds(); },
            .audioTrackInputSourceId =
                [this](std::uint64_t trackId) { return view().audioTrackInputSourceId(trackId); },
            .syncTimelineHardwareInputState = [this] { return syncTimelineHardwareInputState(); },
            .requiredHardwareInputChannelCount = [this] { return requiredHardwareInputChannelCount(); },
            .deviceSampleRate =
                [this] {
                    // Without an open device the rate is given as 0.0, so the recorder can tell
                    // that there is no rate to record at.
                    auto* device = core->deviceManager.getCurrentAudioDevice();
                    return device != nullptr ? device->getCurrentSampleRate() : 0.0;
                },
            .showProblem =
                [this](const juce::String& heading, const juce::String& body) { view().showProblem(heading, body); },
            .showImportError = [this](const juce::String& message) { view().showImportError(message); },
            .publishDiagnosticsSessionState = [this] { publishDiagnosticsSessionState(); },
            .handOverToLiveBounce =
                [this](DesktopTimelineInputRecorder::Result& result) {
                    return liveBounce.finishMidiInstrumentLiveBounceRecording(result);
                },
            .beginUndoGesture = [this](const juce::String& name) { beginProjectSnapshotUndoGesture(name); },
            .finishUndoGesture = [this](const juce::String& name) { finishProjectSnapshotUndoGesture(name); },
            .cancelUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); },
            .now = [] { return juce::Time::getCurrentTime(); } }),
      liveBounce(
          { .session = core->session,
            .sequencer = core->sessionSequencer,
            .engine = *core->engine,
            .recorderIsActive = [this] { return inputRecorder.isRecording(); },
            .stopTransport = [this] { handleTransportStopOverride(); },
            .cancelBounce = [this](const juce::String& message) { cancelActiveMidiInstrumentLiveBounce(message); },
            .restoreTimelineArmState =
                [this](const ActiveMidiInstrumentLiveBounce& bounce) {
                    bounceCommands.restoreTimelineArmStateAfterLiveBounce(bounce);
                },
            .showImportError = [this](const juce::String& message) { showBounceProblem(message); },
            // The bounce's gesture is its own: nobody else's finish or cancel closes it.
            .finishUndoGesture =
                [this](const juce::String& name) { projectUndoGesture.finishOwnedProjectSnapshotUndoGesture(name); },
            .cancelUndoGesture = [this] { projectUndoGesture.cancelOwnedProjectSnapshotUndoGesture(); },
            .publishRoutingNow =
                [this] { publishMixerRoutingToAuditionEngineNow(releaseStaleInserts, preparePluginsFirst); } }),
      padLiveRecording({ .recordingPad = [this]() -> std::optional<DesktopPadLiveRecordingDisplay::RecordingPad> {
                             // A pad counts as recording just while a live bounce is active and
                             // the recorder runs. The first test also guards the dereferences of
                             // the optional below.
                             if (!liveBounce.active || !inputRecorder.isRecording())
                                 return std::nullopt;
                             return DesktopPadLiveRecordingDisplay::RecordingPad { liveBounce.active->sourcePadTrackId,
                                                                                   liveBounce.active->newTrackId };
                         },
                         .liveTakes = [this] { return &inputRecorder.liveTakes(); },
                         .selectedPad = [this] { return core->session.getSelection().padTrackId; },
                         .showActive =
                             [this](bool on) {
                                 // The pads page can exist three times: in the main window's lower
                                 // workspace and in both panes of the detached window. All of them
                                 // are told, so that none goes on showing an old state.
                                 ui->lowerWorkspaceHost.padsWorkspace().setLiveRecordingActive(on);
                                 if (detachedWorkspaceWindow != nullptr)
                                     for (auto* host : { &detachedWorkspaceWindow->content().topHost(),
                                                         &detachedWorkspaceWindow->content().bottomHost() })
                                         host->padsWorkspace().setLiveRecordingActive(on);
                             } }),
      ui(std::make_unique<DesktopControllerUi>(themeSettings, core->session, makeModeBarHooks())),
      pluginStateCapture(core->session,
                         [this](const std::string& key, const domain::ExternalPluginInsertState& stored) {
                             return core->pluginHost->captureStateForSave(key, stored);
                         }),
      projectLifecycle(std::make_unique<DesktopProjectLifecycle>(
          core->session, core->sessionSequencer, projectDecisionOverlay, projectNameOverlay,
          DesktopProjectLifecycle::Reactions {
              .capturePluginStates = [this] { pluginStateCapture.captureExternalPluginStates(); },
              .configureAssetStore = [this] { configureAssetStore(); },
              .resetUndoState =
                  [this] {
                      // The reset comes first and the baselines follow, so the first edit after a
                      // load or a new project is compared with the project as it now stands and
                      // not with the one before.
                      undoStateReset.resetAfterProjectOperation();
                      refreshPadUndoSnapshots();
                      refreshSequencerUndoSnapshots();
                  },
              .refreshAfterOperation =
                  [this] {
                      view().repaintTimeline();
                      ui->lowerWorkspaceHost.repaint();
                      // The operation may have written a package to the library folder, so the
                      // list is read again; the menu signal lets the menu ask for its recent
                      // projects again too.
                      refreshSettingsProjectList();
                      if (onMenuStateChanged)
                          onMenuStateChanged();
                  },
              .closeSettings = [this] { settingsRefreshers.close(); },
              .showProblem =
                  [this](const juce::String& heading, const juce::String& message) {
                      showProblemOverlay("NOLK STUDIO", heading, message);
                  },
              .quitApplication = services.quitApplication,
              .chooseProjectToLoad = services.chooseProjectToLoad })),
      workers(services.renderExportShutdownLimit),
      midiMappedParameters(core->session),
      midiLearn({ .session = core->session,
                  .parameters = midiMappedParameters,
                  .projectGesture = projectUndoGesture,
                  .isUndoOrRedoRunning = [this] { return core->undoService.undoManager.isPerformingUndoRedo(); },
                  .millisecondClock = services.millisecondClock,
                  .showMonitorText = [this](const juce::String& text) { view().setMidiMonitorText(text); },
                  .onLearnStarted =
                      [this] {
                          // Starting a learn opens the MIDI monitor even when the user had it
                          // hidden. The layout has to run again to make room for it, as in
                          // setMidiMonitorShown.
                          ui->midiFooterMonitor.setShown(true);
                          resized();
                      },
                  .refreshMidiMappingSettingsList = [this] { refreshMidiMappingSettingsList(); } }),
      instrumentTrackRecording({ .session = core->session,
                                 .engine = *core->engine,
                                 .sequencer = core->sessionSequencer,
                                 .projectGesture = projectUndoGesture,
                                 .enginePlayheadTick = [this] { return core->engine->getSequencerPlayheadTick(); },
                                 .repaintTimeline = [this] { view().repaintTimeline(); } }),
      midiNoteRouting(
          { .session = core->session,
            .view = view(),
            .recording = instrumentTrackRecording,
            .handlePadAuditionRequest =
                [this](const ui::PadAuditionRequest& request) { handlePadAuditionRequest(request); },
            .triggerInstrumentTrack =
                [this](std::uint64_t trackId, const std::string& slotKey,
                       const domain::ExternalPluginInsertState& plugin, int note, int velocity, int triggerId) {
                    return core->engine->triggerInstrumentTrack(trackId, slotKey, plugin, note, velocity, triggerId);
                } }),
      midiInputQueue(
          { .monitor = [this](const juce::MidiMessage& message) { midiLearn.showMidiMonitorMessage(message); },
            .control = [this](const MidiControlMessage& control) { midiLearn.handleMidiControlMessage(control); },
            .note =
                [this](int note, int velocity, bool noteOn, const juce::String& sourceId) {
                    // The queue delivers on the message thread, not on the MIDI thread, which is
                    // why the routing may use the session and the view here.
                    midiNoteRouting.handleMidiNoteMessage(note, velocity, noteOn, sourceId);
                } })
{
    // Values to start from: wireComponentsAndLoadSettings replaces them with the stored options
    // and hands those to the session.
    audioImportOptions.sampleRate = 44100.0;
    audioImportOptions.bitDepth = audio::AudioAssetImportOptions::integer24;
    // Runs last, when every member exists, because the start-up steps call methods that reach into
    // nearly all of them.
    DesktopControllerStartup::run(*this);
}

DesktopPlayerComponent::Impl::~Impl()
{
    // Runs in the destructor's body, while every member is still alive. Steps such as
    // releaseMembers can then drop the owned parts in an order chosen there, not in the reverse of
    // their declaration.
    DesktopControllerShutdown::run(*this);
}

ui::ThemeSettings& DesktopPlayerComponent::Impl::theme() noexcept
{
    return themeSettings;
}

DesktopProjectLifecycle& DesktopPlayerComponent::Impl::projectFlows() noexcept
{
    // Dereferences without a test, so it must not be called once releaseMembers has reset the
    // lifecycle.
    return *projectLifecycle;
}

DesktopTimelineEditMenu& DesktopPlayerComponent::Impl::timelineMenu() noexcept
{
    return timelineEditMenu;
}

const TimelineTrackArea& DesktopPlayerComponent::Impl::timelineTrackArea() const noexcept
{
    return ui->timelineWorkspace.trackArea();
}

DesktopWorkspaceModeBar& DesktopPlayerComponent::Impl::modeBar() noexcept
{
    return ui->modeBar;
}

const DesktopUndoRedoService& DesktopPlayerComponent::Impl::undoHistory() const noexcept
{
    return core->undoService;
}

const juce::PropertySet* DesktopPlayerComponent::Impl::userSettings() const
{
    // The settings belong to applicationProperties, which opens the file on first use; callers
    // must not delete or keep them beyond it.
    return applicationProperties.getUserSettings();
}

// Messages to the screen go through here rather than straight to ui, so that a view supplied with
// the services receives them. It receives them instead of ui, not as well. Without one, ui is
// dereferenced, so it has to exist by then. The cast gives both branches of the conditional the
// same type.
DesktopControllerView& DesktopPlayerComponent::Impl::view()
{
    return services.view != nullptr ? *services.view : static_cast<DesktopControllerView&>(*ui);
}

int DesktopPlayerComponent::Impl::requiredHardwareInputChannelCount() const
{
    // The same choice as in view(), written out again because view() is not const and this method
    // is.
    const DesktopControllerView& shown =
        services.view != nullptr ? *services.view : static_cast<const DesktopControllerView&>(*ui);
    HardwareInputNeeds needs;
    needs.armedTrackIds = shown.armedAudioTrackIds();
    // Armed ids come from the view, the tracks from the session, and the two can differ for a
    // moment when a model is replaced. With this check the count can test each armed id against
    // the project.
    needs.isProjectTrack = [this](std::uint64_t trackId) { return core->session.findAudioTrack(trackId) != nullptr; };
    needs.inputSourceId = [&shown](std::uint64_t trackId) { return shown.audioTrackInputSourceId(trackId); };
    // A take that is recording from the device is passed as a need of its own, beside the armed
    // tracks.
    needs.recordingDeviceTake = inputRecorder.recordsDeviceInput();
    return requiredHardwareInputChannels(needs);
}

// --- Construction ---------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::registerAsThemeAndSessionListener()
{
    // From here on, session and theme changes arrive at this object. leaveSessionAndTheme must
    // take both registrations back before releaseMembers destroys the session along with core.
    themeSettings.addListener(*this);
    core->session.addListener(*this);
}

void DesktopPlayerComponent::Impl::loadStoredTheme()
{
    themeStore.load();
}

void DesktopPlayerComponent::Impl::loadShortcutTexts()
{
    // Texts are stored under the numeric value of the action, not under its position in
    // settingsShortcutItems, because shortcutText looks them up by that value. The two orders need
    // not agree.
    for (const auto& item : settingsShortcutItems)
        shortcutTexts[static_cast<std::size_t>(item.action)] = loadSettingsShortcutText(userSettings(), item.action);
}

void DesktopPlayerComponent::Impl::configureAssetStore()
{
    // The assignment destroys the previous store, so a pointer obtained earlier from
    // currentAssetStore is no longer valid after this call.
    assetStore = std::make_unique<project::ProjectAssetStore>(core->session.getStagingRoot(),
                                                              core->session.getCurrentProjectLocation());
}

// A load or save as moves the project before the session's listeners hear of it, and the pages,
// which hear first, resolve the new project's audio at once: a store kept from before the move
// would call every asset missing.
const project::ProjectAssetStore* DesktopPlayerComponent::Impl::currentAssetStore()
{
    // Compares both roots with the session at each use. After a save as from folder A to folder B,
    // for example, the store still names A while the session names B, so a new store is built
    // before anything is resolved.
    if (assetStore == nullptr || assetStore->stagingRoot() != core->session.getStagingRoot()
        || assetStore->packageRoot() != core->session.getCurrentProjectLocation())
        configureAssetStore();
    return assetStore.get();
}

// The engine plays song clips only from a published snapshot, so every change of the project or
// its arrangement hands it a new one; without a store nothing can be resolved and none plays.
void DesktopPlayerComponent::Impl::publishTimelineAudioClipsToAuditionEngine()
{
    const auto* store = currentAssetStore();
    if (store == nullptr)
    {
        core->engine->clearTimelineAudioClipSnapshot();
        return;
    }
    // The resolver captures the bare store pointer, which is good until configureAssetStore
    // replaces the store, so it must not be kept and called after that.
    core->engine->publishTimelineAudioClipSnapshot(
        [store](const domain::AudioAssetReference& reference) { return store->resolveAsset(reference); });
}

void DesktopPlayerComponent::Impl::installUndoHistoryListener()
{
    // Runs on each change of the undo history. The names are passed newest first, so row 0 in the
    // list is the step the next undo reverts, which is also how the row numbers given back by the
    // history dialog are read.
    core->undoService.historyChangedCallback = [this] {
        view().refreshUndoHistory(core->undoService.undoNamesNewestFirst());
        // The hook is still empty during start-up, since the facade sets it after this object's
        // constructor has returned.
        if (onMenuStateChanged)
            onMenuStateChanged();
    };
}

void DesktopPlayerComponent::Impl::wireEngineAndPluginHost()
{
    // The windows, shortcuts and drag callbacks belong to this one kind of host. With another kind
    // the cast gives null, all of that is passed over and hostedPluginEditorWindows stays null,
    // which refreshAfterUndoRedo and pluginEditorWindows allow for. The engine gets the host as
    // its insert processor in both cases.
    if (auto* host = dynamic_cast<DesktopExternalPluginHost*>(core->pluginHost.get()))
    {
        // Plug-in windows hand over every key they do not use.
        host->setShortcutPressedCallback([this](const juce::KeyPress& key) { return handleDesktopShortcut(key); });
        host->setUndoableActionRecordedCallback(
            [this](std::unique_ptr<juce::UndoableAction> action, const juce::String& name) {
                // The plug-in's change has already happened when it is reported, so it is recorded
                // and not performed again, and it becomes a step of its own instead of joining the
                // one before.
                core->undoService.recordAlreadyPerformed(std::move(action), name, DesktopUndoRedoService::asNewStep);
            });
        host->setInsertLockSkippedCallback([this] { core->engine->recordExternalPluginInsertLockSkip(); });
        hostedPluginEditorWindows = std::make_unique<DesktopHostedPluginEditorWindows>(*host);
        host->setAudioDragCallbacks(
            [this](const juce::var& description) { return canRenderExternalAudioDragDescription(description); },
            [this](const juce::var& description, juce::Component& source) {
                return startNativeAudioFileDragForDescription(description, source);
            });
        // Reports arrive posted to the message thread and may find the window gone.
        host->setPluginProblemCallback([self = juce::Component::SafePointer<Impl>(this)](
                                           const std::string& effectId, const ExternalPluginLoadResult& result) {
            // The SafePointer turns null when this component is deleted, so a report that was
            // posted earlier and arrives late is dropped.
            if (self != nullptr)
                self->handleExternalPluginRuntimeProblem(effectId, result);
        });
    }
    core->engine->setExternalPluginInsertProcessor(core->pluginHost.get());
    // Rendering thread: only tries the output lock and never opens a device.
    core->engine->setMidiInstrumentOutputCallback(
        [output = &midiInstrumentOutput](const domain::MidiInstrumentSource& source, const domain::PadTrackId&, int,
                                         int note, int velocity, bool noteOn) {
            // Works through a captured pointer to midiInstrumentOutput, so the callback has to be
            // taken from the engine before that member goes; detachFromDevices does this.
            output->sendMidiInstrumentSequencerOutput(source, note, velocity, noteOn);
        });
}

void DesktopPlayerComponent::Impl::publishFirstRouting()
{
    // Makes the same two publications that projectModelChanged makes for a replaced project, so
    // the engine has the mixer and the song's clips before any change is reported.
    routingPublisher.publish(releaseStaleInserts, preparePluginsFirst);
    publishTimelineAudioClipsToAuditionEngine();
}

void DesktopPlayerComponent::Impl::addChildComponents()
{
    // The header and the settings dialog have to exist before addTo, which puts the parts of ui
    // into this component.
    ui->header = makeHeader();
    ui->settingsModal = makeSettingsModal();
    ui->addTo(*this);
    ui->importFromPhonePanel.onProjectReceived = [this](juce::File package) {
        handleStandalonePhoneProjectImported(package);
    };
    // The problem card belongs to this object and not to ui, so ui reaches it through this
    // callback.
    ui->openProblemCard = [this](const juce::String& caption, const juce::String& heading, const juce::String& text) {
        showProblemOverlay(caption, heading, text);
    };
    // Above everything else, hidden until a flow opens them.
    for (auto* overlay : std::initializer_list<juce::Component*> { &projectDecisionOverlay, &projectNameOverlay,
                                                                   &pluginProblemOverlay })
        addChildComponent(overlay);
}

void DesktopPlayerComponent::Impl::wireComponentsAndLoadSettings()
{
    // All wiring comes before the settings are applied, so that what the loads trigger finds its
    // callbacks in place. wireChrome also sets chromeWired; until then selectWorkspacePage returns
    // at once and a page choice is lost.
    wireChrome();
    wireTimelineWorkspace();
    wireTimelineCommands();
    wireMidiClipEditor();
    wireInsertEffectEditor();
    wirePluginChoosers();
    wireRenderAndExportCommands();
    wireAudioImports();
    wireStemSeparationCommands();
    showStoredVstSettings();
    // The workspace host is configured before applyWorkspaceWindowState below gives it its stored
    // page.
    configureWorkspaceHost(ui->lowerWorkspaceHost, &ui->menuOverlay);
    refreshMidiMappingPresetList({});
    refreshMidiMappingSettingsList();
    workspaceWindowState = loadWorkspaceWindowState(userSettings(), workspaceWindowState);
    // Sets the page, the mode bar, the detached window and the layout from the stored state in one
    // go, without writing it back to the settings.
    applyWorkspaceWindowState(workspaceWindowState);
    metronomeSettings = loadMetronomeSettings(userSettings(), metronomeSettings);
    applyMetronomeSettings(metronomeSettings);
    audioImportOptions = loadAudioImportOptions(userSettings());
    // The options are kept in two places, here and in the session; whoever changes one copy has to
    // update the other, or an import runs with the old format.
    core->session.setAudioAssetImportOptions(audioImportOptions);
    timelineWaveformLod = loadTimelineWaveformLodSettings(userSettings());
    // The three switches are handed over by position: while moving, while editing an audio clip,
    // and while playing. Swapping two of them would still compile.
    ui->timelineWorkspace.trackArea().setWaveformLevelOfDetail(timelineWaveformLod.onMovement,
                                                               timelineWaveformLod.onAudioClipEdit,
                                                               timelineWaveformLod.onPlay);
    invertPads = loadInvertPads(userSettings());
    showStoredUiToggles();
    refreshInvertPadsSettings();
}

void DesktopPlayerComponent::Impl::setInitialSize()
{
    // An opaque component promises to paint every pixel itself, and JUCE then skips what lies
    // behind it. The fillAll in paint keeps that promise.
    setOpaque(true);
    setWantsKeyboardFocus(true);
    // The facade takes this size over from the controller once construction is done, so it is also
    // where the main window's content starts.
    setSize(1280, 720);
}

void DesktopPlayerComponent::Impl::installRecoveryHookAndStatusProvider()
{
    // The recovery steps are put together anew on each activation, so they work with the state of
    // that moment.
    core->audioDeviceCoordinator.onAudioDeviceActive = [this] { audioDeviceRecoverySteps().run(); };
    // The provider outlives this object and the lambda holds this, so
    // clearPerformanceStatusProvider must remove it during shutdown.
    performanceStatusProvider.setCurrentStatusProvider([this] { return currentPerformanceStatus(); });
}

void DesktopPlayerComponent::Impl::refreshTitleAndUndoBaselines()
{
    updateHeaderProjectTitle();
    // Baselines are taken from the project as start-up leaves it; without them the first edit
    // would have nothing right to be compared with.
    refreshPadUndoSnapshots();
    refreshSequencerUndoSnapshots();
}

void DesktopPlayerComponent::Impl::openAudioDevice()
{
    openDesktopAudioDevice(core->audioDeviceCoordinator);
}

void DesktopPlayerComponent::Impl::syncTimelineHardwareInputs()
{
    // For callers that have no use for the error text. The device's page in the settings is still
    // refreshed by the call.
    syncTimelineHardwareInputState();
}

// Opens as many device inputs as the armed tracks and a running take need, and returns the error
// text. An empty text has two meanings: the device was not checked at all, or it was and no error
// came back. A caller cannot tell these apart.
juce::String DesktopPlayerComponent::Impl::syncTimelineHardwareInputState()
{
    const auto result = desktop::syncTimelineHardwareInputs(core->audioDeviceCoordinator, core->deviceManager,
                                                            requiredHardwareInputChannelCount());
    if (!result.checked)
        return {};
    // The device changed (or failed to): the AUDIO page says what it now has.
    refreshSettingsAudioPage();
    // A failed change is left to the caller through the returned text; the diagnostics state is
    // published again just when no error came back.
    if (result.error.isEmpty())
        publishDiagnosticsSessionState();
    return result.error;
}

void DesktopPlayerComponent::Impl::setRenderAheadBlockSize()
{
    const auto& settings = core->audioDeviceCoordinator.settings();
    // The block size follows from both the processing block and the device buffer, so it has to be
    // worked out again whenever either changes. The device watch does that through its
    // followDeviceBlockSize callback.
    core->engine->setRenderAheadProcessBlockSize(
        effectiveRenderAheadBlockSize(settings.currentProcessBlockSize(), settings.currentBufferSize()));
}

void DesktopPlayerComponent::Impl::attachToDevices()
{
    // An empty device identifier subscribes to every enabled MIDI input, including ones enabled
    // later. From here handleIncomingMidiMessage can be called on a MIDI thread.
    core->deviceManager.addMidiInputDeviceCallback({}, this);
    // From here the device calls the engine on the audio thread, so what the engine needs to
    // render should be in place before this step.
    core->deviceManager.addAudioCallback(core->engine.get());
    core->deviceManager.addChangeListener(this);
    // The device was opened before anyone listened: the first reaction (and its log line)
    // follows once start-up is over.
    core->deviceManager.sendChangeMessage();
}

void DesktopPlayerComponent::Impl::startPeriodicTimer()
{
    // Thirty calls a second is one about every 33 ms, on the message thread. Work added to
    // timerCallback delays painting and input by as long as it takes.
    startTimerHz(30);
}

void DesktopPlayerComponent::Impl::startMcpService()
{
    // The service's callbacks refer to the hook target, so the target is made first and must
    // outlive the service; deleteMcpService takes them down the other way round.
    mcpHookTarget = makeMcpHookTarget();
    mcpService = std::make_unique<DesktopMcpService>(core->session, *core->engine,
                                                     makeDesktopMcpServiceCallbacks(*mcpHookTarget));
    // Start and port go in as callables, so that the port can be asked for after the start, when
    // it is known. With the server disabled in the settings the service object exists all the
    // same.
    startMcpServerIfEnabled(
        mcpServerEnabled(userSettings()), [this] { return mcpService->start(); }, [this] { return mcpService->port(); });
}

void DesktopPlayerComponent::Impl::publishDiagnosticsAndOfferCrashRecovery()
{
    // The new session's state is published before the recovery offer about the previous one is
    // shown.
    publishDiagnosticsSessionState();
    showCrashRecoveryOverlayIfNeeded();
}

// --- Destruction ----------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::deleteMcpService()
{
    // Moving the pointer out first leaves mcpService null while the service is being destroyed, so
    // anything that looks at the member in the meantime finds no half-destroyed service. The hook
    // target goes last because the service's callbacks use it.
    auto service = std::move(mcpService);
    service.reset();
    mcpHookTarget.reset();
}

void DesktopPlayerComponent::Impl::cancelStemSeparation()
{
    core->stemSeparationService->cancel();
}

void DesktopPlayerComponent::Impl::stopWorkerThreads()
{
    // A running render stops at its next block and deletes the file it was writing.
    if (settingsRender != nullptr)
        settingsRender->cancelSettingsRender();
    // The cancel above comes first, so that a render is already on its way to ending when the
    // workers are stopped.
    workers.stopAll();
}

void DesktopPlayerComponent::Impl::stopPeriodicTimer()
{
    stopTimer();
}

void DesktopPlayerComponent::Impl::deleteDragFiles()
{
    // The second argument takes all drag files, including those that the periodic clean-up would
    // still keep, so the time passed has no bearing.
    cleanupExternalAudioDragFiles(0.0, true);
}

void DesktopPlayerComponent::Impl::dropQueuedRoutingPublication()
{
    // A publication still waiting in the message queue would read the session and write to the
    // engine, so it is dropped before either of them is released.
    routingPublisher.dropQueued();
}

void DesktopPlayerComponent::Impl::clearPerformanceStatusProvider()
{
    performanceStatusProvider.setCurrentStatusProvider({});
}

void DesktopPlayerComponent::Impl::detachFromDevices()
{
    // Takes back what attachToDevices set up. The change listener goes first, so that nothing here
    // reacts to the device any more, followed by the MIDI and audio callbacks.
    core->deviceManager.removeChangeListener(this);
    core->deviceManager.removeMidiInputDeviceCallback({}, this);
    core->deviceManager.removeAudioCallback(core->engine.get());
    // Cleared after the audio callback is gone, because the engine calls it while rendering. It
    // points at midiInstrumentOutput, which must not be reached once this object is destroyed.
    core->engine->setMidiInstrumentOutputCallback({});
}

void DesktopPlayerComponent::Impl::leaveSessionAndTheme()
{
    // Has to happen while core still exists: the session belongs to it.
    core->session.removeListener(*this);
    themeSettings.removeListener(*this);
}

void DesktopPlayerComponent::Impl::saveSettings()
{
    // Writes the settings file just when a value has changed since it was last saved.
    applicationProperties.saveIfNeeded();
}

void DesktopPlayerComponent::Impl::releaseMembers()
{
    // Its workspaces listen to the session and the theme.
    detachedWorkspaceWindow.reset();
    // The lifecycle and ui were both built on the session, so they go before core, which owns it.
    // After this, ui is null, and methods that can still be called, such as resized(), have to
    // test for it.
    projectLifecycle.reset();
    ui.reset();
    core.reset();
}

// --- Settings read at start -----------------------------------------------------------------

void DesktopPlayerComponent::Impl::applyWorkspaceWindowState(const DesktopWorkspaceWindowState& state)
{
    // Start-up passes the member itself as the argument. The copy is then a self-assignment, and
    // the later reads of state see the member as already clamped.
    workspaceWindowState = state;
    workspaceWindowState.splitRatio = clampedWorkspaceSplitRatio(state.splitRatio);
    // The main window has no lower area either when the workspace is detached or when it is
    // collapsed. The two stay separate in the stored state: with detached true and collapsed false
    // the layout flag is true now, and attaching again brings the area back.
    lowerWorkspaceCollapsed = state.detached || state.collapsed;
    activeLowerPage = state.embeddedPage;
    ui->lowerWorkspaceHost.setPage(activeLowerPage);
    // The mode bar and the layout read the fields set above, so these three calls have to come
    // after the assignments.
    syncModeBarWithWindowState();
    syncDetachedWorkspaceWindow();
    resized();
}

void DesktopPlayerComponent::Impl::applyMetronomeSettings(const DesktopMetronomeSettings& settings)
{
    // Stored or edited values are clamped once here, and everything below uses the clamped copy
    // and not the argument.
    metronomeSettings = settings.clamped();
    auto& engine = *core->engine;
    // A count-in of 8 gives 8 beats and any other value except 0 gives 4. A value of 0 leaves the
    // engine's beat count as it was, and the enabled flag set further down switches the count-in
    // off.
    if (metronomeSettings.countIn != 0)
        engine.setSequencerCountInBeats(metronomeSettings.countIn == 8 ? 8 : 4);
    engine.setSequencerMetronomeSettings(metronomeSettings.engineSettings());
    engine.setSequencerCountInMetronomeEnabled(metronomeSettings.countIn != 0);
    // Whether the metronome clicks depends on its type and on what the transport does at this
    // moment, so the answer goes stale with the next transport change. syncRecordingMetronomeState
    // is called from the transport reaction for that reason.
    engine.setSequencerRecordingMetronomeEnabled(
        metronomeClicksInTransportState(metronomeSettings.type, core->session.getTransportSnapshot()));
}

void DesktopPlayerComponent::Impl::refreshMidiMappingPresetList(const juce::String& presetToSelect)
{
    // Reads the preset names from the folder again. An empty argument keeps the currently selected
    // preset; a name shows that one without changing selectedMidiMappingPreset. Both results are
    // stored even when there is no settings dialog to show them.
    midiMappingPresetNames = listMidiMappingPresetNames(midiMappingPresetDirectory());
    shownMidiMappingPreset = presetToSelect.isNotEmpty() ? presetToSelect : selectedMidiMappingPreset;
    if (ui != nullptr && ui->settingsModal != nullptr)
        ui->settingsModal->setMidiMappingPresetNames(midiMappingPresetNames, shownMidiMappingPreset);
}

void DesktopPlayerComponent::Impl::showCrashRecoveryOverlayIfNeeded()
{
    if (!diagnosticsService.previousSessionDidNotExitCleanly())
        return;
    auto sessionId = diagnosticsService.previousSessionId();
    // The id can be missing although the marker says the last session ended badly; the card is
    // shown all the same, with this word in its place.
    if (sessionId.isEmpty())
        sessionId = "unknown";
    view().showCrashRecovery(sessionId, diagnosticsService.previousUncleanSessionMarkerFile(), crashRecoveryActions());
}

// --- Menu, undo and status ------------------------------------------------------------------

bool DesktopPlayerComponent::Impl::undoFromUi()
{
    // False means there was no step to undo, and then nothing is refreshed.
    if (!core->undoService.undo())
        return false;
    refreshAfterUndoRedo();
    return true;
}

bool DesktopPlayerComponent::Impl::redoFromUi()
{
    if (!core->undoService.redo())
        return false;
    refreshAfterUndoRedo();
    return true;
}

void DesktopPlayerComponent::Impl::refreshAfterUndoRedo()
{
    // The baselines are taken first, so that the undone or redone state is what the next edit is
    // compared with. Otherwise the effect of the undo itself would turn up as part of the next pad
    // or sequencer step.
    refreshPadUndoSnapshots();
    refreshSequencerUndoSnapshots();
    view().refreshAfterUndoRedo();
    // An undone or redone bypass shows on the open plug-in windows too.
    if (hostedPluginEditorWindows != nullptr)
        hostedPluginEditorWindows->showBypassStates(core->session.getProject());
}

// Windows supplied with the services win over the hosted ones. The result can be null, when
// neither exists, so callers have to test it.
DesktopPluginEditorWindows* DesktopPlayerComponent::Impl::pluginEditorWindows()
{
    if (services.pluginEditorWindows != nullptr)
        return services.pluginEditorWindows;
    return hostedPluginEditorWindows.get();
}

// --- Project lifecycle ----------------------------------------------------------------------

void DesktopPlayerComponent::Impl::finishProjectResult(const project::ProjectOperationResult& result)
{
    projectLifecycle->finishProjectResult(result);
}

void DesktopPlayerComponent::Impl::showProblemOverlay(juce::String caption, juce::String heading,
                                                      juce::String message)
{
    // The card is fitted to the window each time it opens, as the size may have changed since the
    // last time.
    pluginProblemOverlay.setBounds(getLocalBounds());
    pluginProblemOverlay.open(std::move(caption), std::move(heading), std::move(message));
}

std::vector<SettingsProjectListItem> DesktopPlayerComponent::Impl::projectLibraryItems() const
{
    // The namespace is written out because the plain name would find this class's own member
    // first, which takes no folder. The other forwards that share a name with a free function do
    // the same.
    return desktop::projectLibraryItems(project::ProjectLibraryPaths::projectLibraryDirectory());
}

std::vector<DesktopPlayerComponent::RecentProjectMenuItem> DesktopPlayerComponent::Impl::recentProjectMenuItems() const
{
    // The library folder is read at each call and nothing is cached, so the menu shows packages
    // added or removed in the meantime.
    return desktop::recentProjectMenuItems(project::ProjectLibraryPaths::projectLibraryDirectory());
}

void DesktopPlayerComponent::Impl::refreshSettingsProjectList()
{
    // The items are kept here even without a settings dialog. With one, they have to be assigned
    // before the rows are rebuilt from them.
    settingsProjectItems = projectLibraryItems();
    if (ui == nullptr || ui->settingsModal == nullptr)
        return;
    ui->settingsModal->projectItems = settingsProjectItems;
    ui->settingsModal->rebuildProjectRows();
}

bool DesktopPlayerComponent::Impl::deleteRecentProject(const juce::File& package)
{
    // The result is kept while the list is read again, because the list is refreshed after a
    // failure too: the folder may no longer match what is on the screen.
    const bool deleted = deleteLibraryPackage(project::ProjectLibraryPaths::projectLibraryDirectory(), package);
    refreshSettingsProjectList();
    return deleted;
}

void DesktopPlayerComponent::Impl::beginDeleteRecentProject(const juce::File& package)
{
    // An empty File means that no project was chosen. That is ignored without a message, while a
    // delete that fails is reported.
    if (package == juce::File())
        return;
    if (!deleteRecentProject(package))
        showProblemOverlay("NOLK STUDIO", "Delete failed", "Could not delete the selected project.");
}

void DesktopPlayerComponent::Impl::handlePhoneProjectImported(const juce::File& package)
{
    // The list is refreshed before the load begins, so the received project appears there even if
    // the load is then declined or fails.
    refreshSettingsProjectList();
    projectLifecycle->beginLoadProjectFromLocation(package, {});
}

bool DesktopPlayerComponent::Impl::canPerformProjectMenuAction() const
{
    // projectOperationChanged applies the same two conditions to the buttons of the settings
    // dialog; a new condition belongs in both places.
    return !core->session.isProjectOperationInProgress() && !renderExportRunning;
}

juce::String DesktopPlayerComponent::Impl::shortcutText(SettingsShortcutAction action) const
{
    // Valid indices run from 0 to settingsShortcutActionCount - 1. Anything else, such as an enum
    // value made by a cast, gives an empty text rather than a read outside the array.
    const auto index = static_cast<int>(action);
    if (index < 0 || index >= settingsShortcutActionCount)
        return {};
    return shortcutTexts[static_cast<std::size_t>(index)];
}

runtime::PerformanceStatusSnapshot DesktopPlayerComponent::Impl::currentPerformanceStatus() const
{
    // Three sources are combined at the moment of the call: the coordinator's status, the open
    // device, which may be null, and the engine's health counters.
    return buildPerformanceStatus(core->audioDeviceCoordinator.status(), core->deviceManager.getCurrentAudioDevice(),
                                  core->engine->getAudioEngineHealthSnapshot());
}

// --- Pad and sequencer undo steps ------------------------------------------------------------

void DesktopPlayerComponent::Impl::refreshPadUndoSnapshots()
{
    padUndoRecorder.refreshPadUndoSnapshots();
}

void DesktopPlayerComponent::Impl::capturePadUndoSnapshotChange(const domain::PadTrackId& padTrackId)
{
    // An open project gesture makes the whole edit one step and takes the pad baselines again
    // when it closes; a pad step of its own would split it (and outlive a rolled-back edit).
    if (projectUndoGesture.isProjectGestureOpen())
        return;
    padUndoRecorder.capturePadUndoSnapshotChange(padTrackId);
}

void DesktopPlayerComponent::Impl::beginPadUndoGesture()
{
    padUndoRecorder.beginPadUndoGesture();
}

void DesktopPlayerComponent::Impl::endPadUndoGesture()
{
    padUndoRecorder.endPadUndoGesture();
}

juce::String DesktopPlayerComponent::Impl::padUndoTargetLabel(const domain::PadTrackId& padTrackId) const
{
    return desktop::padUndoTargetLabel(core->session, padTrackId);
}

juce::String DesktopPlayerComponent::Impl::externalPluginDisplayName(const domain::ExternalPluginInsertState& state)
{
    return desktop::externalPluginDisplayName(state);
}

void DesktopPlayerComponent::Impl::refreshSequencerUndoSnapshots()
{
    sequencerUndoRecorder.refreshSequencerUndoSnapshots();
}

void DesktopPlayerComponent::Impl::beginSequencerUndoGesture(const juce::String& name)
{
    sequencerUndoRecorder.beginSequencerUndoGesture(name);
}

void DesktopPlayerComponent::Impl::finishSequencerUndoGesture()
{
    sequencerUndoRecorder.finishSequencerUndoGesture();
}

void DesktopPlayerComponent::Impl::captureSequencerUndoSnapshotChange()
{
    sequencerUndoRecorder.captureSequencerUndoSnapshotChange();
}

// --- Project steps and the header's tempo and signature ----------------------------------------

void DesktopPlayerComponent::Impl::beginProjectSnapshotUndoGesture(const juce::String& name)
{
    // This and the next three methods work on one shared gesture, so a gesture begun by one part
    // of the controller can be finished or cancelled by another. The live bounce uses the owned
    // variants instead, to keep its gesture to itself.
    projectUndoGesture.beginProjectSnapshotUndoGesture(name);
}

void DesktopPlayerComponent::Impl::finishProjectSnapshotUndoGesture(const juce::String& name)
{
    projectUndoGesture.finishProjectSnapshotUndoGesture(name);
}

void DesktopPlayerComponent::Impl::cancelProjectSnapshotUndoGesture()
{
    projectUndoGesture.cancelProjectSnapshotUndoGesture();
}

void DesktopPlayerComponent::Impl::cancelProjectSnapshotUndoGestureAndRestoreStart()
{
    projectUndoGesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
}

void DesktopPlayerComponent::Impl::beginHeaderTempoUndoGesture()
{
    headerTempoEditor.beginHeaderTempoUndoGesture();
}

void DesktopPlayerComponent::Impl::finishHeaderTempoUndoGesture()
{
    headerTempoEditor.finishHeaderTempoUndoGesture();
}

void DesktopPlayerComponent::Impl::beginHeaderSignatureUndoGesture()
{
    headerTempoEditor.beginHeaderSignatureUndoGesture();
}

void DesktopPlayerComponent::Impl::finishHeaderSignatureUndoGesture()
{
    headerTempoEditor.finishHeaderSignatureUndoGesture();
}

// --- Pad hits and sequencer slots -----------------------------------------------------------

std::optional<juce::File> DesktopPlayerComponent::Impl::assetRoot() const
{
    auto root = core->session.currentAssetRoot();
    // The session answers with an empty File when there is no root. Turning that into nullopt
    // gives callers one test to make and keeps them from resolving asset paths against an empty
    // path.
    if (root == juce::File())
        return std::nullopt;
    return root;
}

void DesktopPlayerComponent::Impl::handlePadAuditionRequest(const ui::PadAuditionRequest& request)
{
    padAudition.handlePadAuditionRequest(request);
}

void DesktopPlayerComponent::Impl::handleChopSliceAuditionRequest(const ui::PadChopSliceTriggerRequest& request)
{
    padAudition.handleChopSliceAuditionRequest(request);
}

std::optional<audio::PadAuditionRequest> DesktopPlayerComponent::Impl::createPadAuditionRequest(
    const domain::PadTrackId& padTrackId, int velocity, int semitoneOffset, int triggerId)
{
    return padAudition.createPadAuditionRequest(padTrackId, velocity, semitoneOffset, triggerId);
}

void DesktopPlayerComponent::Impl::publishSequencerPad(int globalPadIndex, const domain::PadTrackId& padTrackId)
{
    padAudition.publishSequencerPad(globalPadIndex, padTrackId);
}

void DesktopPlayerComponent::Impl::publishProjectPadsToSequencer()
{
    padAudition.publishProjectPadsToSequencer();
}

void DesktopPlayerComponent::Impl::ensureSequencerPadCacheFresh()
{
    padAudition.ensureSequencerPadCacheFresh();
}

bool DesktopPlayerComponent::Impl::ensureMidiInstrumentOutputOpen(const domain::MidiInstrumentSource& source)
{
    return midiInstrumentOutput.ensureMidiInstrumentOutputOpen(source);
}

// --- Transport ------------------------------------------------------------------------------

bool DesktopPlayerComponent::Impl::handleTransportPlayOverride()
{
    return transportHandlers.handleTransportPlayOverride();
}

bool DesktopPlayerComponent::Impl::handleTransportStopOverride()
{
    // Serves the footer's stop button and also a live bounce that ends the transport, so both go
    // through the same stopping steps.
    return transportHandlers.handleTransportStopOverride();
}

bool DesktopPlayerComponent::Impl::handleTransportRecordOverride()
{
    return transportHandlers.handleTransportRecordOverride();
}

bool DesktopPlayerComponent::Impl::activateSequencePlayback(bool createIfMissing, bool markDirty)
{
    return transportHandlers.activateSequencePlayback(createIfMissing, markDirty);
}

void DesktopPlayerComponent::Impl::syncRecordingMetronomeState()
{
    transportHandlers.syncRecordingMetronomeState();
}

// --- Routing publication --------------------------------------------------------------------

void DesktopPlayerComponent::Impl::publishMixerRoutingToAuditionEngine(bool releaseStalePluginInserts,
                                                                       bool preparePlugins)
{
    routingPublisher.publish(releaseStalePluginInserts, preparePlugins);
}

void DesktopPlayerComponent::Impl::publishMixerRoutingToAuditionEngineNow(bool releaseStalePluginInserts,
                                                                          bool preparePlugins)
{
    routingPublisher.publishNow(releaseStalePluginInserts, preparePlugins);
}

void DesktopPlayerComponent::Impl::publishAutomationRoutingSnapshotForTick(std::int64_t tick, bool preparePlugins)
{
    routingPublisher.publishAutomationRoutingSnapshotForTick(tick, preparePlugins);
}

void DesktopPlayerComponent::Impl::clearAutomationSnapshotAndUi(bool republish)
{
    routingPublisher.clearAutomationSnapshotAndUi(republish);
}

void DesktopPlayerComponent::Impl::runAutomationPlaybackTick()
{
    routingPublisher.runAutomationPlaybackTick();
}

void DesktopPlayerComponent::Impl::retainUsedPluginInserts()
{
    // The ids are gathered from the whole project each time, so an insert that moved from one pad
    // or channel to another is still among those to keep.
    core->pluginHost->retainExternalPluginInserts(externalPluginEffectIds(core->session.getProject()));
}

void DesktopPlayerComponent::Impl::buildRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                                        std::optional<std::int64_t> tick)
{
    // The session writes the snapshot first, and the layers after it change what it wrote: input
    // monitoring for the armed audio tracks, then a running live bounce with its pad, first input
    // channel and new track. Calling the session later would wipe out both layers. An empty tick
    // asks for the routing without a playback position.
    core->session.buildMixerRoutingSnapshot(snapshot, tick);
    auto& shown = view();
    applyTimelineAudioTrackInputMonitoringToSnapshot(snapshot, shown.armedAudioTrackIds(),
                                                     [&shown](std::uint64_t trackId) {
                                                         return shown.audioTrackInputSourceId(trackId);
                                                     });
    if (const auto& bounce = liveBounce.active)
        applyLiveBounceToSnapshot(snapshot, { bounce->globalPadIndex, bounce->audioInputFirstChannel, bounce->newTrackId });
}

void DesktopPlayerComponent::Impl::publishRoutingSnapshot(const audio::MixerRoutingSnapshot& snapshot,
                                                          bool preparePlugins)
{
    // The engine gets the snapshot before the pages are refreshed, so sound does not wait for
    // drawing.
    core->engine->publishMixerRoutingSnapshot(snapshot, preparePlugins);
    // While the transport plays, the pages show values at the playhead: read them again now.
    view().refreshMixerValues();
    // view() covers the main window. The detached window's two panes have mixer pages of their own
    // and are refreshed separately.
    if (detachedWorkspaceWindow != nullptr)
    {
        auto& detached = detachedWorkspaceWindow->content();
        detached.topHost().mixerWorkspace().refreshMixerValues();
        detached.bottomHost().mixerWorkspace().refreshMixerValues();
    }
}

void DesktopPlayerComponent::Impl::scheduleQueuedPublication()
{
    // Further triggers before the message loop gets round to the update add nothing: ten changes
    // made while handling one event lead to a single handleAsyncUpdate, which publishes the state
    // as it is then.
    triggerAsyncUpdate();
}

void DesktopPlayerComponent::Impl::cancelQueuedPublication()
{
    cancelPendingUpdate();
}

bool DesktopPlayerComponent::Impl::isSequencerPlaying() const
{
    // Reports the engine's sequencer and not the session's transport; these are two separate
    // states that can differ for a while.
    return core->engine->isSequencerTransportPlaying();
}

bool DesktopPlayerComponent::Impl::isSequencerCountingIn() const
{
    return core->engine->isSequencerCountInActive();
}

std::int64_t DesktopPlayerComponent::Impl::sequencerPlayheadTick() const
{
    return core->engine->getSequencerPlayheadTick();
}

bool DesktopPlayerComponent::Impl::computeProjectHasPlayableAutomation() const
{
    // Goes through the project each time it is called. The publisher keeps the answer until
    // forgetPlayableAutomation, so a change that adds or removes automation has to reach that
    // call, as projectModelChanged does.
    return desktop::computeProjectHasPlayableAutomation(core->session.getProject());
}

void DesktopPlayerComponent::Impl::showAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    // An empty tick tells the pages that no automation position applies any more. The detached
    // window is not part of view() and is told separately.
    view().setAutomationPlaybackTick(tick);
    if (detachedWorkspaceWindow != nullptr)
        detachedWorkspaceWindow->content().setAutomationPlaybackTick(tick);
}

void DesktopPlayerComponent::Impl::handleAsyncUpdate()
{
    routingPublisher.publishQueued();
}

// --- Event sources --------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::themeChanged()
{
    // Painting alone would not be enough if the theme changes something that the layout depends
    // on, so the layout runs again as well.
    repaint();
    resized();
}

void DesktopPlayerComponent::Impl::projectModelChanged(runtime::ProjectSession&)
{
    // Forgotten first, because the publication further down would otherwise go by the answer that
    // was computed for the old model.
    routingPublisher.forgetPlayableAutomation();
    configureAssetStore();
    // The undo state is reset for the new model before the baselines are taken from it. The other
    // way round, the reset could drop the fresh baselines.
    undoStateReset.resetAfterModelChange();
    refreshPadUndoSnapshots();
    refreshSequencerUndoSnapshots();
    // Notes held on instrument tracks the new model no longer arms or listens to end.
    releaseInactiveInstrumentTrackMidiNotes();
    // The sequencer's pads, the device inputs, the routing and the song clips are all brought up
    // to the new model here. The asset store was replaced above, so sample paths resolve against
    // the new project.
    publishProjectPadsToSequencer();
    // The armed tracks, and so the device inputs they need, may have gone with the old model.
    syncTimelineHardwareInputState();
    routingPublisher.publish(releaseStaleInserts, preparePluginsFirst);
    publishTimelineAudioClipsToAuditionEngine();
    // A loaded project leaves the transport at its stored playhead, where PLAY starts: the line
    // stands there too, not at the start a STOP before the load had drawn.
    view().setPlayheadVisualReset(false);
    // A load, an undo or a learn may have changed the mappings.
    refreshMidiMappingSettingsList();
    // Title, lower workspace and timeline come last, when everything they show already belongs to
    // the new model.
    updateHeaderProjectTitle();
    if (ui != nullptr)
    {
        ui->lowerWorkspaceHost.repaint();
        view().repaintTimeline();
    }
}

void DesktopPlayerComponent::Impl::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId padTrackId)
{
    // The undo step is captured first, by comparing the pad with its baseline. After that, plug-in
    // inserts that no longer occur in the project are released and the sequencer gets the pad's
    // new state. The routing is queued and not sent at once, so a run of pad edits ends in one
    // publication.
    capturePadUndoSnapshotChange(padTrackId);
    retainUsedPluginInserts();
    publishSequencerPad(core->engine->globalPadIndexFromPadTrackId(padTrackId), padTrackId);
    routingPublisher.queue(false);
}

void DesktopPlayerComponent::Impl::projectSequencerChanged(runtime::ProjectSession&)
{
    // The song timeline's parts each repaint what the change altered of their drawing.
    captureSequencerUndoSnapshotChange();
    publishTimelineAudioClipsToAuditionEngine();
}

void DesktopPlayerComponent::Impl::projectTransportChanged(runtime::ProjectSession&)
{
    transportReaction.projectTransportChanged();
}

void DesktopPlayerComponent::Impl::projectPlaybackTargetChanged(runtime::ProjectSession&)
{
    // Passing false means no resume at the playhead: a sequencer that already plays goes on with
    // the new source, and a stopped one starts at tick 0 if the project's transport runs.
    applyActivePlaybackTargetToAuditionEngine(false);
}

void DesktopPlayerComponent::Impl::projectOperationChanged(runtime::ProjectSession&)
{
    // NEW, LOAD, SAVE and the other project actions wait for the running operation (and for a
    // render, which has its own say).
    settingsRefreshers.setProjectActionsEnabled(!core->session.isProjectOperationInProgress() && !renderExportRunning);
    // Called when an operation begins as well as when it ends, so the menu can grey out its
    // project actions and enable them again.
    if (onMenuStateChanged)
        onMenuStateChanged();
    updateHeaderProjectTitle();
    publishDiagnosticsSessionState();
}

void DesktopPlayerComponent::Impl::projectAudioPanicTriggered(runtime::ProjectSession&)
{
    // External instruments hold a note until they are told to release it, so a panic has to reach
    // the MIDI outputs as well as the engine.
    midiInstrumentOutput.silenceAllOutputs();
}

void DesktopPlayerComponent::Impl::projectMixerChanged(runtime::ProjectSession&)
{
    // The flag is negated on the way in: with keepInsertsOnNextMixerChange true, the plug-ins are
    // not prepared again; with false, they are. Stale inserts are released in both cases.
    routingPublisher.publish(releaseStaleInserts, !keepInsertsOnNextMixerChange);
}

void DesktopPlayerComponent::Impl::projectMixerParametersChanged(runtime::ProjectSession&)
{
    // The pad baselines are taken again and no step is captured. Otherwise a mixer value changed
    // on a pad would show up later inside the step of some unrelated pad edit.
    refreshPadUndoSnapshots();
    routingPublisher.queue(true);
}

void DesktopPlayerComponent::Impl::projectInsertEffectParametersChanged(runtime::ProjectSession& session,
                                                                        runtime::MixerInsertTarget,
                                                                        const std::string&, int)
{
    // Target, slot and parameter are ignored, because the whole routing is published again anyway.
    projectMixerParametersChanged(session);
}

void DesktopPlayerComponent::Impl::handleIncomingMidiMessage(juce::MidiInput* input, const juce::MidiMessage& message)
{
    // MIDI thread: only copies the message into callbacks for the message thread.
    midiInputQueue.handleIncomingMidiMessage(input, message);
}

void DesktopPlayerComponent::Impl::beginMidiMapLearn(domain::MidiMappedParameter parameter, bool fromSettings)
{
    midiLearn.beginMidiMapLearn(std::move(parameter), fromSettings);
}

void DesktopPlayerComponent::Impl::handleKeyboardMidiNoteMessage(int note, unsigned cell, bool pressed)
{
    midiNoteRouting.handleKeyboardMidiNoteMessage(note, cell, pressed);
}

bool DesktopPlayerComponent::Impl::keyboardRoutesToArmedInstrumentTrack() const
{
    // The keyboard panel's mode tests in wireChrome ask this first: a true answer makes the keys
    // play notes, whatever mode the visible pad grid is in.
    return midiNoteRouting.keyboardRoutesToArmedInstrumentTrack();
}

void DesktopPlayerComponent::Impl::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The broadcaster is not looked at, and any change message is taken to come from the device
    // manager. Registering this object with a second broadcaster would run the device reaction for
    // that one too.
    handleDesktopAudioDeviceChanged();
}

void DesktopPlayerComponent::Impl::timerCallback()
{
    // The tasks, with the audio watchdog among them, run before the footer is updated, so a device
    // recovered in this tick is already reported as such. The footer's text is worked out from
    // whether a device is usable, the engine's callback count and the clock, so a device that is
    // open but has stopped calling back can be told from one that works.
    periodicTasks.timerCallback();
    // Without a device that calls back, PLAY and the pads are silent: the transport says so until
    // one plays again.
    if (ui != nullptr)
        ui->transportFooter.setDeviceProblem(audioDeviceStateText.update(
            isAudioDeviceUsable(core->deviceManager.getCurrentAudioDevice()),
            core->engine->getAudioEngineHealthSnapshot().callbackBlocks, services.millisecondClock()));
    // The dirty mark follows every edit; comparing one short text is cheap.
    updateHeaderProjectTitle();
    // Note-offs the sequencer queued while the output lock was busy go out without waiting
    // for the next note.
    midiInstrumentOutput.flushQueuedNoteOffs();
}

// --- Audio device watch and diagnostics state -----------------------------------------------

void DesktopPlayerComponent::Impl::handleDesktopAudioDeviceChanged()
{
    // The watch handles the change first and may recover the device, so the lines below ask for
    // the current device again and rely on nothing from before the call.
    audioDeviceWatch.handleDeviceChanged();
    // The framework changes the device by itself too (one gone, one back): what the reads hold
    // follows each change it tells of. A recovery held its own.
    if (isAudioDeviceUsable(core->deviceManager.getCurrentAudioDevice()))
        core->audioDeviceCoordinator.settings().holdDeviceLists();
    // Another device can offer other inputs, so the track input choices are built again.
    if (ui != nullptr)
        ui->timelineWorkspace.refreshInputSourceChoices();
}

void DesktopPlayerComponent::Impl::runDesktopAudioWatchdog()
{
    audioDeviceWatch.runWatchdog();
}

bool DesktopPlayerComponent::Impl::desktopAudioCallbackIsLive()
{
    return audioDeviceWatch.callbackIsLive();
}

void DesktopPlayerComponent::Impl::logDesktopAudioDeviceState(const juce::String& reason) const
{
    juce::Logger::writeToLog(audioDeviceStateLine(core->deviceManager.getCurrentAudioDevice(), reason));
}

void DesktopPlayerComponent::Impl::restorePlaybackAfterAudioDeviceRecovery()
{
    // A reopened device starts its callback afresh: a running transport carries on from its
    // playhead rather than from where the engine was told to start.
    playbackRecovery.restorePlaybackAfterAudioDeviceRecovery();
}

void DesktopPlayerComponent::Impl::applyActivePlaybackTargetToAuditionEngine(bool resumeAtPlayhead)
{
    playbackRecovery.applyActivePlaybackTargetToAuditionEngine(resumeAtPlayhead);
}

void DesktopPlayerComponent::Impl::resumeSequencerTransportIfProjectRunning(bool resumeAtPlayhead)
{
    playbackRecovery.resumeSequencerTransportIfProjectRunning(resumeAtPlayhead);
}

bool DesktopPlayerComponent::Impl::desktopAudioIsNeeded() const
{
    const auto transport = runtime::TransportState::fromSnapshot(core->session.getTransportSnapshot());
    // One reason is enough. An idle project with an armed track that needs one input channel, for
    // example, counts as needing audio, since 1 > 0. The project's transport, the engine's
    // sequencer and the count-in are asked separately, because a count-in runs before the
    // transport it starts.
    return transport.isPlaying() || core->engine->isSequencerTransportPlaying()
           || core->engine->isSequencerCountInActive() || requiredHardwareInputChannelCount() > 0
           || inputRecorder.isRecording() || liveBounce.active.has_value();
}

void DesktopPlayerComponent::Impl::publishDiagnosticsSessionState()
{
    // Collects the whole state anew at each call, so no field can be left over from an earlier
    // one. What changes a field, such as a started recording or another page, has to be followed
    // by a call here.
    DiagnosticsSessionInputs inputs;
    inputs.audioDeviceSummary = diagnosticsAudioDeviceSummary();
    // Both MIDI device lists are enumerated on each call, a reason to publish when something
    // changes and not on every tick of the 30 Hz timer.
    inputs.midiInputSummaries = diagnosticsMidiDeviceSummaries(juce::MidiInput::getAvailableDevices());
    inputs.midiOutputSummaries = diagnosticsMidiDeviceSummaries(juce::MidiOutput::getAvailableDevices());
    inputs.projectDisplayName = juce::String(core->session.getCurrentProjectDisplayName());
    inputs.projectLocation = core->session.getCurrentProjectLocation();
    inputs.activeLowerPage = activeLowerPage;
    inputs.renderExportRunning = renderExportRunning;
    inputs.inputRecording = inputRecorder.isRecording();
    inputs.health = core->engine->getAudioEngineHealthSnapshot();
    diagnosticsService.updateSessionRuntimeState(buildDiagnosticsSessionState(inputs));
}

juce::String DesktopPlayerComponent::Impl::diagnosticsAudioDeviceSummary() const
{
    return audioDeviceSummary(core->deviceManager.getCurrentAudioDevice(), core->audioDeviceCoordinator.status());
}

juce::String DesktopPlayerComponent::Impl::diagnosticsProjectFingerprint() const
{
    return desktop::diagnosticsProjectFingerprint(core->session.getCurrentProjectLocation());
}

// --- Component ------------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::paint(juce::Graphics& g)
{
    // Covers the full area, as setOpaque(true) in setInitialSize requires; a change to partial
    // painting would leave old pixels standing.
    g.fillAll(themeSettings.colour(ui::ThemeColourRole::appBackground));
}

void DesktopPlayerComponent::Impl::resized()
{
    // ui is null before the constructor has built it and again after releaseMembers, and a layout
    // can be asked for at such times. The overlays below are members of this object and need no
    // such test.
    if (ui != nullptr)
        ui->layout(getLocalBounds(), workspaceSplitRatio, lowerWorkspaceCollapsed);
    projectDecisionOverlay.setBounds(getLocalBounds());
    projectNameOverlay.setBounds(getLocalBounds());
    // The import card exists once wireAudioImports has run, and like the overlays it covers the
    // whole window.
    if (audioImports != nullptr)
        audioImports->card().setBounds(getLocalBounds());
}

} // namespace nolk::desktop
