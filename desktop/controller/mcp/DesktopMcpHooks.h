#pragma once

#include "mcp/DesktopMcpServiceCallbacks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop
{

// One MIDI output and one stereo input pair as the MCP device listing reports them.
struct DesktopMcpMidiOutput
{
    juce::String identifier;
    juce::String displayName;
};

struct DesktopMcpAudioInput
{
    juce::String identifier;
    int firstChannel = 0;
    int channelCount = 0;
    juce::String displayName;
};

// What the MCP hooks call on the controller: one operation per hook, named as the controller
// names it. The bundle below adds only the guards and the two objects the hooks build
// themselves, so that a double of this interface shows what each hook does.
class DesktopMcpHookTarget
{
public:
    virtual ~DesktopMcpHookTarget() = default;

    // Transport.
    virtual bool handleTransportPlayOverride() = 0;
    virtual bool handleTransportStopOverride() = 0;
    virtual bool handleTransportRecordOverride() = 0;
    // Pauses the engine's sequencer, stops the session's transport and re-applies the metronome.
    virtual void pauseTransport() = 0;
    virtual void killAllAudioNow() = 0;
    virtual juce::var loadProjectFromMcp(const juce::File& project, bool allowDiscardUnsaved) = 0;

    // Undo gestures.
    virtual bool isUndoManagerPerformingUndoOrRedo() const = 0;
    virtual bool isSequencerUndoGestureOpen() const = 0;
    virtual void beginSequencerUndoGesture(const juce::String& name) = 0;
    virtual void finishSequencerUndoGesture() = 0;
    virtual bool isProjectSnapshotUndoGestureOpen() const = 0;
    virtual void beginProjectSnapshotUndoGesture(const juce::String& name) = 0;
    virtual void finishProjectSnapshotUndoGesture(const juce::String& name) = 0;
    virtual void cancelProjectSnapshotUndoGesture() = 0;
    virtual void cancelProjectSnapshotUndoGestureAndRestoreStart() = 0;

    // Editors and devices.
    virtual juce::var handleMcpBrowserTool(const juce::String& action, const juce::var& arguments) = 0;
    virtual bool openPadInstrumentEditor(const domain::PadTrackId& padTrackId) = 0;
    virtual bool openInstrumentTrackEditor(std::uint64_t trackId) = 0;
    virtual std::vector<DesktopMcpMidiOutput> availableMidiOutputs() const = 0;
    virtual std::vector<DesktopMcpAudioInput> availableAudioInputPairs() const = 0;

    // Settings.
    virtual juce::var metronomeSettingsStateVar() const = 0;
    virtual juce::var applyMetronomeSettingsFromMcp(const juce::var& arguments) = 0;
    virtual juce::var audioDeviceSettingsStateVar() const = 0;
    virtual juce::var applyAudioBlockSizeFromMcp(const juce::var& arguments) = 0;
    virtual juce::var applyAudioInputChannelFromMcp(const juce::var& arguments) = 0;
    virtual juce::var audioImportSettingsStateVar() const = 0;
    virtual juce::var applyAudioImportSettingsFromMcp(const juce::var& arguments) = 0;
    virtual juce::var uiThemePaletteStateForMcp() const = 0;
    virtual juce::var setThemePalettePresetFromMcp(const juce::String& presetId) = 0;
    virtual juce::var uiInvertPadsStateForMcp() const = 0;
    virtual juce::var setInvertPadsFromMcp(bool enabled) = 0;

    // The lower workspace window.
    virtual juce::var workspaceWindowStateForMcp() const = 0;
    virtual void toggleWorkspaceVisibilityFromUi() = 0;
    virtual void detachWorkspaceFromUi() = 0;
    virtual void attachWorkspaceFromUi() = 0;
    virtual juce::var setWorkspacePanePageFromMcp(const juce::String& pane, const juce::String& page) = 0;
    virtual juce::var setDetachedWorkspaceSplitRatioFromMcp(float ratio) = 0;

    // The plug-in host and the settings pages that show it.
    virtual juce::String scanFormatModeId() const = 0;
    virtual juce::String scanFormatModeLabel() const = 0;
    virtual bool setScanFormatModeId(const juce::String& id) = 0;
    virtual void showScanFormatModeInSettings() = 0;
    virtual std::vector<McpExternalPluginListItem> scannedPlugins() const = 0;
    virtual std::vector<domain::ExternalPluginInsertState> availableEffectPlugins() const = 0;
    virtual bool setScannedPluginEnabled(const juce::String& identifier, bool enabled) = 0;
    virtual void refreshSettingsVstPlugins() = 0;
    virtual juce::Array<juce::File> customScanPaths() const = 0;
    virtual bool addCustomScanPath(const juce::File& folder) = 0;
    virtual bool removeCustomScanPath(const juce::File& folder) = 0;
    virtual void refreshSettingsVstScanPaths() = 0;

    // The song timeline, stem separation and audio-to-MIDI extraction.
    virtual juce::var handleTimelineMcpTool(const juce::String& action, const juce::var& arguments) = 0;
    virtual juce::var requestTimelineStemSeparationFromMcp(const juce::String& stem,
                                                           const runtime::TimelineBounceRenderRequest& request,
                                                           bool importBackTrack, std::int32_t expectedGeneration) = 0;
    virtual juce::var timelineStemSeparationJobForMcp(const juce::String& jobId) = 0;
    virtual juce::var cancelTimelineStemSeparationFromMcp(const juce::String& jobId) = 0;
    virtual bool isAudioMidiExtractionRunning() const = 0;
    // Sets the running extraction's cancel flag; false when it has none.
    virtual bool requestAudioMidiExtractionCancel() = 0;

    // Diagnostics.
    virtual juce::var desktopDiagnosticsStateForMcp() = 0;
    virtual juce::var exportDesktopSupportBundleForMcp() = 0;
    virtual juce::var requestDesktopSafeModeForMcp() = 0;
    virtual juce::var listDiagnosticSessionsForMcp() = 0;
    virtual juce::var lastCrashSummaryForMcp() = 0;
    virtual juce::var clearOldDiagnosticsForMcp() = 0;
};

// The MCP service's 52 hooks, each calling `target`, which must outlive the bundle.
DesktopMcpServiceCallbacks makeDesktopMcpServiceCallbacks(DesktopMcpHookTarget& target);

// {"ok": true, "midiOutputs": [...], "audioInputs": [...]}.
juce::var midiOutputsAndAudioInputsVar(const std::vector<DesktopMcpMidiOutput>& outputs,
                                       const std::vector<DesktopMcpAudioInput>& inputs);

} // namespace nolk::desktop
