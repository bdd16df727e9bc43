// The MCP service's hook bundle against a recording double of the controller: every hook is
// set and reaches its own operation, the undo hooks refuse what would corrupt a gesture, and
// the two objects the hooks build themselves have their exact shape.
#include "desktop/controller/mcp/DesktopMcpHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace nolk::desktop;

// Stands in for the controller so that a test can see which operation a hook reached. Operations
// that change something append a fixed name to `calls`. The const queries cannot log, because
// `note` is not const, so they answer from the public fields or with a fixed literal. A test sets
// the fields, calls a hook and compares the log.
class RecordingHookTarget final : public DesktopMcpHookTarget
{
public:
    // Kept in call order and compared as a whole, so an extra, missing or swapped call fails a
    // test. Tests that reuse the target clear it between cases.
    std::vector<std::string> calls;
    bool performingUndo = false;
    // Set by the begin override below but not reset by finish, so a test that needs a closed
    // gesture has to reset it by hand. `projectGestureOpen` works the same way.
    bool sequencerGestureOpen = false;
    bool projectGestureOpen = false;
    // Holds the name from the latest begin that got through. A second begin reaching the target
    // would overwrite it, which is how a test can tell that the first gesture was kept.
    juce::String openProjectGestureName;
    bool detached = false;
    bool extractionRunning = false;
    // When false, a cancel request is accepted but the extraction goes on running, as with a job
    // that has not yet reacted.
    bool extractionStopsOnCancel = true;
    std::vector<DesktopMcpMidiOutput> midiOutputs;
    std::vector<DesktopMcpAudioInput> audioInputs;

    // Logs the call and hands the same name back as a string var. Overrides returning a var pass
    // it on, and those returning bool turn it into true.
    juce::var note(const std::string& name)
    {
        calls.push_back(name);
        return juce::var(juce::String(name));
    }

    // `note` returns a string var, so `isString()` is true here and one expression both logs the
    // call and reports success. The hooks therefore see these operations succeed, not refuse.
    bool handleTransportPlayOverride() override { return note("play").isString(); }
    bool handleTransportStopOverride() override { return note("stop").isString(); }
    bool handleTransportRecordOverride() override { return note("record").isString(); }
    void pauseTransport() override { note("pause"); }
    void killAllAudioNow() override { note("panic"); }
    juce::var loadProjectFromMcp(const juce::File&, bool) override { return note("loadProject"); }

    bool isUndoManagerPerformingUndoOrRedo() const override { return performingUndo; }
    bool isSequencerUndoGestureOpen() const override { return sequencerGestureOpen; }
    void beginSequencerUndoGesture(const juce::String&) override
    {
        note("beginSequencer");
        sequencerGestureOpen = true;
    }
    void finishSequencerUndoGesture() override { note("finishSequencer"); }
    bool isProjectSnapshotUndoGestureOpen() const override { return projectGestureOpen; }
    void beginProjectSnapshotUndoGesture(const juce::String& name) override
    {
        note("beginProject");
        projectGestureOpen = true;
        openProjectGestureName = name;
    }
    // The name goes into the log between brackets, so the expected entry `finishProject[]` shows
    // that the hook finishes the gesture with an empty name.
    void finishProjectSnapshotUndoGesture(const juce::String& name) override
    {
        note("finishProject[" + name.toStdString() + "]");
    }
    void cancelProjectSnapshotUndoGesture() override { note("cancelProject"); }
    void cancelProjectSnapshotUndoGestureAndRestoreStart() override { note("cancelProjectAndRestore"); }

    juce::var handleMcpBrowserTool(const juce::String&, const juce::var&) override { return note("browserTool"); }
    bool openPadInstrumentEditor(const nolk::domain::PadTrackId&) override { return note("padEditor").isString(); }
    bool openInstrumentTrackEditor(std::uint64_t) override { return note("trackEditor").isString(); }
    std::vector<DesktopMcpMidiOutput> availableMidiOutputs() const override { return midiOutputs; }
    std::vector<DesktopMcpAudioInput> availableAudioInputPairs() const override { return audioInputs; }

