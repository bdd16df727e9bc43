#pragma once

#include "desktop/controller/DesktopAudioDeviceStateText.h"
#include "desktop/controller/DesktopAudioDeviceWatch.h"
#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/DesktopControllerCore.h"
#include "desktop/controller/DesktopControllerServices.h"
#include "desktop/controller/DesktopControllerShutdown.h"
#include "desktop/controller/DesktopControllerStartup.h"
#include "desktop/controller/DesktopControllerUi.h"
#include "desktop/controller/DesktopDiagnosticsActions.h"
#include "desktop/controller/DesktopHeaderTempoEditor.h"
#include "desktop/controller/DesktopHeldTempoStretches.h"
#include "desktop/controller/DesktopHostedPluginEditorWindows.h"
#include "desktop/controller/DesktopInstrumentTrackRecording.h"
#include "desktop/controller/DesktopMetronomeSettings.h"
#include "desktop/controller/DesktopMidiInputQueue.h"
#include "desktop/controller/DesktopMidiInstrumentLiveBounce.h"
#include "desktop/controller/DesktopMidiInstrumentOutput.h"
#include "desktop/controller/DesktopMidiLearn.h"
#include "desktop/controller/DesktopMidiMappedParameters.h"
#include "desktop/controller/DesktopMidiNoteRouting.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPadLiveRecordingDisplay.h"
#include "desktop/controller/DesktopPeriodicTasks.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPluginStateCapture.h"
#include "desktop/controller/DesktopProjectLifecycle.h"
#include "desktop/controller/DesktopRoutingPublisher.h"
#include "desktop/controller/DesktopRoutingSnapshotPatches.h"
#include "desktop/controller/DesktopThemeStore.h"
#include "desktop/controller/DesktopTimelineInputRecording.h"
#include "desktop/controller/DesktopTransportHandlers.h"
#include "desktop/controller/DesktopTransportReaction.h"
#include "desktop/controller/DesktopViewSettings.h"
#include "desktop/controller/DesktopWorkspaceWindowState.h"
#include "desktop/shell/DesktopDetachedWorkspaceComponent.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "desktop/controller/undo/DesktopPadUndoRecorder.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "desktop/controller/undo/DesktopUndoStateReset.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "desktop/controller/DesktopAudioImports.h"
#include "desktop/settings/DesktopExternalPluginProblemOverlay.h"
#include "desktop/settings/DesktopProjectDecisionOverlay.h"
#include "desktop/settings/DesktopProjectNameOverlay.h"
#include "desktop/settings/SettingsProjectListItem.h"
#include "desktop/settings/SettingsShortcutAction.h"
#include "project/ProjectAssetStore.h"
#include "mcp/DesktopMcpService.h"
#include "runtime/PerformanceStatusProvider.h"
#include "ui/theme/ThemeSettings.h"
// Keys, drags out of the window, choice providers and the detached window.
#include "desktop/controller/DesktopChoiceProviders.h"
#include "desktop/controller/DesktopDragFileLeases.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopKeyHandling.h"
#include "desktop/controller/DesktopKeyboardPanelTabTap.h"
#include "desktop/controller/DesktopTopLevelKeyForwarder.h"
#include "desktop/shell/DesktopDetachedWorkspaceWindow.h"
// Pad content, insert editors, settings refreshers and pad stem separation.
#include "desktop/controller/DesktopInsertEditorOpening.h"
#include "desktop/controller/DesktopPadContentLoading.h"
#include "desktop/controller/DesktopPluginChooserHooks.h"
#include "desktop/controller/DesktopProjectExport.h"
#include "desktop/controller/render/DesktopSettingsRender.h"
#include "desktop/controller/DesktopSettingsRefreshers.h"
#include "desktop/controller/stems/DesktopLalalSourceDeletes.h"
#include "desktop/controller/stems/DesktopPadStemSeparation.h"
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
// Track inputs, instrument tracks and the insert commands.
#include "desktop/controller/DesktopInsertPluginCommands.h"
#include "desktop/controller/DesktopInstrumentTrackCommands.h"
#include "desktop/controller/DesktopTrackInputCommands.h"
// Timeline stem separation, its agents' hooks and the stem-service key check.
#include "desktop/controller/stems/DesktopStemServiceKeyCheck.h"
#include "desktop/controller/stems/DesktopTimelineStemSeparation.h"
#include "desktop/controller/stems/DesktopTimelineStemSeparationMcp.h"
// MCP hooks, the HISTORY modal, the metronome step and the Edit menu.
#include "desktop/controller/mcp/DesktopMcpHooks.h"
#include "desktop/controller/DesktopMcpServerSwitch.h"
#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "desktop/controller/mcp/DesktopAgentPluginConsent.h"
#include "desktop/controller/mcp/DesktopAudioSettingsMcp.h"
#include "desktop/controller/mcp/DesktopTimelineMcpTool.h"
#include "desktop/controller/mcp/DesktopUiWorkspaceMcp.h"
#include "desktop/controller/DesktopTimelineEditMenu.h"
#include "desktop/controller/DesktopAudioDeviceRecoverySteps.h"
#include "desktop/controller/DesktopPlaybackRecovery.h"
#include "desktop/controller/DesktopVstPageActions.h"
// Preferences as undo steps and MIDI-mapping presets.
#include "desktop/controller/DesktopMidiMappingPresetCommands.h"
#include "desktop/controller/DesktopPreferenceChanges.h"
// Shortcuts, grid steps, bounces and LISTEN.
#include "desktop/controller/DesktopShortcutDispatch.h"
#include "desktop/controller/DesktopSongGridStepper.h"
#include "desktop/controller/DesktopTimelineBounceCommands.h"
#include "desktop/controller/DesktopTimelineListen.h"
#include "ui/render/SettingsRenderRequest.h"
#include "ui/render/SettingsRenderSourceModel.h"

