#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "desktop/controller/DesktopAudioDeviceBringUp.h"
#include "desktop/controller/DesktopAudioImportSettings.h"
#include "desktop/controller/DesktopExternalPluginEffectIds.h"
#include "desktop/controller/DesktopMcpStartup.h"
#include "desktop/controller/DesktopMidiMappingPresets.h"
#include "desktop/controller/DesktopPerformanceStatus.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/shell/DesktopDiagnosticsService.h"

namespace nolk::desktop
{

DesktopPlayerComponent::Impl::Impl(juce::ApplicationProperties& properties,
                                   runtime::PerformanceStatusProvider& performanceStatus,
                                   DesktopDiagnosticsService& diagnostics, DesktopControllerServices servicesToUse)
    : applicationProperties(properties),
      performanceStatusProvider(performanceStatus),
      diagnosticsService(diagnostics),
      services(std::move(servicesToUse)),
      themeStore(themeSettings, *properties.getUserSettings()),
      core(std::make_unique<DesktopControllerCore>(properties, services)),
      padUndoRecorder(core->session, core->undoService),
      sequencerUndoRecorder({ core->session, *core->engine, core->sessionSequencer, core->undoService,
                              [this] { return activeLowerPage; } }),
      routingPublisher(*this),
      midiInstrumentOutput(services.openMidiOutput),
      padAudition({ core->session, *core->engine, core->sessionSequencer, midiInstrumentOutput, sequencerUndoRecorder,
                    core->undoService, [this] { return activeLowerPage; }, [this] { return assetRoot(); } }),
      transportHandlers({ core->session, *core->engine, core->sessionSequencer, metronomeSettings,
                          [this] { ensureSequencerPadCacheFresh(); },
                          [this](std::int64_t tick) {
                              if (routingPublisher.projectHasPlayableAutomation())
                                  publishAutomationRoutingSnapshotForTick(tick, false);
                              else
                                  clearAutomationSnapshotAndUi(true);
                          },
                          {}, // instrument-track recording arrives with the timeline
                          [this](bool reset) { view().setPlayheadVisualReset(reset); },
                          [this] { midiInstrumentOutput.silenceAllOutputs(); } }),
      ui(std::make_unique<DesktopControllerUi>()),
      workers(services.renderExportShutdownLimit)
{
    audioImportOptions.sampleRate = 44100.0;
    audioImportOptions.bitDepth = 2;
    DesktopControllerStartup::run(*this);
}

DesktopPlayerComponent::Impl::~Impl()
{
    DesktopControllerShutdown::run(*this);
}

const juce::PropertySet* DesktopPlayerComponent::Impl::userSettings() const
{
    return applicationProperties.getUserSettings();
}

DesktopControllerView& DesktopPlayerComponent::Impl::view()
{
    return services.view != nullptr ? *services.view : static_cast<DesktopControllerView&>(*ui);
}

// --- Construction ---------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::registerAsThemeAndSessionListener()
{
    themeSettings.addListener(*this);
    core->session.addListener(*this);
}

void DesktopPlayerComponent::Impl::loadStoredTheme()
{
    themeStore.load();
}

void DesktopPlayerComponent::Impl::loadShortcutTexts()
{
    // The shortcut table arrives with the settings dialog; until then no action has a key.
    shortcutTexts.fill({});
}

void DesktopPlayerComponent::Impl::configureAssetStore()
{
    // The asset store comes with the project lifecycle; without it no timeline clip can play.
}

void DesktopPlayerComponent::Impl::installUndoHistoryListener()
{
    core->undoService.historyChangedCallback = [this] {
        view().refreshUndoHistory(core->undoService.undoNamesNewestFirst());
        if (onMenuStateChanged)
            onMenuStateChanged();
    };
}

void DesktopPlayerComponent::Impl::wireEngineAndPluginHost()
{
    core->engine->setExternalPluginInsertProcessor(core->pluginHost.get());
    // Rendering thread: only tries the output lock and never opens a device.
    core->engine->setMidiInstrumentOutputCallback(
        [output = &midiInstrumentOutput](const domain::MidiInstrumentSource& source, const domain::PadTrackId&, int,
                                         int note, int velocity, bool noteOn) {
            output->sendMidiInstrumentSequencerOutput(source, note, velocity, noteOn);
        });
}

void DesktopPlayerComponent::Impl::publishFirstRouting()
{
    routingPublisher.publish(true, true);
    core->engine->clearTimelineAudioClipSnapshot();
}

void DesktopPlayerComponent::Impl::addChildComponents()
{
    ui->addTo(*this);
}

void DesktopPlayerComponent::Impl::wireComponentsAndLoadSettings()
{
    refreshMidiMappingPresetList({});
    workspaceWindowState = loadWorkspaceWindowState(userSettings(), workspaceWindowState);
    applyWorkspaceWindowState(workspaceWindowState);
    metronomeSettings = loadMetronomeSettings(userSettings(), metronomeSettings);
    applyMetronomeSettings(metronomeSettings);
    audioImportOptions = loadAudioImportOptions(userSettings());
    core->session.setAudioAssetImportOptions(audioImportOptions);
    timelineWaveformLod = loadTimelineWaveformLodSettings(userSettings());
    invertPads = loadInvertPads(userSettings());
}

void DesktopPlayerComponent::Impl::setInitialSize()
{
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setSize(1280, 720);
}

void DesktopPlayerComponent::Impl::installRecoveryHookAndStatusProvider()
{
    performanceStatusProvider.setCurrentStatusProvider([this] { return currentPerformanceStatus(); });
}

void DesktopPlayerComponent::Impl::refreshTitleAndUndoBaselines()
{
    // The header title arrives with the header.
    refreshPadUndoSnapshots();
    refreshSequencerUndoSnapshots();
}

void DesktopPlayerComponent::Impl::openAudioDevice()
{
    openDesktopAudioDevice(core->audioDeviceCoordinator);
}

void DesktopPlayerComponent::Impl::syncTimelineHardwareInputs()
{
    desktop::syncTimelineHardwareInputs(core->audioDeviceCoordinator, core->deviceManager,
                                        requiredHardwareInputChannelCount());
}

void DesktopPlayerComponent::Impl::setRenderAheadBlockSize()
{
    const auto& settings = core->audioDeviceCoordinator.settings();
    core->engine->setRenderAheadProcessBlockSize(
        effectiveRenderAheadBlockSize(settings.currentProcessBlockSize(), settings.currentBufferSize()));
}

void DesktopPlayerComponent::Impl::attachToDevices()
{
    core->deviceManager.addMidiInputDeviceCallback({}, this);
    core->deviceManager.addAudioCallback(core->engine.get());
    core->deviceManager.addChangeListener(this);
}

void DesktopPlayerComponent::Impl::startPeriodicTimer()
{
    startTimerHz(30);
}

void DesktopPlayerComponent::Impl::startMcpService()
{
    mcpService = std::make_unique<DesktopMcpService>(core->session, *core->engine, DesktopMcpService::Callbacks {});
    startMcpServerIfEnabled(
        mcpServerEnabled(userSettings()), [this] { return mcpService->start(); }, [this] { return mcpService->port(); });
}

void DesktopPlayerComponent::Impl::publishDiagnosticsAndOfferCrashRecovery()
{
    showCrashRecoveryOverlayIfNeeded();
}

// --- Destruction ----------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::deleteMcpService()
{
    auto service = std::move(mcpService);
    service.reset();
}

void DesktopPlayerComponent::Impl::cancelStemSeparation()
{
    core->stemSeparationService->cancel();
}

void DesktopPlayerComponent::Impl::stopWorkerThreads()
{
    workers.stopAll();
}

void DesktopPlayerComponent::Impl::stopPeriodicTimer()
{
    stopTimer();
}

void DesktopPlayerComponent::Impl::deleteDragFiles()
{
    // Files dragged out of the window arrive with dragging; there are none to delete yet.
}

void DesktopPlayerComponent::Impl::dropQueuedRoutingPublication()
{
    routingPublisher.dropQueued();
}

void DesktopPlayerComponent::Impl::clearPerformanceStatusProvider()
{
    performanceStatusProvider.setCurrentStatusProvider({});
}

void DesktopPlayerComponent::Impl::detachFromDevices()
{
    core->deviceManager.removeChangeListener(this);
    core->deviceManager.removeMidiInputDeviceCallback({}, this);
    core->deviceManager.removeAudioCallback(core->engine.get());
    core->engine->setMidiInstrumentOutputCallback({});
}

void DesktopPlayerComponent::Impl::leaveSessionAndTheme()
{
    core->session.removeListener(*this);
    themeSettings.removeListener(*this);
}

void DesktopPlayerComponent::Impl::saveSettings()
{
    applicationProperties.saveIfNeeded();
}

void DesktopPlayerComponent::Impl::releaseMembers()
{
    ui.reset();
    core.reset();
}

// --- Settings read at start -----------------------------------------------------------------

void DesktopPlayerComponent::Impl::applyWorkspaceWindowState(const DesktopWorkspaceWindowState& state)
{
    workspaceWindowState = state;
    workspaceWindowState.splitRatio = clampedWorkspaceSplitRatio(state.splitRatio);
    lowerWorkspaceCollapsed = state.detached || state.collapsed;
    activeLowerPage = state.embeddedPage;
    resized();
}

void DesktopPlayerComponent::Impl::applyMetronomeSettings(const DesktopMetronomeSettings& settings)
{
    metronomeSettings = settings.clamped();
    auto& engine = *core->engine;
    if (metronomeSettings.countIn != 0)
        engine.setSequencerCountInBeats(metronomeSettings.countIn == 8 ? 8 : 4);
    engine.setSequencerMetronomeSettings(metronomeSettings.engineSettings());
    engine.setSequencerCountInMetronomeEnabled(metronomeSettings.countIn != 0);
    engine.setSequencerRecordingMetronomeEnabled(
        metronomeClicksInTransportState(metronomeSettings.type, core->session.getTransportSnapshot()));
}

void DesktopPlayerComponent::Impl::refreshMidiMappingPresetList(const juce::String& presetToSelect)
{
    midiMappingPresetNames = listMidiMappingPresetNames(midiMappingPresetDirectory());
    shownMidiMappingPreset = presetToSelect.isNotEmpty() ? presetToSelect : selectedMidiMappingPreset;
}

void DesktopPlayerComponent::Impl::showCrashRecoveryOverlayIfNeeded()
{
    if (!diagnosticsService.previousSessionDidNotExitCleanly())
        return;
    auto sessionId = diagnosticsService.previousSessionId();
    if (sessionId.isEmpty())
        sessionId = "unknown";
    view().showCrashRecovery(sessionId, diagnosticsService.previousUncleanSessionMarkerFile());
}

// --- Menu, undo and status ------------------------------------------------------------------

bool DesktopPlayerComponent::Impl::undoFromUi()
{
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
    refreshPadUndoSnapshots();
    refreshSequencerUndoSnapshots();
    view().refreshAfterUndoRedo();
}

bool DesktopPlayerComponent::Impl::canPerformProjectMenuAction() const
{
    return !core->session.isProjectOperationInProgress() && !renderExportRunning;
}

juce::String DesktopPlayerComponent::Impl::shortcutText(SettingsShortcutAction action) const
{
    const auto index = static_cast<int>(action);
    if (index < 0 || index >= settingsShortcutActionCount)
        return {};
    return shortcutTexts[static_cast<std::size_t>(index)];
}

runtime::PerformanceStatusSnapshot DesktopPlayerComponent::Impl::currentPerformanceStatus() const
{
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

// --- Pad hits and sequencer slots -----------------------------------------------------------

std::optional<juce::File> DesktopPlayerComponent::Impl::assetRoot() const
{
    auto root = core->session.currentAssetRoot();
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
    core->pluginHost->retainExternalPluginInserts(externalPluginEffectIds(core->session.getProject()));
}

void DesktopPlayerComponent::Impl::buildRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                                        std::optional<std::int64_t> tick)
{
    core->session.buildMixerRoutingSnapshot(snapshot, tick);
    auto& shown = view();
    applyTimelineAudioTrackInputMonitoringToSnapshot(snapshot, shown.armedAudioTrackIds(),
                                                     [&shown](std::uint64_t trackId) {
                                                         return shown.audioTrackInputSourceId(trackId);
                                                     });
    if (activeLiveBounce)
        applyLiveBounceToSnapshot(snapshot, *activeLiveBounce);
}

void DesktopPlayerComponent::Impl::publishRoutingSnapshot(const audio::MixerRoutingSnapshot& snapshot,
                                                          bool preparePlugins)
{
    core->engine->publishMixerRoutingSnapshot(snapshot, preparePlugins);
}

void DesktopPlayerComponent::Impl::scheduleQueuedPublication()
{
    triggerAsyncUpdate();
}

void DesktopPlayerComponent::Impl::cancelQueuedPublication()
{
    cancelPendingUpdate();
}

bool DesktopPlayerComponent::Impl::isSequencerPlaying() const
{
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
    return desktop::computeProjectHasPlayableAutomation(core->session.getProject());
}

void DesktopPlayerComponent::Impl::showAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    view().setAutomationPlaybackTick(tick);
}

