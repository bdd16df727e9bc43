/*
 * Binds the callbacks of the agent service to one target object, so that the service can act on
 * the application without knowing its class. Most hooks forward their arguments and return the
 * target's answer unchanged. The others add what a caller outside the interface needs: a guard
 * before an undo gesture opens, a settings page refresh after a change, or the state read back
 * after an action that returns nothing.
 */
#include "desktop/controller/mcp/DesktopMcpHooks.h"

#include "mcp/McpJson.h"

namespace nolk::desktop
{

using mcp::json::object;

// Both lists keep the order they are given in, and an empty one becomes an empty array, so the two
// keys are present in every answer.
juce::var midiOutputsAndAudioInputsVar(const std::vector<DesktopMcpMidiOutput>& outputs,
                                       const std::vector<DesktopMcpAudioInput>& inputs)
{
    juce::Array<juce::var> outputList;
    for (const auto& output : outputs)
        outputList.add(object({ { "identifier", output.identifier }, { "displayName", output.displayName } }));
    juce::Array<juce::var> inputList;
    for (const auto& input : inputs)
        inputList.add(object({ { "identifier", input.identifier },
                                   { "firstChannel", input.firstChannel },
                                   { "channelCount", input.channelCount },
                                   { "displayName", input.displayName } }));
    return object({ { "ok", true }, { "midiOutputs", outputList }, { "audioInputs", inputList } });
}

// Filled member by member in the bundle's own order.
DesktopMcpServiceCallbacks makeDesktopMcpServiceCallbacks(DesktopMcpHookTarget& target)
{
    // Each lambda copies this bare pointer and nothing here owns the target, so it must outlive
    // the returned bundle and every copy of it.
    auto* t = &target;
    DesktopMcpServiceCallbacks hooks;
    hooks.play = [t] { t->handleTransportPlayOverride(); };
    hooks.pause = [t] { t->pauseTransport(); };
    hooks.stop = [t] { t->handleTransportStopOverride(); };
    hooks.recordArm = [t] { t->handleTransportRecordOverride(); };
    hooks.panic = [t] { t->killAllAudioNow(); };
    hooks.loadProject = [t](const juce::File& file, bool allowDiscard) {
        return t->loadProjectFromMcp(file, allowDiscard);
    };

    // A gesture opened while the manager replays history would record the replay as an edit,
    // and a second begin would lose the open one's start.
    hooks.beginSequencerUndoGesture = [t](const juce::String& name) {
        // Refusing with false leaves an already open gesture untouched; a caller that gets false
        // has opened nothing and must not finish it.
        if (t->isSequencerUndoGestureOpen() || t->isUndoManagerPerformingUndoOrRedo())
            return false;
        t->beginSequencerUndoGesture(name);
        // The state is read back instead of assuming success, so true means a gesture is really
        // open.
        return t->isSequencerUndoGestureOpen();
    };
    hooks.finishSequencerUndoGesture = [t] { t->finishSequencerUndoGesture(); };
    // Guarded like the sequencer gesture, but against its own kind only: an open sequencer gesture
    // does not block a project one here.
    hooks.beginProjectUndoGesture = [t](const juce::String& name) {
        if (t->isProjectSnapshotUndoGestureOpen() || t->isUndoManagerPerformingUndoOrRedo())
            return false;
        t->beginProjectSnapshotUndoGesture(name);
        return t->isProjectSnapshotUndoGestureOpen();
    };
    hooks.finishProjectUndoGesture = [t] { t->finishProjectSnapshotUndoGesture({}); };
    // The two cancel hooks differ in what happens to edits made since the gesture began: only the
    // second asks the target to restore the start state.
    hooks.cancelProjectUndoGesture = [t] { t->cancelProjectSnapshotUndoGesture(); };
    hooks.cancelProjectUndoGestureAndRestore = [t] { t->cancelProjectSnapshotUndoGestureAndRestoreStart(); };

    hooks.browserTool = [t](const juce::String& action, const juce::var& arguments) {
        return t->handleMcpBrowserTool(action, arguments);
    };
    hooks.openPadInstrumentEditor = [t](const domain::PadTrackId& pad) { return t->openPadInstrumentEditor(pad); };
    hooks.openInstrumentTrackEditor = [t](std::uint64_t trackId) { return t->openInstrumentTrackEditor(trackId); };
    // Both device lists are fetched again on each call, so devices that come and go show up
    // without rebuilding the hooks.
    hooks.midiInstrumentIoState = [t] {
        return midiOutputsAndAudioInputsVar(t->availableMidiOutputs(), t->availableAudioInputPairs());
    };

    // From here to the inverted pads, the target builds the whole answer, including any error; a
    // change to its fields belongs there and not in these forwards.
    hooks.metronomeState = [t] { return t->metronomeSettingsStateVar(); };
    hooks.applyMetronomeSettings = [t](const juce::var& arguments) { return t->applyMetronomeSettingsFromMcp(arguments); };
    hooks.audioDeviceSettingsState = [t] { return t->audioDeviceSettingsStateVar(); };
    hooks.applyAudioBlockSize = [t](const juce::var& arguments) { return t->applyAudioBlockSizeFromMcp(arguments); };
    hooks.applyAudioInputChannel = [t](const juce::var& arguments) {
        return t->applyAudioInputChannelFromMcp(arguments);
    };
    hooks.audioImportSettingsState = [t] { return t->audioImportSettingsStateVar(); };
    hooks.applyAudioImportSettings = [t](const juce::var& arguments) {
        return t->applyAudioImportSettingsFromMcp(arguments);
    };
    hooks.themePaletteState = [t] { return t->uiThemePaletteStateForMcp(); };
    hooks.setThemePalettePreset = [t](const juce::String& id) { return t->setThemePalettePresetFromMcp(id); };
    hooks.invertPadsState = [t] { return t->uiInvertPadsStateForMcp(); };
    hooks.setInvertPads = [t](bool enabled) { return t->setInvertPadsFromMcp(enabled); };

    hooks.workspaceWindowState = [t] { return t->workspaceWindowStateForMcp(); };
    // The toggle is the same call the interface makes and its result is not used here, so the
    // window state is read afterwards and describes the outcome.
    hooks.toggleWorkspace = [t] {
        t->toggleWorkspaceVisibilityFromUi();
        return t->workspaceWindowStateForMcp();
    };
    // Names the wanted state rather than flipping it, and answers with the state as it stands
    // after the call, which is what a caller should check.
    hooks.setWorkspaceDetached = [t](bool detached) {
        if (detached)
            t->detachWorkspaceFromUi();
        else
            t->attachWorkspaceFromUi();
        return t->workspaceWindowStateForMcp();
    };
    hooks.setWorkspacePanePage = [t](const juce::String& pane, const juce::String& page) {
        return t->setWorkspacePanePageFromMcp(pane, page);
    };
    hooks.setWorkspaceSplitRatio = [t](float ratio) { return t->setDetachedWorkspaceSplitRatioFromMcp(ratio); };

    hooks.scanFormatModeId = [t] { return t->scanFormatModeId(); };
    hooks.scanFormatModeLabel = [t] { return t->scanFormatModeLabel(); };
    hooks.setScanFormatModeId = [t](const juce::String& id) {
        // The result is kept while the settings page is brought up to date, which happens whether
        // or not the mode changed.
        const auto changed = t->setScanFormatModeId(id);
        t->showScanFormatModeInSettings();
        return changed;
    };
    hooks.scannedPlugins = [t] { return t->scannedPlugins(); };
    hooks.effectPlugins = [t] { return t->availableEffectPlugins(); };
    hooks.setScannedPluginEnabled = [t](const juce::String& identifier, bool enabled) {
        // Change first, then refresh, so the page reads the new state; the result is held across
        // the refresh and returned as it was. DesktopAgentPluginConsent counts on this for a
        // direct disable, which it does not refresh itself. Its allow callback runs after the
        // request has returned and therefore does its own refresh.
        const auto result = t->setScannedPluginEnabled(identifier, enabled);
        t->refreshSettingsVstPlugins();
        return result;
    };
    hooks.customScanPaths = [t] { return t->customScanPaths(); };
    hooks.addCustomScanPath = [t](const juce::File& folder) {
        // The scan path list is refreshed even when the folder was not added, so the page matches
        // the host either way.
        const auto result = t->addCustomScanPath(folder);
        t->refreshSettingsVstScanPaths();
        return result;
    };
    hooks.removeCustomScanPath = [t](const juce::File& folder) {
        // Same order as for adding: the page must be refreshed after the removal or it would still
        // list the folder.
        const auto result = t->removeCustomScanPath(folder);
        t->refreshSettingsVstScanPaths();
        return result;
    };

    hooks.timelineTool = [t](const juce::String& action, const juce::var& arguments) {
        return t->handleTimelineMcpTool(action, arguments);
    };
    // All four arguments pass through unchecked here, the expected generation included; judging
    // them is left to the target.
    hooks.requestTimelineStemSeparation = [t](const juce::String& stem,
                                              const runtime::TimelineBounceRenderRequest& request,
                                              bool importBackTrack, std::int32_t expectedGeneration) {
        return t->requestTimelineStemSeparationFromMcp(stem, request, importBackTrack, expectedGeneration);
    };
    hooks.timelineStemSeparationJob = [t](const juce::String& jobId) {
        return t->timelineStemSeparationJobForMcp(jobId);
    };
    hooks.cancelTimelineStemSeparation = [t](const juce::String& jobId) {
        return t->cancelTimelineStemSeparationFromMcp(jobId);
    };
    hooks.cancelAudioMidiExtraction = [t] {
        // Sampled before the cancel, so cancelRequested tells whether this call asked for one.
        // With nothing running the answer is still ok, with cancelRequested false. running is read
        // again afterwards and may still be true, because the call only requests the cancel; a
        // caller should not take the answer as proof that the work has ended.
        const auto wasRunning = t->isAudioMidiExtractionRunning();
        if (wasRunning)
            t->requestAudioMidiExtractionCancel();
        return object({ { "ok", true },
                            { "cancelRequested", wasRunning },
                            { "running", t->isAudioMidiExtractionRunning() } });
    };

    // The diagnostics hooks are plain forwards as well: what they gather, write or delete is
    // decided wholly by the target.
    hooks.diagnosticsState = [t] { return t->desktopDiagnosticsStateForMcp(); };
    hooks.exportSupportBundle = [t] { return t->exportDesktopSupportBundleForMcp(); };
    hooks.requestSafeMode = [t] { return t->requestDesktopSafeModeForMcp(); };
    hooks.listDiagnosticSessions = [t] { return t->listDiagnosticSessionsForMcp(); };
    hooks.lastCrashSummary = [t] { return t->lastCrashSummaryForMcp(); };
    hooks.clearOldDiagnostics = [t] { return t->clearOldDiagnosticsForMcp(); };
    return hooks;
}

} // namespace nolk::desktop