#include <array>
#include <memory>
#include <optional>

namespace nolk::desktop
{

class DesktopDiagnosticsService;
class DesktopExternalPluginHost;

// The controller behind the main window. It owns the core (session, undo history, engine,
// devices), the window's components and the worker threads, builds them in a fixed order and
// takes them down in a fixed order; each concern lives in a collaborator of its own.
// Each section below declares its operations, then the collaborators it owns, which stay
// private: the facade reaches what its menus need through the accessors, in-process tests
// through DesktopPlayerComponentTestAccess.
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
    // In-process tests reach the collaborators through it.
    friend class DesktopPlayerComponentTestAccess;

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
    // Whole-project edits become one step each; a cancel records nothing, and can put the
    // project back as it was at the begin.
    void beginProjectSnapshotUndoGesture(const juce::String& name);
    void finishProjectSnapshotUndoGesture(const juce::String& name);
    void cancelProjectSnapshotUndoGesture();
    void cancelProjectSnapshotUndoGestureAndRestoreStart();
    // The header's tempo and signature gestures (its other hooks go to headerTempoEditor).
    void beginHeaderTempoUndoGesture();
    void finishHeaderTempoUndoGesture();
    void beginHeaderSignatureUndoGesture();
    void finishHeaderSignatureUndoGesture();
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
    // The three above as both footers (the main window's and the detached one's) take them.
    DesktopTransportFooter::ActionOverrides makeTransportActionOverrides();
    bool activateSequencePlayback(bool createIfMissing, bool markDirty);
    void syncRecordingMetronomeState();

    // Routing publication and automation playback.
    void publishMixerRoutingToAuditionEngine(bool releaseStalePluginInserts, bool preparePlugins);
    void publishMixerRoutingToAuditionEngineNow(bool releaseStalePluginInserts, bool preparePlugins);
    void publishAutomationRoutingSnapshotForTick(std::int64_t tick, bool preparePlugins);
    void clearAutomationSnapshotAndUi(bool republish);
    void runAutomationPlaybackTick();

    // Audio device changes, the audio watchdog and the diagnostics session state.
    void handleDesktopAudioDeviceChanged();
    void runDesktopAudioWatchdog();
    bool desktopAudioCallbackIsLive();
    void logDesktopAudioDeviceState(const juce::String& reason) const;
    void restorePlaybackAfterAudioDeviceRecovery();
    void applyActivePlaybackTargetToAuditionEngine(bool resumeAtPlayhead);
    void resumeSequencerTransportIfProjectRunning(bool resumeAtPlayhead);
    bool desktopAudioIsNeeded() const;
    void publishDiagnosticsSessionState();
    juce::String diagnosticsAudioDeviceSummary() const;
    juce::String diagnosticsProjectFingerprint() const;
    // The controller's documents of a support bundle and the plug-in scan log, gathered now
    // (DesktopControllerSupportBundle.cpp).
    DesktopDiagnosticsService::SupportBundleData buildSupportBundleData() const;
    // Undoes a live bounce's preparations (its track and gesture) and shows why.
    void cancelActiveMidiInstrumentLiveBounce(const juce::String& message);
    // Project lifecycle: the flows live in projectLifecycle; these are what they refresh.
    void finishProjectResult(const project::ProjectOperationResult& result);
    void showProblemOverlay(juce::String caption, juce::String heading, juce::String message);
    std::vector<SettingsProjectListItem> projectLibraryItems() const;
    std::vector<RecentProjectMenuItem> recentProjectMenuItems() const;
    void refreshSettingsProjectList();
    // The settings dialog's REMOVE: only a package directly inside the library goes.
    bool deleteRecentProject(const juce::File& package);
    // The dialog's REMOVE after its confirmation: the confined delete, a message when it fails.
    void beginDeleteRecentProject(const juce::File& package);
    // The settings dialog's phone import page: the list shows the new project, which then
    // loads; the page stays as it is.
    void handlePhoneProjectImported(const juce::File& package);
    // (DesktopControllerSettingsActions.cpp) The stand-alone phone import panel: the same, and
    // only a load that succeeded ends its import session and hides it.
    void handleStandalonePhoneProjectImported(const juce::File& package);