    juce::var metronomeSettingsStateVar() const override { return "metronomeState"; }
    juce::var applyMetronomeSettingsFromMcp(const juce::var&) override { return note("applyMetronome"); }
    juce::var audioDeviceSettingsStateVar() const override { return "audioDeviceState"; }
    juce::var applyAudioBlockSizeFromMcp(const juce::var&) override { return note("applyBlockSize"); }
    juce::var applyAudioInputChannelFromMcp(const juce::var&) override { return note("applyInputChannel"); }
    juce::var audioImportSettingsStateVar() const override { return "audioImportState"; }
    juce::var applyAudioImportSettingsFromMcp(const juce::var&) override { return note("applyAudioImport"); }
    juce::var uiThemePaletteStateForMcp() const override { return "themeState"; }
    juce::var setThemePalettePresetFromMcp(const juce::String&) override { return note("setTheme"); }
    juce::var uiInvertPadsStateForMcp() const override { return "invertPadsState"; }
    juce::var setInvertPadsFromMcp(bool) override { return note("setInvertPads"); }

    // Reads `detached` at the moment of the call, so a hook that asked before detaching or
    // attaching would answer with the old state.
    juce::var workspaceWindowStateForMcp() const override { return detached ? "detached" : "embedded"; }
    // Only logs and leaves `detached` as it is, so the state read after a toggle is the same as
    // before it.
    void toggleWorkspaceVisibilityFromUi() override { note("toggleWorkspace"); }
    void detachWorkspaceFromUi() override
    {
        note("detach");
        detached = true;
    }
    void attachWorkspaceFromUi() override
    {
        note("attach");
        detached = false;
    }
    juce::var setWorkspacePanePageFromMcp(const juce::String&, const juce::String&) override { return note("panePage"); }
    juce::var setDetachedWorkspaceSplitRatioFromMcp(float) override { return note("splitRatio"); }

    juce::String scanFormatModeId() const override { return "vst"; }
    juce::String scanFormatModeLabel() const override { return "VST"; }
    bool setScanFormatModeId(const juce::String&) override { return note("setScanMode").isString(); }
    void showScanFormatModeInSettings() override { note("showScanMode"); }
    std::vector<McpExternalPluginListItem> scannedPlugins() const override { return { {} }; }
    std::vector<nolk::domain::ExternalPluginInsertState> availableEffectPlugins() const override { return { {}, {} }; }
    bool setScannedPluginEnabled(const juce::String&, bool) override { return note("setPluginEnabled").isString(); }
    void refreshSettingsVstPlugins() override { note("refreshPlugins"); }
    juce::Array<juce::File> customScanPaths() const override { return { juce::File("/plugins") }; }
    bool addCustomScanPath(const juce::File&) override { return note("addScanPath").isString(); }
    bool removeCustomScanPath(const juce::File&) override { return note("removeScanPath").isString(); }
    void refreshSettingsVstScanPaths() override { note("refreshScanPaths"); }

    juce::var handleTimelineMcpTool(const juce::String&, const juce::var&) override { return note("timelineTool"); }
    juce::var requestTimelineStemSeparationFromMcp(const juce::String&, const nolk::runtime::TimelineBounceRenderRequest&,
                                                   bool, std::int32_t) override
    {
        return note("requestStems");
    }
    juce::var timelineStemSeparationJobForMcp(const juce::String&) override { return note("stemJob"); }
    juce::var cancelTimelineStemSeparationFromMcp(const juce::String&) override { return note("cancelStems"); }
    bool isAudioMidiExtractionRunning() const override { return extractionRunning; }
    // Returns true whether or not the extraction stops. The result alone cannot tell a caller if
    // it is still running; that takes a new call to `isAudioMidiExtractionRunning`.
    bool requestAudioMidiExtractionCancel() override
    {
        note("cancelExtraction");
        if (extractionStopsOnCancel)
            extractionRunning = false;
        return true;
    }

