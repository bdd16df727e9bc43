// The SONG page's commands: the 28 shortcuts and their hand-over from the settings dialog, the
// grid steps, both bounces and the live bounce of a MIDI-instrument pad, LISTEN, and the
// automation preview of a seek.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

// Builds the table of actions that the shortcut dispatch runs. The lambdas capture this and look
// up the engine, the pages and the dialog at each key press, so they act on the state of that
// moment and must not be called after the controller is gone. Several lead to the same methods as
// the buttons and menus, which keeps undo and refresh the same on both ways.
DesktopShortcutDispatch::Commands DesktopPlayerComponent::Impl::shortcutCommands()
{
    DesktopShortcutDispatch::Commands commands;
    commands.saveProject = [this] { projectLifecycle->beginSaveProject({}); };
    commands.saveProjectAs = [this] { projectLifecycle->beginSaveProjectAs({}); };
    commands.undo = [this] {
        // The conditions are tested from left to right, so undoVisibleStep comes last and runs
        // only on the message thread, with a step to undo and a name to show for it. The page is
        // refreshed only if that step succeeded.
        auto& undo = core->undoService;
        if (juce::MessageManager::existsAndIsCurrentThread() && undo.canUndo() && !undo.visibleUndoNames().empty()
            && undo.undoVisibleStep())
            refreshAfterUndoRedo();
    };
    commands.redo = [this] { redoFromUi(); };
    commands.openSettings = [this] { openSettingsModal(); };
    commands.openRender = [this] { openRenderModal(); };
    // The number must be that of a Page value, since the cast does not check it.
    commands.selectPage = [this](int page) { ui->modeBar.choosePage(static_cast<Page>(page)); };
    commands.stepSongGrid = [this](int step) { songGridStepper.setSongTimelineGridFromUiWithUndo(step); };
    commands.toggleWorkspace = [this] { toggleWorkspaceVisibilityFromUi(); };
    commands.toggleLoop = [this] {
        auto& engine = *core->engine;
        // The engine holds the loop state, so it is inverted there and the footer is refreshed
        // afterwards.
        engine.setSequencerSongLoopEnabled(!engine.getSequencerSongLoopEnabled());
        auto& footer = ui->transportFooter;
        footer.refresh();
        // The change did not come from the footer itself, so its listener is called here by hand.
        if (footer.onLoopChanged)
            footer.onLoopChanged();
    };
    commands.duplicate = [this] { return ui->timelineWorkspace.trackArea().duplicateSelectedTimelineItem(); };
    commands.bounceToNewTrack = [this] { return ui->timelineWorkspace.trackArea().bounceSelectionToNewTrackFromMenu(); };
    commands.bounceInPlace = [this] { return ui->timelineWorkspace.trackArea().bounceSelectionInPlaceFromMenu(); };
    commands.reverseAudioClip = [this] { return ui->timelineWorkspace.trackArea().reverseSelectedAudioClip(); };
    commands.menuStateChanged = [this] {
        if (onMenuStateChanged)
            onMenuStateChanged();
    };
    // As with the page, the number must match a TimelineEditTool value.
    commands.setEditTool = [this](int tool) { ui->timelineWorkspace.setEditTool(static_cast<TimelineEditTool>(tool)); };
    commands.keyboardPanelShown = [this] { return ui != nullptr && ui->keyboardModal.isVisible(); };
    commands.focusKeyboardPanel = [this] {
        // Passing true also counts focus held by a child of the panel, so a control in use inside
        // it does not lose the focus.
        if (!ui->keyboardModal.hasKeyboardFocus(true))
            ui->keyboardModal.grabKeyboardFocus();
    };
    return commands;
}

bool DesktopPlayerComponent::Impl::handleDesktopShortcut(const juce::KeyPress& key)
{
    return shortcutDispatch.handleDesktopShortcut(key);
}

bool DesktopPlayerComponent::Impl::performShortcutAction(SettingsShortcutAction action)
{
    return shortcutDispatch.performShortcutAction(action);
}