    runtime::PerformanceStatusSnapshot currentPerformanceStatus() const;
    const juce::PropertySet* userSettings() const;
    // (DesktopControllerAudioImports.cpp) Drops and chosen files decoded and copied on the
    // import worker behind their progress card; built with the render commands.
    void wireAudioImports();

    // What the facade's menus reach: the theme, the project flows, the Edit menu's timeline
    // entries and what they enable, the page buttons and the undo history.
    ui::ThemeSettings& theme() noexcept;
    DesktopProjectLifecycle& projectFlows() noexcept;
    DesktopTimelineEditMenu& timelineMenu() noexcept;
    const TimelineTrackArea& timelineTrackArea() const noexcept;
    DesktopWorkspaceModeBar& modeBar() noexcept;
    const DesktopUndoRedoService& undoHistory() const noexcept;
    // Called whenever what the main menu shows may have changed.
    std::function<void()> onMenuStateChanged;

private:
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
    DesktopProjectUndoGesture projectUndoGesture;
    DesktopUndoStateReset undoStateReset;
    DesktopHeldTempoStretches heldTempoStretches;
    DesktopHeaderTempoEditor headerTempoEditor;
    DesktopTransportReaction transportReaction;
    DesktopPeriodicTasks periodicTasks;
    DesktopAudioDeviceWatch audioDeviceWatch;
    // What the transport says of the device, from the timer's readings.
    DesktopAudioDeviceStateText audioDeviceStateText;
    DesktopPlaybackRecovery playbackRecovery;
    // Timeline input recording: the capture of the computer's own audio and the recorder of the
    // armed tracks' takes (the core's, which go before the engine they read), and what the
    // controller does with them.
    DesktopSystemAudioCapture& systemAudioCapture;
    DesktopTimelineInputRecorder& inputRecorder;
    DesktopTimelineInputRecording timelineInputRecording;
    DesktopMidiInstrumentLiveBounce liveBounce;
    DesktopPadLiveRecordingDisplay padLiveRecording;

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
    // Set by the commands that add or replace a hosted plug-in insert and open its editor, for
    // as long as they run: a mixer change then publishes without preparing plug-ins.
    bool keepInsertsOnNextMixerChange = false;
    bool renderExportRunning = false;

    // Set once the window's components are wired: the mode bar reports its first page while
    // it is still being built, before `ui` holds anything.
    bool chromeWired = false;
    std::unique_ptr<DesktopControllerUi> ui;

    // Project lifecycle: its overlays, the plug-in state capture before saves, and the flows.
    DesktopProjectDecisionOverlay projectDecisionOverlay { themeSettings };
    DesktopProjectNameOverlay projectNameOverlay { themeSettings };
    DesktopExternalPluginProblemOverlay pluginProblemOverlay { themeSettings };
    std::unique_ptr<project::ProjectAssetStore> assetStore;
    std::vector<SettingsProjectListItem> settingsProjectItems;
    DesktopPluginStateCapture pluginStateCapture;
    std::unique_ptr<DesktopProjectLifecycle> projectLifecycle;
    DesktopBackgroundWorkers workers;
    std::unique_ptr<DesktopMcpService> mcpService;
    std::unique_ptr<DesktopAudioImports> audioImports;

    // --- Lower workspaces -----------------------------------------------------------------------
public:
    // The bundle every lower workspace host calls the controller through, and the main
    // window's host wired to it.
    DesktopWorkspaceHostCallbacks makeWorkspaceHostCallbacks();
    void configureWorkspaceHost(DesktopLowerWorkspaceHost& host, ui::DropdownMenuOverlay* menuOverlay);
    // Fills the eight callbacks of the built-in insert editors' holder.
    void wireInsertEffectEditor();
    // The song timeline shows the lane, switching its automation view on first.
    void focusTimelineAutomationLane(const DesktopAutomationFocusRequest& request);
    // What the workspaces ask the controller for: the pad context modal, the file chooser,
    // instrument editors, stem separation, undoable sample and instrument loads and the insert
    // choosers and editor.
    void openPadContextModal(const ui::PadContextRequest& request);
    void beginBrowseForPad(const domain::PadTrackId& padTrackId);
    void openPadInstrumentEditor(const domain::PadTrackId& padTrackId);
    void requestPadStemSeparation(const domain::PadTrackId& padTrackId, ui::StemSeparationTarget target);
    runtime::PadSampleReplacementResult replacePadSampleWithUndo(const domain::PadTrackId& padTrackId,
                                                                 const juce::File& file, const juce::String& name);
    bool assignInstrumentPluginToPadWithUndo(const domain::PadTrackId& padTrackId,
                                             const domain::ExternalPluginInsertState& state);
    void openInsertChooser(const runtime::MixerInsertTarget& target, const juce::String& title);
    void openInsertEditor(const runtime::MixerInsertTarget& target, const juce::String& title,
                          const std::string& effectId);
    void openInsertChanger(const runtime::MixerInsertTarget& target, const juce::String& title,
                           const std::string& effectId);