    juce::var desktopDiagnosticsStateForMcp() override { return note("diagnostics"); }
    juce::var exportDesktopSupportBundleForMcp() override { return note("supportBundle"); }
    juce::var requestDesktopSafeModeForMcp() override { return note("safeMode"); }
    juce::var listDiagnosticSessionsForMcp() override { return note("sessions"); }
    juce::var lastCrashSummaryForMcp() override { return note("crashSummary"); }
    juce::var clearOldDiagnosticsForMcp() override { return note("clearDiagnostics"); }
};

class DesktopMcpHooksTest : public ::testing::Test
{
protected:
    RecordingHookTarget target;
    // Built from `target`, so it must stay declared after it: members are initialised in
    // declaration order. The hooks read the target when they are called, which lets a test change
    // its fields later.
    DesktopMcpServiceCallbacks hooks = makeDesktopMcpServiceCallbacks(target);
};

// One row of the table test: a hook's name for failure messages, a check that it is set, a call
// with sample arguments, and the log that call must leave.
struct HookCase
{
    const char* member;
    std::function<bool(const DesktopMcpServiceCallbacks&)> isSet;
    std::function<void(const DesktopMcpServiceCallbacks&)> call;
    std::vector<std::string> calls;
};

// Expands to the first three initialisers of a HookCase, so a row adds only its expected calls.
// The member name is written once and used for the label, the check and the call, which keeps them
// from drifting apart. The lambdas capture nothing, so arguments must be literals or objects built
// in place.
#define HOOK(member, ...)                                                                                              \
    #member, [](const DesktopMcpServiceCallbacks& h) { return static_cast<bool>(h.member); },                          \
        [](const DesktopMcpServiceCallbacks& h) { h.member(__VA_ARGS__); }