void DesktopPlayerComponent::Impl::handleAsyncUpdate()
{
    routingPublisher.publishQueued();
}

// --- Event sources --------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::themeChanged()
{
    repaint();
    resized();
}

void DesktopPlayerComponent::Impl::projectModelChanged(runtime::ProjectSession&)
{
    padUndoRecorder.dropPadUndoGesture();
    sequencerUndoRecorder.dropSequencerUndoGesture();
    if (!projectGestureBusy && !core->undoService.undoManager.isPerformingUndoRedo())
        core->undoService.clearHistory();
    refreshPadUndoSnapshots();
    refreshSequencerUndoSnapshots();
    padAudition.resetRecordedAuditions();
    routingPublisher.forgetPlayableAutomation();
    publishProjectPadsToSequencer();
    routingPublisher.publish(true, true);
}

void DesktopPlayerComponent::Impl::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId padTrackId)
{
    capturePadUndoSnapshotChange(padTrackId);
    publishSequencerPad(core->engine->globalPadIndexFromPadTrackId(padTrackId), padTrackId);
    routingPublisher.queue(false);
}

void DesktopPlayerComponent::Impl::projectSequencerChanged(runtime::ProjectSession&)
{
    captureSequencerUndoSnapshotChange();
}

void DesktopPlayerComponent::Impl::projectTransportChanged(runtime::ProjectSession&)
{
    syncRecordingMetronomeState();
}