    // --- Plug-in choosers and the VST page (DesktopControllerPluginChoosers.cpp) --------------
    DesktopExternalPluginHost* externalPluginHost() const;
    void wirePluginChoosers();
    void addInsertEffectAndOpenEditor(runtime::MixerInsertTarget target, domain::InsertEffectType type);
    void replaceInsertEffectAndOpenEditor(runtime::MixerInsertTarget target, std::string effectId,
                                          domain::InsertEffectType type);
    void addExternalPluginAndOpenEditor(runtime::MixerInsertTarget target, domain::ExternalPluginInsertState state);
    void replaceExternalPluginAndOpenEditor(runtime::MixerInsertTarget target, std::string effectId,
                                            domain::ExternalPluginInsertState state);
    void assignInstrumentPluginToPadAndOpenEditor(domain::PadTrackId pad, domain::ExternalPluginInsertState state);
    void assignInstrumentPluginToInstrumentTrackAndOpenEditor(std::uint64_t trackId,
                                                              domain::ExternalPluginInsertState state);
    void openInstrumentTrackPluginChooser(std::uint64_t trackId);
    static juce::String settingsVstPluginDetailText(const domain::ExternalPluginInsertState& state);
    void refreshSettingsVstPlugins();
    void refreshSettingsVstScanPaths();
    // The stored scan format, locations and scanned plug-ins into the VST page.
    void showStoredVstSettings();
    // (DesktopControllerSettingsActions.cpp) ADD LOCATION of the VST page: a folder chooser.
    void beginChooseVstScanPath();
    DesktopVstPageActions::Ports vstPageActionPorts();
private:
    // The choosers' choices end here; the desktop commands set the handlers.
    DesktopPluginChooserHooks pluginChooserHooks;

    // --- Header and MCP dialog ------------------------------------------------------------------
public:
    // The header's hooks (DesktopControllerHeader.cpp): TEMPO and SIG go to headerTempoEditor,
    // the window buttons to the window that holds the controller, MCP to the dialog.
    std::unique_ptr<DesktopHeader> makeHeader();
    std::unique_ptr<SettingsModal> makeSettingsModal();
    // The four UI-page toggles from the stored values.
    void showStoredUiToggles();
    // While the settings dialog shows: its open menu closed, the AUDIO and MIDI texts rewritten.
    void refreshSettingsAudioPage();
    void updateHeaderProjectTitle();
    DesktopMcpConnectionInfo currentMcpConnectionInfo() const;
    // Only while the dialog shows: a fresh value, buttons and fields.
    void refreshMcpModal();
    void openMcpModalFromHeader();
    // File > Import From App's panel, and the settings dialog on its PROJECT page.
    void openImportFromPhoneModal();
    void openSettingsModal();

    // --- Render dialog ----------------------------------------------------------------------------
    // (DesktopControllerRenderDialog.cpp) What the live project offers to render.
    ui::SettingsRenderSourceModel buildSettingsRenderSourceModel() const;
    // The settings dialog with the render dialog over it; nothing during a project operation or
    // a render.
    void openRenderModal();
private:
    // Where the dialogs' RENDER and DESTINATION end: the render command's handlers. Empty until
    // those handlers exist, which leaves the two buttons without effect.
    std::function<void(ui::SettingsRenderRequest)> renderSettingsProject;
    std::function<void(std::function<void(juce::File, juce::String, juce::String)>)> chooseRenderDestination;

    // --- Render and export commands ----------------------------------------------------------------
public:
    // (DesktopControllerRenderCommands.cpp) RENDER, DESTINATION and the PROJECT page's EXPORT.
    void wireRenderAndExportCommands();
    DesktopSettingsRender::Ports settingsRenderPorts();
private:
    DesktopFileChooserSlot fileChooserSlot { services.chooseFile };
    // The VST page's SCAN, FORMAT, locations and plug-in switches; ADD LOCATION's chooser is the
    // slot above.
    DesktopVstPageActions vstPageActions { fileChooserSlot, vstPageActionPorts() };
    std::unique_ptr<DesktopProjectExport> projectExport;
    std::unique_ptr<DesktopSettingsRender> settingsRender;

    // --- Diagnostics actions and crash recovery -------------------------------------------------
public:
    // (DesktopControllerDiagnostics.cpp) The DIAG page's buttons, the crash card's actions and the
    // MCP diagnostics hooks; files are shown through xdg-open unless the services say otherwise.
    DesktopDiagnosticsActions::Ports diagnosticsActionsPorts();
    void wireDiagnosticsCommands(SettingsModal& dialog);
    DesktopCrashRecoveryActions crashRecoveryActions();
private:
    DesktopDiagnosticsActions diagnosticsActions { diagnosticsService, diagnosticsActionsPorts() };