TEST_F(DesktopMcpHooksTest, EveryHookIsSetAndReachesItsOwnOperationInMemberOrder)
{
    // An empty list means the hook must log nothing, as with the const queries. Two names mean a
    // change followed by a refresh or display step, in that order: `setScanFormatModeId` gives
    // `setScanMode`, then `showScanMode`. `cancelAudioMidiExtraction` is empty because no
    // extraction runs by default, and `setWorkspaceDetached(false)` must log `attach` even though
    // the target is already embedded.
    const std::vector<HookCase> cases {
        { HOOK(play), { "play" } },
        { HOOK(pause), { "pause" } },
        { HOOK(stop), { "stop" } },
        { HOOK(recordArm), { "record" } },
        { HOOK(panic), { "panic" } },
        { HOOK(loadProject, juce::File("/tmp/p"), true), { "loadProject" } },
        { HOOK(beginSequencerUndoGesture, "Edit"), { "beginSequencer" } },
        { HOOK(finishSequencerUndoGesture), { "finishSequencer" } },
        { HOOK(beginProjectUndoGesture, "Edit"), { "beginProject" } },
        { HOOK(finishProjectUndoGesture), { "finishProject[]" } },
        { HOOK(cancelProjectUndoGesture), { "cancelProject" } },
        { HOOK(cancelProjectUndoGestureAndRestore), { "cancelProjectAndRestore" } },
        { HOOK(browserTool, "list", juce::var()), { "browserTool" } },
        { HOOK(openPadInstrumentEditor, nolk::domain::PadTrackId {}), { "padEditor" } },
        { HOOK(openInstrumentTrackEditor, 4u), { "trackEditor" } },
        { HOOK(midiInstrumentIoState), {} },
        { HOOK(metronomeState), {} },
        { HOOK(applyMetronomeSettings, juce::var()), { "applyMetronome" } },
        { HOOK(audioDeviceSettingsState), {} },
        { HOOK(applyAudioBlockSize, juce::var()), { "applyBlockSize" } },
        { HOOK(applyAudioInputChannel, juce::var()), { "applyInputChannel" } },
        { HOOK(audioImportSettingsState), {} },
        { HOOK(applyAudioImportSettings, juce::var()), { "applyAudioImport" } },
        { HOOK(themePaletteState), {} },
        { HOOK(setThemePalettePreset, "dark"), { "setTheme" } },
        { HOOK(invertPadsState), {} },
        { HOOK(setInvertPads, true), { "setInvertPads" } },
        { HOOK(workspaceWindowState), {} },
        { HOOK(toggleWorkspace), { "toggleWorkspace" } },
        { HOOK(setWorkspaceDetached, false), { "attach" } },
        { HOOK(setWorkspacePanePage, "top", "mixer"), { "panePage" } },
        { HOOK(setWorkspaceSplitRatio, 0.4f), { "splitRatio" } },
        { HOOK(scanFormatModeId), {} },
        { HOOK(scanFormatModeLabel), {} },
        { HOOK(setScanFormatModeId, "vst"), { "setScanMode", "showScanMode" } },
        { HOOK(scannedPlugins), {} },
        { HOOK(effectPlugins), {} },
        { HOOK(setScannedPluginEnabled, "id", false), { "setPluginEnabled", "refreshPlugins" } },
        { HOOK(customScanPaths), {} },
        { HOOK(addCustomScanPath, juce::File("/p")), { "addScanPath", "refreshScanPaths" } },
        { HOOK(removeCustomScanPath, juce::File("/p")), { "removeScanPath", "refreshScanPaths" } },
        { HOOK(timelineTool, "select", juce::var()), { "timelineTool" } },
        { HOOK(requestTimelineStemSeparation, "vocals", nolk::runtime::TimelineBounceRenderRequest {}, true, 3), { "requestStems" } },
        { HOOK(timelineStemSeparationJob, "job-1"), { "stemJob" } },
        { HOOK(cancelTimelineStemSeparation, "job-1"), { "cancelStems" } },
        { HOOK(cancelAudioMidiExtraction), {} },
        { HOOK(diagnosticsState), { "diagnostics" } },
        { HOOK(exportSupportBundle), { "supportBundle" } },
        { HOOK(requestSafeMode), { "safeMode" } },
        { HOOK(listDiagnosticSessions), { "sessions" } },
        { HOOK(lastCrashSummary), { "crashSummary" } },
        { HOOK(clearOldDiagnostics), { "clearDiagnostics" } },
    };
    // Pins the number of rows, so dropping one by accident fails here. Adding a row for a new hook
    // means raising this number as well.
    ASSERT_EQ(cases.size(), 52u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.member);
        // Stops the test before the call below, because calling an empty std::function throws and
        // would hide which hook was unset.
        ASSERT_TRUE(c.isSet(hooks));
        target.calls.clear();
        // The begin cases leave these flags set, and an open gesture would make a later begin
        // refuse. The reset also means the finish and cancel rows run with no gesture open, and
        // they must still reach the target.
        target.sequencerGestureOpen = false;
        target.projectGestureOpen = false;
        c.call(hooks);
        EXPECT_EQ(target.calls, c.calls);
    }
}

#undef HOOK

TEST_F(DesktopMcpHooksTest, UndoBeginsRefuseDuringUndoAndWhileAGestureIsOpen)
{
    // Both begins must return false and leave the log empty: a gesture opened during undo or redo
    // would record the replayed changes as a new edit.
    target.performingUndo = true;
    EXPECT_FALSE(hooks.beginSequencerUndoGesture("Add step"));
    EXPECT_FALSE(hooks.beginProjectUndoGesture("Add track"));
    EXPECT_TRUE(target.calls.empty()) << "no gesture opens while history is replayed";

    target.performingUndo = false;
    ASSERT_TRUE(hooks.beginProjectUndoGesture("Add track"));
    // The first begin left the gesture open, so this one must be refused before it reaches the
    // target. Otherwise the stored name would become "Rename track" and the log would hold two
    // entries.
    EXPECT_FALSE(hooks.beginProjectUndoGesture("Rename track"));
    EXPECT_EQ(target.openProjectGestureName, "Add track") << "the open gesture is kept";
    EXPECT_EQ(target.calls, (std::vector<std::string> { "beginProject" }));

    // Succeeds although the project gesture is still open: each begin hook is blocked by an open
    // gesture of its own kind, not of the other. The repeat below then fails on the sequencer
    // flag.
    ASSERT_TRUE(hooks.beginSequencerUndoGesture("Add step"));
    EXPECT_FALSE(hooks.beginSequencerUndoGesture("Add step"));
}

