/*
 * Gathers the std::function hooks through which the MCP service reaches the desktop, together with
 * the texts for hooks that are empty. The service's browserTool and timelineTool show the pattern:
 * hook and text go side by side into one forwarding call, so renaming or adding one means touching
 * the other. Hooks returning juce::var give a structured answer, while those returning bool give
 * only yes or no, so a reason for failure has to come from the text. The struct can be moved but
 * not copied, which leaves one owner for whatever state the hooks capture.
 */
#pragma once

// What the MCP tools need of the desktop (its UI, settings and services), as hooks the
// controller fills when it creates the service. Every member may be empty: a tool checks its
// hook first and fails with the member's text below when it is.
#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "mcp/McpExternalPluginListItem.h"
#include "runtime/TimelineBounceRenderRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nolk::desktop
{

// Calling an empty std::function throws std::bad_function_call, which is why a caller tests a hook
// before invoking it. A new hook starts out empty until the controller fills it.
struct DesktopMcpServiceCallbacks
{
    // Transport; empty members make their actions do nothing.
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> stop;
    std::function<void()> recordArm;
    std::function<void()> panic;

    // The caller states with each call whether unsaved edits may be dropped, so no earlier answer
    // is carried over.
    std::function<juce::var(const juce::File& project, bool allowDiscardUnsaved)> loadProject;

    // Undo gestures (see McpUndoGesture): optional; without them an edit records no undo step.
    std::function<bool(const juce::String& stepName)> beginSequencerUndoGesture;
    // Returns nothing, so the bool from beginSequencerUndoGesture is the only sign a caller gets
    // about the gesture.
    std::function<void()> finishSequencerUndoGesture;
    // False means no gesture was opened. That case is separate from an empty hook, which merely
    // leaves the edit without an undo step.
    std::function<bool(const juce::String& stepName)> beginProjectUndoGesture;
    std::function<void()> finishProjectUndoGesture;
    // The sequencer gesture has no counterpart to the two cancel hooks: through this struct it can
    // only be finished.
    std::function<void()> cancelProjectUndoGesture;
    std::function<void()> cancelProjectUndoGestureAndRestore;

    // One hook serves the whole browser: the action is a string and its arguments an untyped var,
    // so a new action changes no signature here, but a misspelt one still compiles.
    std::function<juce::var(const juce::String& action, const juce::var& arguments)> browserTool;
    // The bool carries no reason. The matching text says the editor "could not be opened", wording
    // that fits a false return as well as an empty hook.
    std::function<bool(const domain::PadTrackId& padTrackId)> openPadInstrumentEditor;
    std::function<bool(std::uint64_t audioTrackId)> openInstrumentTrackEditor;
    std::function<juce::var()> midiInstrumentIoState;

    // Settings: "state" hooks describe, "apply" hooks change and return the new state or
    // {"ok": false, "error"}.
    std::function<juce::var()> metronomeState;
    std::function<juce::var(const juce::var& arguments)> applyMetronomeSettings;
    std::function<juce::var()> audioDeviceSettingsState;
    // Block size and input channel have a hook each but a single state hook,
    // audioDeviceSettingsState, and one shared text.
    std::function<juce::var(const juce::var& arguments)> applyAudioBlockSize;
    std::function<juce::var(const juce::var& arguments)> applyAudioInputChannel;
    std::function<juce::var()> audioImportSettingsState;
    std::function<juce::var(const juce::var& arguments)> applyAudioImportSettings;
    std::function<juce::var()> themePaletteState;
    std::function<juce::var(const juce::String& preset)> setThemePalettePreset;
    std::function<juce::var()> invertPadsState;
    // Takes the wanted value instead of flipping the current one, so repeating a call asks for the
    // same state.
    std::function<juce::var(bool enabled)> setInvertPads;

    // The lower workspace window.
    std::function<juce::var()> workspaceWindowState;
    // Takes no wanted state, so a tool that needs a particular one has to read
    // workspaceWindowState first. setWorkspaceDetached differs in naming its target.
    std::function<juce::var()> toggleWorkspace;
    std::function<juce::var(bool detached)> setWorkspaceDetached;
    std::function<juce::var(const juce::String& pane, const juce::String& page)> setWorkspacePanePage;
    std::function<juce::var(float ratio)> setWorkspaceSplitRatio;

    // Plug-in scanning.
    std::function<juce::String()> scanFormatModeId;
    // The id is what setScanFormatModeId takes back; the label is a separate string and should not
    // be passed there.
    std::function<juce::String()> scanFormatModeLabel;
    std::function<bool(const juce::String& modeId)> setScanFormatModeId;
    // Returned by value, so the caller holds a snapshot that later scans do not change.
    std::function<std::vector<McpExternalPluginListItem>()> scannedPlugins;
    std::function<std::vector<domain::ExternalPluginInsertState>()> effectPlugins;
    // The plug-in is named by its identifier, not by its position in scannedPlugins, so a list
    // that changes between the two calls does not shift the choice to another entry.
    std::function<bool(const juce::String& identifier, bool enabled)> setScannedPluginEnabled;
    std::function<juce::Array<juce::File>()> customScanPaths;
    std::function<bool(const juce::File& folder)> addCustomScanPath;
    std::function<bool(const juce::File& folder)> removeCustomScanPath;

    // The song timeline, stem separation and audio-to-MIDI extraction.
    std::function<juce::var(const juce::String& action, const juce::var& arguments)> timelineTool;
    // Separation is handled as a job: timelineStemSeparationJob and cancelTimelineStemSeparation
    // each take a job id, so following and stopping it are calls of their own.
    std::function<juce::var(const juce::String& stem, const runtime::TimelineBounceRenderRequest& request,
                            bool importBackTrack, std::int32_t expectedGeneration)>
        requestTimelineStemSeparation;
    std::function<juce::var(const juce::String& jobId)> timelineStemSeparationJob;
    std::function<juce::var(const juce::String& jobId)> cancelTimelineStemSeparation;
    // Takes no job id, unlike the stem separation cancel, so a caller cannot say which extraction
    // it means.
    std::function<juce::var()> cancelAudioMidiExtraction;

    // Diagnostics.
    std::function<juce::var()> diagnosticsState;
    std::function<juce::var()> exportSupportBundle;
    std::function<juce::var()> requestSafeMode;
    std::function<juce::var()> listDiagnosticSessions;
    std::function<juce::var()> lastCrashSummary;
    std::function<juce::var()> clearOldDiagnostics;

    // Has to be spelled out, because declaring any other constructor removes the implicit default
    // one.
    DesktopMcpServiceCallbacks() = default;
    // The deleted copy members would suppress the implicit moves; without these two lines the
    // struct could be neither copied nor moved.
    DesktopMcpServiceCallbacks(DesktopMcpServiceCallbacks&&) = default;
    DesktopMcpServiceCallbacks& operator=(DesktopMcpServiceCallbacks&&) = default;
    // Passing the hooks by value by mistake fails to compile instead of duplicating the state they
    // capture.
    DesktopMcpServiceCallbacks(const DesktopMcpServiceCallbacks&) = delete;
    DesktopMcpServiceCallbacks& operator=(const DesktopMcpServiceCallbacks&) = delete;
    ~DesktopMcpServiceCallbacks() = default;
};

// What a tool answers when the hook it needs is empty, named after that hook.
namespace unavailableHook
{
// The constants may share names with the hooks because they live in a namespace and not in the
// struct. Being inline, they have one definition however many sources include this header.
inline constexpr const char* loadProject = "Project loading is unavailable";
// Named after a use and not a single hook; the wording covers a begin hook that returned false.
inline constexpr const char* beginProjectUndoGestureForJob = "Could not start undo gesture; another edit may be active";
inline constexpr const char* browserTool = "Browser workspace is not available";
inline constexpr const char* openPadInstrumentEditor = "Instrument editor could not be opened";
inline constexpr const char* openInstrumentTrackEditor = "Instrument track editor could not be opened";
inline constexpr const char* midiInstrumentIoState = "MIDI instrument IO provider unavailable";
inline constexpr const char* applyMetronomeSettings = "Metronome settings are not available in this host";
// This text and the next three are named after a setting, since one text serves both the state
// hook and the hooks that change it.
inline constexpr const char* audioDeviceSettings = "Audio device settings are not available in this host";
inline constexpr const char* audioImportSettings = "Audio import settings are not available in this host";
inline constexpr const char* themePalette = "UI theme palette settings are not available in this host";
inline constexpr const char* invertPads = "UI invert pads setting is not available in this host";
inline constexpr const char* workspaceWindowState = "Workspace window state is unavailable";
inline constexpr const char* toggleWorkspace = "Workspace toggle is unavailable";
inline constexpr const char* setWorkspaceDetached = "Workspace detach control is unavailable";
inline constexpr const char* setWorkspacePanePage = "Workspace pane page control is unavailable";
inline constexpr const char* setWorkspaceSplitRatio = "Workspace split control is unavailable";
// Shared by scanFormatModeId and scanFormatModeLabel; the setter has its own text below.
inline constexpr const char* scanFormatMode = "Plugin scan format provider is unavailable";
inline constexpr const char* setScanFormatModeId = "Plugin scan format setter is unavailable";
inline constexpr const char* scannedPlugins = "Scanned plugin provider is unavailable";
inline constexpr const char* effectPlugins = "External insert plugin provider is unavailable";
inline constexpr const char* setScannedPluginEnabled = "Scanned plugin enabled setter is unavailable";
inline constexpr const char* customScanPaths = "VST scan path provider is unavailable";
inline constexpr const char* addCustomScanPath = "VST scan path add provider is unavailable";
inline constexpr const char* removeCustomScanPath = "VST scan path remove provider is unavailable";
inline constexpr const char* timelineTool = "Timeline workspace is not available";
inline constexpr const char* requestTimelineStemSeparation = "Stem separation is not available in this host";
inline constexpr const char* timelineStemSeparationJob = "Stem separation job status is not available in this host";
inline constexpr const char* cancelTimelineStemSeparation = "Stem separation cancellation is not available in this host";
inline constexpr const char* cancelAudioMidiExtraction =
    "Audio MIDI extraction cancellation is not available in this host";
inline constexpr const char* diagnosticsState = "Desktop diagnostics are unavailable";
inline constexpr const char* exportSupportBundle = "Desktop support bundle export is unavailable";
inline constexpr const char* requestSafeMode = "Desktop safe mode request is unavailable";
inline constexpr const char* listDiagnosticSessions = "Diagnostic session listing is unavailable";
inline constexpr const char* lastCrashSummary = "Last crash summary is unavailable";
inline constexpr const char* clearOldDiagnostics = "Clearing old diagnostics is unavailable";
} // namespace unavailableHook

} // namespace nolk::desktop