    // --- Detached workspace window ----------------------------------------------------------------
public:
    // (DesktopControllerDetachedWorkspace.cpp) The window's content wired to the controller: its
    // hosts get the host callbacks and providers, its footer the transport overrides; page
    // choices and splitter drags come back as undo steps.
    std::unique_ptr<DesktopDetachedWorkspaceComponent> makeDetachedWorkspaceComponent();
    void setWorkspacePanePageFromUi(DesktopWorkspacePane pane, Page page);
    void setDetachedWorkspaceSplitRatioFromUi(float oldRatio, float newRatio);
    void recordWorkspaceWindowStateChange(const DesktopWorkspaceWindowState& before,
                                          const DesktopWorkspaceWindowState& after, const juce::String& name);
    void applyWorkspaceWindowState(const DesktopWorkspaceWindowState& state, bool persist);
    void persistWorkspaceWindowState();
    void closeMidiClipEditorInLowerWorkspace(bool refocusTimeline);

    // --- MIDI input ---------------------------------------------------------------------------
    // Learn and mapped controls, note routing and instrument-track recording; the queue hands
    // every input message over from the MIDI thread and goes first when the controller goes.
    void beginMidiMapLearn(domain::MidiMappedParameter parameter, bool fromSettings);
    void handleKeyboardMidiNoteMessage(int note, unsigned cell, bool pressed);
    bool keyboardRoutesToArmedInstrumentTrack() const;
private:
    DesktopMidiMappedParameters midiMappedParameters;
    DesktopMidiLearn midiLearn;
    DesktopInstrumentTrackRecording instrumentTrackRecording;
    DesktopMidiNoteRouting midiNoteRouting;
    DesktopMidiInputQueue midiInputQueue;

    // --- Chrome: mode bar, transport footer, keyboard panel, metronome dialog -----------------
public:
    DesktopModeBarHooks makeModeBarHooks();
    void wireChrome();
    // The SONG page's track area: the engine and the hooks the controller already serves.
    void wireTimelineWorkspace();
    void wireMidiClipEditor();
    void selectWorkspacePage(Page page);
    void toggleWorkspaceVisibilityFromUi();
    void syncModeBarWithWindowState();
    void setKeyboardModalShown(bool shown);
    void setMetronomeModalShown(bool shown);
    void setMidiMonitorShown(bool shown);
    void openUndoHistoryModal();
    // The pad grid the keyboard panel reads: the detached window's first pane when it is out,
    // else the main host's, each by its shown page.
    ui::PadsWorkspaceComponent& activePadGrid();

    // --- Keys, drags out of the window, choice providers and the workspace window -------------
    // (DesktopControllerKeysAndDrags.cpp, DesktopControllerWorkspaceWindow.cpp) Keys no child
    // took, audio drags that leave the window as leased WAV files, what the lower workspaces
    // list, and the lower workspace collapsed, detached into its own window or attached back.
    bool keyPressed(const juce::KeyPress& key) override;
    bool handleDesktopShortcut(const juce::KeyPress& key);
    bool performShortcutAction(SettingsShortcutAction action);
    // Never yes: an audio drag that left the window leaves as files from dragOutAsFiles, posted.
    bool shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails& details,
                                              juce::StringArray& files, bool& canMoveFiles) override;
    // The leased file an audio drag's description leaves as; false when it names nothing audible.
    bool externalDragFiles(const juce::var& description, juce::StringArray& files, bool& canMoveFiles);
    // Renders the drag's file, ends the drag inside the window and starts the one to other
    // programs; false when the button is up or nothing rendered.
    bool dragOutAsFiles(const juce::var& description);
    // A Shift-held audio drag keeps the unpinned plug-in windows open and on top while it runs.
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    bool canRenderExternalAudioDragDescription(const juce::var& description) const;
    std::optional<juce::String> renderAndRetainExternalAudioDragFile(const juce::var& description);
    void cleanupExternalAudioDragFiles(double nowMs, bool force);
    DesktopChoiceProviders makeChoiceProviders();
    void attachWorkspaceFromUi();
    void detachWorkspaceFromUi();
    void ensureDetachedWorkspaceWindow();
    // The detached window exists exactly while the state is detached and not collapsed.
    void syncDetachedWorkspaceWindow();
private:
    std::unique_ptr<DesktopDetachedWorkspaceWindow> detachedWorkspaceWindow;

    // ---- Plug-in editor windows ----
public:
    // The windows pads and inserts open: the services' own when given, else the plug-in host's
    // (none when the host is not the application's own).
    DesktopPluginEditorWindows* pluginEditorWindows();