void DesktopPlayerComponent::Impl::projectAudioPanicTriggered(runtime::ProjectSession&)
{
    midiInstrumentOutput.silenceAllOutputs();
}

void DesktopPlayerComponent::Impl::projectMixerChanged(runtime::ProjectSession&)
{
    routingPublisher.publish(true, !keepInsertsOnNextMixerChange);
}

void DesktopPlayerComponent::Impl::projectMixerParametersChanged(runtime::ProjectSession&)
{
    refreshPadUndoSnapshots();
    routingPublisher.queue(true);
}

void DesktopPlayerComponent::Impl::projectInsertEffectParametersChanged(runtime::ProjectSession& session,
                                                                        runtime::MixerInsertTarget,
                                                                        const std::string&, int)
{
    projectMixerParametersChanged(session);
}

void DesktopPlayerComponent::Impl::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage&)
{
    // MIDI thread: notes, controllers and the monitor arrive with MIDI input handling.
}

void DesktopPlayerComponent::Impl::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Device changes are handled with the audio watchdog.
}

void DesktopPlayerComponent::Impl::timerCallback()
{
    runAutomationPlaybackTick();
    // Note-offs the sequencer queued while the output lock was busy go out without waiting
    // for the next note. The other periodic tasks (recordings, the watchdog) arrive with
    // their owners.
    midiInstrumentOutput.flushQueuedNoteOffs();
}

// --- Component ------------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::paint(juce::Graphics& g)
{
    g.fillAll(themeSettings.colour(ui::ThemeColourRole::appBackground));
}

void DesktopPlayerComponent::Impl::resized()
{
    if (ui != nullptr)
        ui->layout(getLocalBounds());
}

} // namespace nolk::desktop