bool DesktopPlayerComponent::Impl::handleControllerShortcutKey(const juce::KeyPress& key)
{
    // In a window with the menu bar, a key bound to a menu item runs through the menu's key
    // mappings, which the window hears after the controller: one path per key.
    auto* window = dynamic_cast<juce::DocumentWindow*>(getTopLevelComponent());
    // window is null if the top-level component is no DocumentWindow, for example while this
    // component has no parent and is its own top level.
    if (window != nullptr && window->getMenuBarComponent() != nullptr)
        return shortcutDispatch.handleMainWindowShortcut(key);
    // No menu bar can answer the key here, so the dispatch has to handle the menu's keys as well.
    return shortcutDispatch.handleDesktopShortcut(key);
}

void DesktopPlayerComponent::Impl::setShortcutTextFromSettings(SettingsShortcutAction action, const juce::String& text)
{
    // An action outside the table changes no text, as the index must lie between 0 and the count
    // less one. The menu is notified in either case.
    const auto id = static_cast<int>(action);
    if (id >= 0 && id < settingsShortcutActionCount)
        shortcutTexts[static_cast<std::size_t>(id)] = text;
    // The menu shows the new key and its key mappings answer to it from now on.
    if (onMenuStateChanged)
        onMenuStateChanged();
}

// Lets the grid stepper change the grid inside an undo gesture that it begins, finishes or cancels
// through the controller.
DesktopSongGridStepper::Ports DesktopPlayerComponent::Impl::songGridPorts()
{
    return { .session = core->session,
             .sequencer = core->sessionSequencer,
             .repaintTimeline =
                 [this] {
                     // The toolbar, the ruler and the track area are separate components, so each
                     // is repainted after a grid step.
                     auto& workspace = ui->timelineWorkspace;
                     workspace.toolbarStrip().repaint();
                     workspace.ruler().repaint();
                     workspace.trackArea().repaintTimelineArea();
                 },
             .beginUndoGesture = [this](const juce::String& name) { beginProjectSnapshotUndoGesture(name); },
             .finishUndoGesture = [this](const juce::String& name) { finishProjectSnapshotUndoGesture(name); },
             .cancelUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); } };
}

void DesktopPlayerComponent::Impl::showBounceProblem(const juce::String& message)
{
    showProblemOverlay("NOLK STUDIO", "Bounce failed", message);
}

// Hands the bounce commands what they need for both offline bounces and the live bounce. Undo
// comes in two kinds: the plain gesture goes through the controller's own methods, while the owned
// one is begun and cancelled directly on projectUndoGesture. A gesture has to be ended by the
// callback of its own kind.
DesktopTimelineBounceCommands::Ports DesktopPlayerComponent::Impl::bounceCommandPorts()
{
    return { .session = core->session,
             .sequencer = core->sessionSequencer,
             .engine = *core->engine,
             .liveBounce = liveBounce,
             .render =
                 [this](const runtime::TimelineBounceRenderRequest& request) {
                     // The stem separation renders through this same call, so a bounce and a
                     // separation of one request get their audio in the same way.
                     return core->session.renderTimelineBounceToTemporaryFile(*core->engine, request);
                 },
             .beginUndoGesture = [this](const juce::String& name) { beginProjectSnapshotUndoGesture(name); },
             .finishUndoGesture = [this] { finishProjectSnapshotUndoGesture({}); },
             .cancelUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); },
             .beginOwnedUndoGesture =
                 [this](const juce::String& name) {
                     return projectUndoGesture.beginOwnedProjectSnapshotUndoGesture(name);
                 },
             .cancelOwnedUndoGesture = [this] { projectUndoGesture.cancelOwnedProjectSnapshotUndoGesture(); },
             .showBounceProblem = [this](const juce::String& message) { showBounceProblem(message); },
             .recorderIsRecording = [this] { return inputRecorder.isRecording(); },
             .stopRecorder = [this] { return inputRecorder.stop(); },
             .deviceSampleRate =
                 [this] {
                     // 0.0 means that no device is open, so the rate has to be tested before
                     // anything is divided by it.
                     auto* device = core->deviceManager.getCurrentAudioDevice();
                     return device != nullptr ? device->getCurrentSampleRate() : 0.0;
                 },
             .ensureMidiOutputOpen =
                 [this](const domain::MidiInstrumentSource& source) { return ensureMidiInstrumentOutputOpen(source); },
             .armedAudioTrackIds = [this] { return view().armedAudioTrackIds(); },
             .setAudioTrackArmed =
                 [this](std::uint64_t trackId, bool armed) {
                     ui->timelineWorkspace.trackArea().setAudioTrackArmed(trackId, armed);
                 },
             .setAudioTrackInputSource =
                 [this](std::uint64_t trackId, const juce::String& sourceId) {
                     ui->timelineWorkspace.setAudioTrackInputSourceId(trackId, sourceId);
                 },
             .publishRoutingNow =
                 [this] { publishMixerRoutingToAuditionEngineNow(releaseStaleInserts, preparePluginsFirst); },
             .syncRecordingMetronomeState = [this] { syncRecordingMetronomeState(); },
             .countInEnabled = [this] { return metronomeSettings.countIn != 0; },
             .playSong = [this](bool countIn) { return transportHandlers.playSong(countIn); },
             .setPlayheadVisualReset = [this](bool reset) { view().setPlayheadVisualReset(reset); } };
}