private:
    std::unique_ptr<DesktopHostedPluginEditorWindows> hostedPluginEditorWindows;
    // ---- end of plug-in editor windows ----
    DesktopKeyHandling keyHandling {
        { .nowMs = services.millisecondClock,
          .toggleKeyboard = [this] { ui->modeBar.toggleKeyboard(); },
          .keyboardPanelShown = [this] { return ui != nullptr && ui->keyboardModal.isVisible(); },
          .runShortcut = [this](const juce::KeyPress& key) { return handleControllerShortcutKey(key); },
          .play = [this] { handleTransportPlayOverride(); } }
    };
    DesktopTopLevelKeyForwarder topLevelKeys { *this, [this](const juce::KeyPress& key) { return keyPressed(key); } };
    DesktopKeyboardPanelTabTap keyboardPanelTab { ui->keyboardModal,
                                                  [this](const juce::KeyPress& key) { return keyPressed(key); } };
    DesktopDragFileLeases dragFileLeases { services.dragExportsParentFolder };
    DesktopExternalAudioDrag externalAudioDrag { makeExternalAudioDragRenders(), dragFileLeases,
                                                 services.millisecondClock };
    // The component that had the focus when the pad context modal opened.
    juce::Component::SafePointer<juce::Component> padContextReturnFocus;

    // --- Pad content, insert editors, settings refreshers and pad stem separation -------------
public:
    // (DesktopControllerPadContent.cpp) Files and instruments onto pads, insert choosers and
    // plug-in windows, the settings dialog's pages, and a pad split into two stems by the
    // outside service. The key lives in its own private file, moved out of the settings.
    juce::String aiStemsLicenseKey() const;
    void setAiStemsStatus(const juce::String& text, bool isError);
    void openInstrumentPluginChooser(const domain::PadTrackId& padTrackId);
    void publishSequencerPadById(const domain::PadTrackId& padTrackId);
    DesktopStemServiceKeyStore makeStemServiceKeyStore();
    DesktopPadContentLoading::Ports padContentPorts();
    DesktopInsertEditorOpening::Ports insertEditorPorts();
    DesktopSettingsRefreshers::Ports settingsRefresherPorts();
    DesktopLalalSourceDeletes::Ports sourceDeletePorts();
    DesktopPadStemSeparation::Ports padStemSeparationPorts();
    // The PADS page a pad's stem separation shows on: the detached window's pane that shows
    // PADS, else the main window's.
    DesktopLowerWorkspaceHost& padsPageHost();
private:
    DesktopStemServiceKeyStore stemServiceKeyStore = makeStemServiceKeyStore();
    std::atomic<bool> stemWorkerBusy { false };
    DesktopPadContentLoading padContentLoading { padContentPorts() };
    DesktopInsertEditorOpening insertEditorOpening { insertEditorPorts() };
    DesktopSettingsRefreshers settingsRefreshers { settingsRefresherPorts() };
    DesktopLalalSourceDeletes lalalSourceDeletes { sourceDeletePorts() };
    DesktopPadStemSeparation padStemSeparation { padStemSeparationPorts() };

    // --- Track inputs, instrument tracks and insert commands ----------------------------------
public:
    // (DesktopControllerTrackCommands.cpp) The song timeline's input and instrument menus, the
    // choosers' add, replace and assign, and audio dragged into a plug-in's window.
    DesktopTrackInputCommands::Ports trackInputPorts();
    DesktopInstrumentTrackCommands::Ports instrumentTrackPorts();
    DesktopInsertPluginCommands::Ports insertPluginPorts();
    // The timeline's 13 input and instrument hooks.
    void wireTimelineTrackCommands();
    // The choosers' handlers behind `pluginChooserHooks`.
    DesktopPluginChooserHooks makePluginChooserHooks();
    bool setAudioTrackInputSourceWithUndo(std::uint64_t trackId, const juce::String& sourceId);
    bool setInstrumentTrackMidiInputSourceWithUndo(std::uint64_t trackId, const juce::String& sourceId);
    bool assignSharedInstrumentToInstrumentTrackWithUndo(std::uint64_t trackId, const std::string& sharedId);
    bool openInstrumentTrackEditor(std::uint64_t trackId);
    // Held notes of a track no longer armed, or from an input it no longer listens to, end.
    void releaseInactiveInstrumentTrackMidiNotes();
    // The routing marked for a full rebuild and handed to the engine at once.
    void republishRoutingNow();
    // An audio drag that reached a plug-in's window leaves as a named WAV file (XDND here; the
    // receiver copies it).
    bool startNativeAudioFileDragForDescription(const juce::var& description, juce::Component& source);
private:
    DesktopTrackInputCommands trackInputCommands { trackInputPorts() };
    DesktopInstrumentTrackCommands instrumentTrackCommands { instrumentTrackPorts() };
    DesktopInsertPluginCommands insertPluginCommands { insertPluginPorts() };

    // --- Timeline stem separation, its MCP hooks and the stem-service key -----------------------
