#pragma once

#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/DesktopControllerCore.h"
#include "desktop/controller/DesktopControllerServices.h"
#include "desktop/controller/DesktopControllerShutdown.h"
#include "desktop/controller/DesktopControllerStartup.h"
#include "desktop/controller/DesktopControllerUi.h"
#include "desktop/controller/DesktopMetronomeSettings.h"
#include "desktop/controller/DesktopMidiInstrumentOutput.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopRoutingPublisher.h"
#include "desktop/controller/DesktopRoutingSnapshotPatches.h"
#include "desktop/controller/DesktopThemeStore.h"
#include "desktop/controller/DesktopTransportHandlers.h"
#include "desktop/controller/DesktopViewSettings.h"
#include "desktop/controller/DesktopWorkspaceWindowState.h"
#include "desktop/controller/undo/DesktopPadUndoRecorder.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "desktop/settings/SettingsShortcutAction.h"
#include "mcp/DesktopMcpService.h"
#include "runtime/PerformanceStatusProvider.h"
#include "ui/theme/ThemeSettings.h"

#include <array>
#include <memory>
#include <optional>

namespace nolk::desktop
{

class DesktopDiagnosticsService;

// The controller behind the main window. It owns the core (session, undo history, engine,
// devices), the window's components and the worker threads, builds them in a fixed order and
// takes them down in a fixed order; each concern lives in a collaborator of its own.
class DesktopPlayerComponent::Impl final : public juce::Component,
                                           public juce::DragAndDropContainer,
                                           private ui::ThemeListener,
                                           private runtime::ProjectSession::Listener,
                                           private juce::MidiInputCallback,
                                           private juce::ChangeListener,
                                           private juce::Timer,
                                           private juce::AsyncUpdater,
                                           private DesktopControllerStartup::Steps,
                                           private DesktopControllerShutdown::Steps,
                                           private DesktopRoutingPublisher::Port
{
public:
    Impl(juce::ApplicationProperties& properties, runtime::PerformanceStatusProvider& performanceStatus,
         DesktopDiagnosticsService& diagnostics, DesktopControllerServices services);
    ~Impl() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Undo and redo from the Edit menu and the shortcuts; a step undone or redone refreshes
    // every view of the project.
    bool undoFromUi();
    bool redoFromUi();
    void refreshAfterUndoRedo();
    bool canPerformProjectMenuAction() const;

    // Pad and sequencer edits become undo steps by comparing baselines after each notification;
    // gestures keep a continuous edit in one step.
    void refreshPadUndoSnapshots();
    void capturePadUndoSnapshotChange(const domain::PadTrackId& padTrackId);
    void beginPadUndoGesture();
    void endPadUndoGesture();
    juce::String padUndoTargetLabel(const domain::PadTrackId& padTrackId) const;
    static juce::String externalPluginDisplayName(const domain::ExternalPluginInsertState& state);
    void refreshSequencerUndoSnapshots();
    void beginSequencerUndoGesture(const juce::String& name);
    void finishSequencerUndoGesture();
    void captureSequencerUndoSnapshotChange();
    juce::String shortcutText(SettingsShortcutAction action) const;

    // Pad hits (the pad grids' hooks and routed notes) and the sequencer's pad slots.
    void handlePadAuditionRequest(const ui::PadAuditionRequest& request);
    void handleChopSliceAuditionRequest(const ui::PadChopSliceTriggerRequest& request);
    std::optional<audio::PadAuditionRequest> createPadAuditionRequest(const domain::PadTrackId& padTrackId,
                                                                      int velocity, int semitoneOffset,
                                                                      int triggerId);
    void publishSequencerPad(int globalPadIndex, const domain::PadTrackId& padTrackId);
    void publishProjectPadsToSequencer();
    void ensureSequencerPadCacheFresh();
    bool ensureMidiInstrumentOutputOpen(const domain::MidiInstrumentSource& source);

    // PLAY, STOP and REC of the footers, the space key and the MCP hooks.
    bool handleTransportPlayOverride();
    bool handleTransportStopOverride();
    bool handleTransportRecordOverride();
    bool activateSequencePlayback(bool createIfMissing, bool markDirty);
    void syncRecordingMetronomeState();

    // Routing publication and automation playback.
    void publishMixerRoutingToAuditionEngine(bool releaseStalePluginInserts, bool preparePlugins);
    void publishMixerRoutingToAuditionEngineNow(bool releaseStalePluginInserts, bool preparePlugins);
    void publishAutomationRoutingSnapshotForTick(std::int64_t tick, bool preparePlugins);
    void clearAutomationSnapshotAndUi(bool republish);
    void runAutomationPlaybackTick();

    runtime::PerformanceStatusSnapshot currentPerformanceStatus() const;
    const juce::PropertySet* userSettings() const;

    std::function<void()> onMenuStateChanged;
    juce::ApplicationProperties& applicationProperties;
    runtime::PerformanceStatusProvider& performanceStatusProvider;
    DesktopDiagnosticsService& diagnosticsService;
    const DesktopControllerServices services;

    ui::ThemeSettings themeSettings;
    DesktopThemeStore themeStore;
    std::unique_ptr<DesktopControllerCore> core;
    DesktopPadUndoRecorder padUndoRecorder;
    DesktopSequencerUndoRecorder sequencerUndoRecorder;
    DesktopRoutingPublisher routingPublisher;
    DesktopMidiInstrumentOutput midiInstrumentOutput;
    DesktopPadAudition padAudition;
    DesktopTransportHandlers transportHandlers;
    // Set while a live bounce records an external instrument's return.
    std::optional<LiveBounceRouting> activeLiveBounce;

    std::array<juce::String, settingsShortcutActionCount> shortcutTexts;
    audio::AudioAssetImportOptions audioImportOptions;
    DesktopMetronomeSettings metronomeSettings;
    DesktopWorkspaceWindowState workspaceWindowState;
    bool lowerWorkspaceCollapsed = false;
    Page activeLowerPage = Page::PADS;
    float workspaceSplitRatio = 0.5f;
    TimelineWaveformLodSettings timelineWaveformLod;
    bool invertPads = false;
    juce::String selectedMidiMappingPreset;
    // The preset list the settings dialog shows, and the name it selects in it.
    std::vector<juce::String> midiMappingPresetNames;
    juce::String shownMidiMappingPreset;
    bool keepInsertsOnNextMixerChange = false;
    bool projectGestureBusy = false;
    bool renderExportRunning = false;

    std::unique_ptr<DesktopControllerUi> ui;
    DesktopBackgroundWorkers workers;
    std::unique_ptr<DesktopMcpService> mcpService;

private:
    DesktopControllerView& view();
    void applyWorkspaceWindowState(const DesktopWorkspaceWindowState& state);
    void applyMetronomeSettings(const DesktopMetronomeSettings& settings);
    void refreshMidiMappingPresetList(const juce::String& presetToSelect);
    void showCrashRecoveryOverlayIfNeeded();
    // How many device inputs the armed timeline tracks need; none until tracks can be armed.
    int requiredHardwareInputChannelCount() const { return 0; }

    // Construction, after the members exist.
    void registerAsThemeAndSessionListener() override;
    void loadStoredTheme() override;
    void loadShortcutTexts() override;
    void configureAssetStore() override;
    void installUndoHistoryListener() override;
    void wireEngineAndPluginHost() override;
    void publishFirstRouting() override;
    void addChildComponents() override;
    void wireComponentsAndLoadSettings() override;
    void setInitialSize() override;
    void installRecoveryHookAndStatusProvider() override;
    void refreshTitleAndUndoBaselines() override;
    void openAudioDevice() override;
    void syncTimelineHardwareInputs() override;
    void setRenderAheadBlockSize() override;
    void attachToDevices() override;
    void startPeriodicTimer() override;
    void startMcpService() override;
    void publishDiagnosticsAndOfferCrashRecovery() override;

    // Destruction, before the members go.
    void deleteMcpService() override;
    void cancelStemSeparation() override;
    void stopWorkerThreads() override;
    void stopPeriodicTimer() override;
    void deleteDragFiles() override;
    void dropQueuedRoutingPublication() override;
    void clearPerformanceStatusProvider() override;
    void detachFromDevices() override;
    void leaveSessionAndTheme() override;
    void saveSettings() override;
    void releaseMembers() override;

    // Routing publication.
    void retainUsedPluginInserts() override;
    void buildRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot, std::optional<std::int64_t> tick) override;
    void publishRoutingSnapshot(const audio::MixerRoutingSnapshot& snapshot, bool preparePlugins) override;
    void scheduleQueuedPublication() override;
    void cancelQueuedPublication() override;
    bool isSequencerPlaying() const override;
    bool isSequencerCountingIn() const override;
    std::int64_t sequencerPlayheadTick() const override;
    bool computeProjectHasPlayableAutomation() const override;
    void showAutomationPlaybackTick(std::optional<std::int64_t> tick) override;
    std::optional<juce::File> assetRoot() const;

    // Event sources.
    void themeChanged() override;
    void projectModelChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId) override;
    void projectSequencerChanged(runtime::ProjectSession&) override;
    void projectTransportChanged(runtime::ProjectSession&) override;
    void projectAudioPanicTriggered(runtime::ProjectSession&) override;
    void projectMixerChanged(runtime::ProjectSession&) override;
    void projectMixerParametersChanged(runtime::ProjectSession&) override;
    void projectInsertEffectParametersChanged(runtime::ProjectSession&, runtime::MixerInsertTarget, const std::string&,
                                              int) override;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage&) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
};

} // namespace nolk::desktop