TEST_F(DesktopMcpHooksTest, WorkspaceHooksAnswerWithTheStateAfterwards)
{
    // The target starts embedded, so "detached" can only come from a state read after the detach
    // has been carried out.
    EXPECT_EQ(hooks.setWorkspaceDetached(true).toString(), "detached");
    EXPECT_EQ(hooks.setWorkspaceDetached(true).toString(), "detached") << "already detached still answers";
    EXPECT_EQ(hooks.setWorkspaceDetached(false).toString(), "embedded");
    // The double's toggle does not change `detached`, so the answer is still the "embedded" left
    // by the line above. What counts is that the hook returns the window state.
    EXPECT_EQ(hooks.toggleWorkspace().toString(), "embedded");
}

TEST_F(DesktopMcpHooksTest, CancellingAudioToMidiExtractionReportsWhatItDid)
{
    // The first two fields set up the target; the last two are the exact answer and the calls
    // expected from it.
    struct Case
    {
        bool running;
        bool stopsOnCancel;
        const char* json;
        std::vector<std::string> calls;
    };
    // With nothing running, the hook answers ok without sending a cancel. In the other two rows
    // the request is sent, and `running` must be read after it: the second row ends at false
    // because the double stops, the third stays true because it does not.
    const std::vector<Case> cases {
        { false, true, R"({"ok": true, "cancelRequested": false, "running": false})", {} },
        { true, true, R"({"ok": true, "cancelRequested": true, "running": false})", { "cancelExtraction" } },
        { true, false, R"({"ok": true, "cancelRequested": true, "running": true})", { "cancelExtraction" } },
    };
    for (const auto& c : cases)
    {
        // The target is shared by the rows and a cancel can change `extractionRunning`, so the log
        // and both flags are set afresh each time.
        target.calls.clear();
        target.extractionRunning = c.running;
        target.extractionStopsOnCancel = c.stopsOnCancel;
        // Passing true puts the JSON on one line. Comparing the text fixes the key order and the
        // value types too, not just the values.
        EXPECT_EQ(juce::JSON::toString(hooks.cancelAudioMidiExtraction(), true), c.json);
        EXPECT_EQ(target.calls, c.calls);
    }
}

TEST_F(DesktopMcpHooksTest, DeviceListingListsOutputsAndInputPairs)
{
    // Without devices both lists must still be present as empty arrays, so a client can loop over
    // them without checking for a missing key.
    EXPECT_EQ(juce::JSON::toString(hooks.midiInstrumentIoState(), true),
              R"({"ok": true, "midiOutputs": [], "audioInputs": []})");

    target.midiOutputs = { { "out-1", "Synth" } };
    // Channels count from zero: the pair "In 1 + In 2" starts at 0 and covers 2 channels, so the
    // single "In 3" starts at 2 and covers 1.
    target.audioInputs = { { "device:0", 0, 2, "In 1 + In 2" }, { "device:2", 2, 1, "In 3" } };
    EXPECT_EQ(juce::JSON::toString(hooks.midiInstrumentIoState(), true),
              R"({"ok": true, "midiOutputs": [{"identifier": "out-1", "displayName": "Synth"}], )"
              R"("audioInputs": [{"identifier": "device:0", "firstChannel": 0, "channelCount": 2, )"
              R"("displayName": "In 1 + In 2"}, {"identifier": "device:2", "firstChannel": 2, "channelCount": 1, )"
              R"("displayName": "In 3"}]})");
}

} // namespace