public:
    // (DesktopControllerStemCommands.cpp) The SONG page's SEPARATE STEMS, with its card and job
    // record, the agents' start, poll and cancel, and the STEMS page's SAVE KEY, TEST KEY and
    // MINUTES LEFT. The key stays in its private file: saving it records no undo step.
    using AiStemSeparationJob = nolk::desktop::AiStemSeparationJob;
    void wireStemSeparationCommands();
    void requestTimelineStemSeparation(const TimelineBounceSelection& selection, ui::StemSeparationTarget target);
    DesktopTimelineStemSeparation::StartResult startTimelineStemSeparation(const TimelineBounceSelection& selection,
                                                                           ui::StemSeparationTarget target,
                                                                           bool importBackTrack, int expectedGeneration);
    void cancelTimelineStemSeparation();
    juce::var requestTimelineStemSeparationFromMcp(const juce::String& stemId,
                                                   const runtime::TimelineBounceRenderRequest& request,
                                                   bool importBackTrack, int expectedGeneration);
    juce::var timelineStemSeparationJobForMcp(const juce::String& jobId) const;
    juce::var cancelTimelineStemSeparationFromMcp(const juce::String& jobId);
    void recordAiStemsLicenseKeyChange(const juce::String& key);
    bool applyAiStemsLicenseKeySetting(const juce::String& key);
    void runAiStemsMinutesCheck(const juce::String& key, const juce::String& progressText);
    void finishAiStemsMinutesCheck(const AiStemsMinutesResult& result);
    DesktopTimelineStemSeparation::Ports timelineStemSeparationPorts();
    DesktopStemServiceKeyCheck::Ports stemServiceKeyCheckPorts();
private:
    DesktopTimelineStemSeparation timelineStemSeparation { timelineStemSeparationPorts() };
    DesktopTimelineStemSeparationMcp timelineStemSeparationMcp {
        { .separation = timelineStemSeparation,
          .modelGeneration = [this] { return static_cast<int>(core->session.getModelGeneration()); },
          .licenseKey = [this] { return aiStemsLicenseKey(); } }
    };
    DesktopStemServiceKeyCheck stemServiceKeyCheck { stemServiceKeyCheckPorts() };

    // --- Preferences as undo steps and MIDI-mapping presets ------------------------------------
public:
    // (DesktopControllerPreferenceCommands.cpp) The settings dialog's switches, palette preset,
    // import format and device sizes, and the MIDI page's presets.
    DesktopPreferenceChanges::Ports preferenceChangesPorts();
    DesktopMidiMappingPresetCommands::Ports midiMappingPresetPorts();
    void wirePreferenceAndPresetCommands(SettingsModal& dialog);
    // Every pads view, the detached window's included, counts its rows as the setting says.
    void refreshInvertPadsSettings();
    void showInvertPadsIn(DesktopLowerWorkspaceHost& host);
    void refreshTimelineWaveformLodSettings();
    void setMidiMappingPresetStatus(const juce::String& text);
private:
    DesktopPreferenceChanges preferenceChanges { preferenceChangesPorts() };
    DesktopMidiMappingPresetCommands midiMappingPresetCommands { midiMappingPresetPorts() };

    // --- MCP hooks, HISTORY modal, metronome step and Edit menu ---------------------------------
public:
    // (DesktopControllerMcpHooks.cpp, DesktopControllerWiringSteps.cpp) What the MCP
    // tools reach; created with the service and released after it.
    std::unique_ptr<DesktopMcpHookTarget> makeMcpHookTarget();
    void recordMetronomeSettingsChange(const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after,
                                       const juce::String& name);
    bool applyMetronomeSettings(const DesktopMetronomeSettings& settings, bool updateModal, bool persist);
    // The main window's splitter (the song timeline `timelineHeight` pixels high); ignored
    // while the lower workspace is collapsed.
    void dragWorkspaceSplitter(int timelineHeight);
    // The timeline's open-clip hook: the MIDI clip editor takes the lower workspace's place,
    // bringing a detached or collapsed workspace back first; a missing clip opens nothing.
    void openMidiClipFromTimeline(std::uint64_t midiClipId);
    // The device coordinator's hook after a device runs again.
    DesktopAudioDeviceRecoverySteps audioDeviceRecoverySteps();

private:
    class McpHookTarget;
    std::unique_ptr<DesktopMcpHookTarget> mcpHookTarget;
    // The tools act on the SONG page's workspace (which re-lights its toolbar itself); copy,
    // paste, duplicate, the bounces and reverse go to its track area, and the menu is
    // refreshed after each command all the same.
    DesktopTimelineEditMenu timelineEditMenu {
        { .syncToolButtons = {},
          .toolChanged =
              [this](int toolId) { ui->timelineWorkspace.setEditTool(static_cast<TimelineEditTool>(toolId)); },
          .commands = { .copy = [this] { ui->timelineWorkspace.trackArea().copySelectedTimelineItem(); },
                        .paste = [this] { ui->timelineWorkspace.trackArea().pasteTimelineClipboardAtPlayhead(); },
                        .duplicate = [this] { ui->timelineWorkspace.trackArea().duplicateSelectedTimelineItem(); },
                        .bounceToNewTrack =
                            [this] { ui->timelineWorkspace.trackArea().bounceSelectionToNewTrackFromMenu(); },
                        .bounceInPlace =
                            [this] { ui->timelineWorkspace.trackArea().bounceSelectionInPlaceFromMenu(); },
                        .reverseAudioClip =
                            [this] { ui->timelineWorkspace.trackArea().reverseSelectedAudioClip(); } },
          .menuChanged =
              [this] {
                  if (onMenuStateChanged)
                      onMenuStateChanged();
              },
          .currentTool = [this] { return static_cast<int>(ui->timelineWorkspace.viewState().tool); } }
    };

    // --- Shortcuts, grid steps, bounces, LISTEN and the seek preview ---------------------------