void DesktopPlayerComponent::Impl::cancelActiveMidiInstrumentLiveBounce(const juce::String& message)
{
    bounceCommands.cancelActiveMidiInstrumentLiveBounce(message);
}

// Gives LISTEN a way to build a routing for a chosen tick and two ways back to normal: the
// timeline's audio clips and the usual routing. That routing is published with stale inserts kept
// and plug-ins left unprepared, whereas the bounce ports ask for the release and the preparation.
DesktopTimelineListen::Ports DesktopPlayerComponent::Impl::listenPorts()
{
    return { .engine = *core->engine,
             .buildRoutingAtTick =
                 [this](audio::MixerRoutingSnapshot& snapshot, std::int64_t tick) {
                     // Fills the snapshot the caller passes in, so the caller decides when to use
                     // it.
                     core->session.buildMixerRoutingSnapshot(snapshot, tick);
                 },
             .restoreTimelineAudioClips = [this] { publishTimelineAudioClipsToAuditionEngine(); },
             .publishNormalRouting =
                 [this] { publishMixerRoutingToAuditionEngineNow(keepStaleInserts, leavePluginsUnprepared); },
             .setPlayheadVisualReset = [this](bool reset) { view().setPlayheadVisualReset(reset); },
             .repaintTimeline = [this] { view().repaintTimeline(); } };
}

void DesktopPlayerComponent::Impl::previewAutomationAtTimelineTick(std::int64_t tick)
{
    routingPublisher.previewAutomationAtTimelineTick(tick);
}

// Needs ui and its workspace. The settings dialog must have been created before this call if a
// changed shortcut is to reach the controller.
void DesktopPlayerComponent::Impl::wireTimelineCommands()
{
    auto& workspace = ui->timelineWorkspace;
    // The workspace gets the label, the step and the test whether a step is possible. The step is
    // the same call the shortcut makes, so both ways can be undone.
    workspace.setSongGridControls([this] { return songGridStepper.songTimelineGridLabel(); },
                                  [this](int step) { songGridStepper.setSongTimelineGridFromUiWithUndo(step); },
                                  [this](int step) { return songGridStepper.canStepSongTimelineGrid(step); });
    workspace.onBounceSelectionToNewTrack = [this](const TimelineBounceSelection& selection) {
        bounceCommands.bounceTimelineSelectionToNewTrack(selection);
    };
    // The bounce in place also needs the lane, while the one to a new track is given the selection
    // alone.
    workspace.onBounceSelectionInPlace = [this](const TimelineBounceSelection& selection, std::uint64_t laneId) {
        bounceCommands.bounceTimelineSelectionInPlace(selection, laneId);
    };
    workspace.onStartListen = [this](const TimelineListenRequest& request) {
        timelineListen.startTimelineListen(request);
    };
    workspace.onStopListen = [this] { timelineListen.stopTimelineListen(); };
    // Each playhead position the workspace reports goes on to the routing publisher, so the
    // automation at the new tick can be previewed.
    workspace.onPlayheadMoved = [this](std::int64_t tick) { previewAutomationAtTimelineTick(tick); };
    if (ui->settingsModal != nullptr)
        ui->settingsModal->onShortcutChanged = [this](SettingsShortcutAction action, juce::String text) {
            // Stores the text and tells the menu, so the new key holds without a restart.
            setShortcutTextFromSettings(action, text);
        };
}

} // namespace nolk::desktop