public:
    // (DesktopControllerTimelineCommands.cpp) Each concern is a collaborator of its own.
    void wireTimelineCommands();
    // The controller's own keys: in the main window the menu runs the keys of its items.
    bool handleControllerShortcutKey(const juce::KeyPress& key);
    // The settings dialog's SHORTCUTS page hands a changed key over at once.
    void setShortcutTextFromSettings(SettingsShortcutAction action, const juce::String& text);
    void previewAutomationAtTimelineTick(std::int64_t tick);
    void showBounceProblem(const juce::String& message);
    DesktopShortcutDispatch::Commands shortcutCommands();
    DesktopSongGridStepper::Ports songGridPorts();
    DesktopTimelineBounceCommands::Ports bounceCommandPorts();
    DesktopTimelineListen::Ports listenPorts();
private:
    DesktopShortcutDispatch shortcutDispatch { shortcutTexts, shortcutCommands() };
    DesktopSongGridStepper songGridStepper { songGridPorts() };
    DesktopTimelineBounceCommands bounceCommands { bounceCommandPorts() };
    DesktopTimelineListen timelineListen { listenPorts() };

    // --- MCP commands, plug-in runtime reports and the MCP switch ---------------------------------
public:
    // (DesktopControllerMcpCommands.cpp) The timeline tools, the device, import, palette and
    // workspace hooks and the agent's plug-in requests, each a collaborator of its own.
    juce::var handleTimelineMcpTool(const juce::String& action, const juce::var& arguments);
    void handleExternalPluginRuntimeProblem(const std::string& effectId, const ExternalPluginLoadResult& result);
    void setMcpServerEnabledFromUi(bool enabled);
    void regenerateMcpTokenFromUi();
    DesktopTimelineMcpTool::Ports timelineMcpToolPorts();
    DesktopTimelineRecordingState timelineRecordingState();
    DesktopAudioSettingsMcp::Ports audioSettingsMcpPorts();
    DesktopUiWorkspaceMcp::Ports uiWorkspaceMcpPorts();
    DesktopAgentPluginConsent::Ports agentPluginConsentPorts();
    DesktopMcpServerSwitch::Ports mcpServerSwitchPorts();
private:
    DesktopTimelineMcpTool timelineMcpTool { timelineMcpToolPorts() };
    DesktopAudioSettingsMcp audioSettingsMcp { audioSettingsMcpPorts() };
    DesktopUiWorkspaceMcp uiWorkspaceMcp { uiWorkspaceMcpPorts() };
    DesktopAgentPluginConsent agentPluginConsent { agentPluginConsentPorts() };
    DesktopMcpServerSwitch mcpServerSwitch { mcpServerSwitchPorts() };

    DesktopExternalAudioDrag::Renders makeExternalAudioDragRenders();
    DesktopControllerView& view();
    void applyWorkspaceWindowState(const DesktopWorkspaceWindowState& state);
    // Flags of the controller's own steps, named at the call: whether a window state or metronome
    // setting is stored, whether the metronome dialog shows it, whether closing the clip editor
    // gives the timeline the focus, and where a MIDI learn started.
    static constexpr bool persisted = true, notPersisted = false;
    static constexpr bool updatingModal = true, notUpdatingModal = false;
    static constexpr bool refocusingTimeline = true, keepingFocus = false;
    static constexpr bool learnFromSettings = true, learnFromWorkspace = false;
    void applyMetronomeSettings(const DesktopMetronomeSettings& settings);
    void refreshMidiMappingPresetList(const juce::String& presetToSelect);
    // The settings page's mapping list from the session's mappings.
    void refreshMidiMappingSettingsList();
    void showCrashRecoveryOverlayIfNeeded();
    // How many device inputs the armed timeline tracks need; none until tracks can be armed.
    // The device inputs the armed audio tracks record from.
    int requiredHardwareInputChannelCount() const;

    // Construction, after the members exist.
    void registerAsThemeAndSessionListener() override;
    void loadStoredTheme() override;
    void loadShortcutTexts() override;
    void configureAssetStore() override;
    // The store for the session's present folders, rebuilt first when the project moved.
    const project::ProjectAssetStore* currentAssetStore();
    // The arrangement's audio clips, with their files resolved through the asset store.
    void publishTimelineAudioClipsToAuditionEngine();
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
    // The device's inputs made to match what the armed tracks record; after a change the AUDIO
    // page and the diagnostics follow. The device layer's error text, empty when all is well.
    juce::String syncTimelineHardwareInputState();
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
    void projectPlaybackTargetChanged(runtime::ProjectSession&) override;
    void projectOperationChanged(runtime::ProjectSession&) override;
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
