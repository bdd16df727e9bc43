// What the MCP tools reach in the controller: one controller operation per hook.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/mcp/DesktopMcpBrowserRouting.h"
#include "desktop/controller/mcp/DesktopMcpHooks.h"
#include "desktop/controller/mcp/DesktopMcpProjectLoad.h"
#include "desktop/controller/mcp/DesktopMetronomeMcp.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "mcp/McpJson.h"

namespace nolk::desktop
{

// Carries out the tools' hooks on the controller. Most calls go straight to the controller or one
// of its helpers; the rest adapt something here, such as copying lists out of the plug-in host,
// recording a metronome change or finding the browser on screen. It keeps a plain reference to the
// Impl and must not outlive it.
class DesktopPlayerComponent::Impl::McpHookTarget final : public DesktopMcpHookTarget
{
public:
    explicit McpHookTarget(DesktopPlayerComponent::Impl& controllerToUse)
        : controller(controllerToUse)
    {
    }

    bool handleTransportPlayOverride() override { return controller.handleTransportPlayOverride(); }
    bool handleTransportStopOverride() override { return controller.handleTransportStopOverride(); }
    bool handleTransportRecordOverride() override { return controller.handleTransportRecordOverride(); }
    // The engine is paused first and the session's transport stopped after it. The metronome state
    // is synchronised last, so that it is worked out from the transport as the first two calls
    // leave it.
    void pauseTransport() override
    {
        controller.core->engine->pauseSequencerTransport();
        controller.core->session.stopTransport();
        controller.syncRecordingMetronomeState();
    }
    void killAllAudioNow() override { controller.core->session.killAllAudioNow(&controller.core->sessionSequencer); }
    juce::var loadProjectFromMcp(const juce::File& file, bool allowDiscardUnsaved) override
    {
        // The loader lives for this one call. It borrows the session, sequencer, undo service and
        // gesture by reference, and its callbacks capture this, so nothing in it may be kept after
        // the return.
        DesktopMcpProjectLoad load(
            { .session = controller.core->session,
              .sequencer = controller.core->sessionSequencer,
              .undoService = controller.core->undoService,
              .gesture = controller.projectUndoGesture,
              .loadProjectFromLocation =
                  [this](const juce::File& location) {
                      return controller.core->session.loadProjectFromLocation(location,
                                                                              &controller.core->sessionSequencer);
                  },
              .finishProjectResult =
                  [this](const project::ProjectOperationResult& result) { controller.finishProjectResult(result); },
              .refreshUndoBaselines =
                  [this] {
                      // Pads and sequencer have separate undo snapshots, so a newly loaded project
                      // needs both refreshed. Leaving one out would keep it at the state from
                      // before the load.
                      controller.refreshPadUndoSnapshots();
                      controller.refreshSequencerUndoSnapshots();
                  } });
        return load.loadProjectFromMcp(file, allowDiscardUnsaved);
    }

    bool isUndoManagerPerformingUndoOrRedo() const override
    {
        // True while the undo manager is in the middle of an undo or redo, which lets a caller
        // avoid recording the changes that the undo itself makes.
        return controller.core->undoService.undoManager.isPerformingUndoRedo();
    }
    bool isSequencerUndoGestureOpen() const override
    {
        // Sequencer gestures and project snapshot gestures are held by different objects, so this
        // answer says nothing about isProjectSnapshotUndoGestureOpen().
        return controller.sequencerUndoRecorder.isSequencerUndoGestureOpen();
    }
    // The sequencer gesture gets its name here and is finished without one, whereas the project
    // snapshot gesture takes a name both when it begins and when it finishes.
    void beginSequencerUndoGesture(const juce::String& name) override { controller.beginSequencerUndoGesture(name); }
    void finishSequencerUndoGesture() override { controller.finishSequencerUndoGesture(); }
    bool isProjectSnapshotUndoGestureOpen() const override { return controller.projectUndoGesture.isProjectGestureOpen(); }
    void beginProjectSnapshotUndoGesture(const juce::String& name) override
    {
        controller.beginProjectSnapshotUndoGesture(name);
    }
    void finishProjectSnapshotUndoGesture(const juce::String& name) override
    {
        controller.finishProjectSnapshotUndoGesture(name);
    }
    void cancelProjectSnapshotUndoGesture() override { controller.cancelProjectSnapshotUndoGesture(); }
    void cancelProjectSnapshotUndoGestureAndRestoreStart() override
    {
        controller.cancelProjectSnapshotUndoGestureAndRestoreStart();
    }

    // The browser is chosen afresh for each call, because the user can detach the workspace or
    // change a page between two calls.
    juce::var handleMcpBrowserTool(const juce::String& action, const juce::var& arguments) override
    {
        return shownBrowser().handleMcpBrowserTool(action, arguments);
    }
    bool openPadInstrumentEditor(const domain::PadTrackId& padTrackId) override
    {
        return controller.padContentLoading.openPadInstrumentEditor(padTrackId);
    }
    bool openInstrumentTrackEditor(std::uint64_t trackId) override
    {
        return controller.openInstrumentTrackEditor(trackId);
    }
    // What the device settings offer, as the AUDIO and MIDI pages list it.
    std::vector<DesktopMcpMidiOutput> availableMidiOutputs() const override
    {
        std::vector<DesktopMcpMidiOutput> outputs;
        // The entries are filled by position, identifier first and name second, so the order has
        // to match the fields of DesktopMcpMidiOutput.
        for (const auto& output : controller.core->audioDeviceCoordinator.settings().availableMidiOutputs())
            outputs.push_back({ output.identifier, output.name });
        return outputs;
    }
    // The current input device's consecutive pairs, and a single last channel when odd.
    std::vector<DesktopMcpAudioInput> availableAudioInputPairs() const override
    {
        std::vector<DesktopMcpAudioInput> inputs;
        // The source id is built from the first channel and the channel count, not from the label,
        // so a different label does not change the id.
        for (const auto& pair : controller.core->audioDeviceCoordinator.settings().availableChannelPairs(true))
            inputs.push_back({ DesktopPreferenceChanges::audioInputChannelSourceId(pair.firstChannel, pair.channelCount),
                               pair.firstChannel, pair.channelCount, pair.label });
        return inputs;
    }

    // The settings are returned together with the transport snapshot and the model generation, so
    // a caller can tell which state of the model they belong to.
    juce::var metronomeSettingsStateVar() const override
    {
        return metronomeStateVar(controller.metronomeSettings, controller.core->session.getTransportSnapshot(),
                                 controller.core->session.getModelGeneration());
    }
    // Parses the request, applies it, records the change and answers with the state read back
    // afterwards. A request that cannot be parsed leaves the settings and the undo history
    // untouched.
    juce::var applyMetronomeSettingsFromMcp(const juce::var& arguments) override
    {
        // This has to be a copy: applying the request changes the controller's settings, and the
        // old values are still needed for the record below.
        const auto before = controller.metronomeSettings;
        const auto request = parseMetronomeSettingsFromMcp(arguments, before);
        // An empty settings value means that the request was refused; the parser's error goes back
        // before anything is applied.
        if (!request.settings)
            return metronomeErrorVar(request.error, controller.core->session.getModelGeneration());
        controller.applyMetronomeSettings(*request.settings, Impl::updatingModal, Impl::notPersisted);
        // Must follow the apply call, since the new state is read from the controller; in the
        // opposite order both arguments would hold the old settings. Reading it there also records
        // what was really put in place rather than what was asked for.
        controller.recordMetronomeSettingsChange(before, controller.metronomeSettings, "Change METRONOME settings");
        return metronomeSettingsStateVar();
    }
    // The device and import hooks from here on share audioSettingsMcp, which reaches the
    // controller through the callbacks built in audioSettingsMcpPorts().
    juce::var audioDeviceSettingsStateVar() const override
    {
        return controller.audioSettingsMcp.audioDeviceSettingsStateVar();
    }
    juce::var applyAudioBlockSizeFromMcp(const juce::var& arguments) override
    {
        return controller.audioSettingsMcp.applyAudioBlockSizeFromMcp(arguments);
    }
    juce::var applyAudioInputChannelFromMcp(const juce::var& arguments) override
    {
        return controller.audioSettingsMcp.applyAudioInputChannelFromMcp(arguments);
    }
    juce::var audioImportSettingsStateVar() const override
    {
        return controller.audioSettingsMcp.audioImportSettingsStateVar();
    }
    juce::var applyAudioImportSettingsFromMcp(const juce::var& arguments) override
    {
        return controller.audioSettingsMcp.applyAudioImportSettingsFromMcp(arguments);
    }
    juce::var uiThemePaletteStateForMcp() const override { return controller.uiWorkspaceMcp.uiThemePaletteStateForMcp(); }
    juce::var setThemePalettePresetFromMcp(const juce::String& presetId) override
    {
        return controller.uiWorkspaceMcp.setThemePalettePresetFromMcp(presetId);
    }
    juce::var uiInvertPadsStateForMcp() const override { return controller.uiWorkspaceMcp.uiInvertPadsStateForMcp(); }
    juce::var setInvertPadsFromMcp(bool enabled) override { return controller.uiWorkspaceMcp.setInvertPadsFromMcp(enabled); }

    juce::var workspaceWindowStateForMcp() const override { return controller.uiWorkspaceMcp.workspaceWindowStateForMcp(); }
    // Toggling, detaching and attaching return nothing, so a caller that needs the outcome has to
    // read workspaceWindowStateForMcp() afterwards.
    void toggleWorkspaceVisibilityFromUi() override { controller.toggleWorkspaceVisibilityFromUi(); }
    void detachWorkspaceFromUi() override { controller.detachWorkspaceFromUi(); }
    void attachWorkspaceFromUi() override { controller.attachWorkspaceFromUi(); }
    juce::var setWorkspacePanePageFromMcp(const juce::String& pane, const juce::String& page) override
    {
        return controller.uiWorkspaceMcp.setWorkspacePanePageFromMcp(pane, page);
    }
    juce::var setDetachedWorkspaceSplitRatioFromMcp(float ratio) override
    {
        return controller.uiWorkspaceMcp.setDetachedWorkspaceSplitRatioFromMcp(ratio);
    }

    // Without an external plug-in host the mode and its label are empty strings, so the tools need
    // no separate test for the host.
    juce::String scanFormatModeId() const override { return host() != nullptr ? host()->scanFormatModeId() : juce::String(); }
    juce::String scanFormatModeLabel() const override
    {
        return host() != nullptr ? host()->scanFormatModeLabel() : juce::String();
    }
    bool setScanFormatModeId(const juce::String& id) override
    {
        // False covers both a missing host and an id that the host does not accept.
        return host() != nullptr && host()->setScanFormatModeId(id);
    }
    // The VST page's FORMAT follows a mode an agent set, so that choosing it again in the menu
    // is no longer taken for no change.
    void showScanFormatModeInSettings() override
    {
        // The settings modal exists only some of the time, so each pointer on the way is tested
        // and the call does nothing if one is null. The mode is read back from the host, so the
        // page shows what the host holds.
        if (host() != nullptr && controller.ui != nullptr && controller.ui->settingsModal != nullptr)
            controller.ui->settingsModal->setVstScanFormatMode(host()->scanFormatModeId());
    }
    // Lists disabled plug-ins as well as enabled ones, with the enabled flag telling them apart.
    // Without a host the list is empty.
    std::vector<McpExternalPluginListItem> scannedPlugins() const override
    {
        std::vector<McpExternalPluginListItem> items;
        if (host() == nullptr)
            return items;
        for (const auto& entry : host()->scannedPlugins())
        {
            const auto& state = entry.state;
            McpExternalPluginListItem item;
            // The state holds UTF-8 in standard strings, so each text is converted explicitly;
            // building a juce::String from the raw characters would not keep accented names
            // intact.
            item.identifier = juce::String::fromUTF8(state.identifier.c_str());
            // Uses the same display name as the timeline's recording state and the consent
            // question, so one plug-in has one name in all three places.
            item.name = DesktopPlayerComponent::Impl::externalPluginDisplayName(state);
            item.format = juce::String::fromUTF8(state.formatName.c_str());
            item.manufacturer = juce::String::fromUTF8(state.manufacturerName.c_str());
            item.category = juce::String::fromUTF8(state.category.c_str());
            item.fileOrIdentifier = juce::String::fromUTF8(state.fileOrIdentifier.c_str());
            item.enabled = entry.enabled;
            items.push_back(std::move(item));
        }
        return items;
    }
    // Copies the states out of the host's choices, so the result stays valid when the host's own
    // list changes later.
    std::vector<domain::ExternalPluginInsertState> availableEffectPlugins() const override
    {
        std::vector<domain::ExternalPluginInsertState> states;
        if (host() != nullptr)
            for (const auto& choice : host()->availableEffectPlugins())
                states.push_back(choice.state);
        return states;
    }
    // An agent may disable a plug-in, but enabling one waits for the user's answer.
    bool setScannedPluginEnabled(const juce::String& identifier, bool enabled) override
    {
        return controller.agentPluginConsent.requestSetScannedPluginEnabled(identifier, enabled);
    }
    void refreshSettingsVstPlugins() override { controller.refreshSettingsVstPlugins(); }
    juce::Array<juce::File> customScanPaths() const override
    {
        juce::Array<juce::File> paths;
        if (host() != nullptr)
            for (const auto& path : host()->customScanPaths())
                paths.add(path);
        return paths;
    }
    // A new scan folder chooses native code to load: the user decides.
    bool addCustomScanPath(const juce::File& folder) override
    {
        // Goes through the consent object rather than to host(), as setScannedPluginEnabled()
        // does. A direct call to the host would add the folder without the question being asked.
        return controller.agentPluginConsent.requestAddCustomScanPath(folder);
    }
    bool removeCustomScanPath(const juce::File& folder) override
    {
        // Taking a folder away brings in no new code, so this goes straight to the host. It gives
        // false when there is no host.
        return host() != nullptr && host()->removeCustomScanPath(folder);
    }
    void refreshSettingsVstScanPaths() override { controller.refreshSettingsVstScanPaths(); }

    juce::var handleTimelineMcpTool(const juce::String& action, const juce::var& arguments) override
    {
        return controller.handleTimelineMcpTool(action, arguments);
    }
    // Stem separation is handled as a job: the two calls below take a job id, one to look the job
    // up and the other to cancel it.
    juce::var requestTimelineStemSeparationFromMcp(const juce::String& stem,
                                                   const runtime::TimelineBounceRenderRequest& request,
                                                   bool importBackTrack, std::int32_t expectedGeneration) override
    {
        return controller.requestTimelineStemSeparationFromMcp(stem, request, importBackTrack, expectedGeneration);
    }
    juce::var timelineStemSeparationJobForMcp(const juce::String& jobId) override
    {
        return controller.timelineStemSeparationJobForMcp(jobId);
    }
    juce::var cancelTimelineStemSeparationFromMcp(const juce::String& jobId) override
    {
        return controller.cancelTimelineStemSeparationFromMcp(jobId);
    }
    // The SONG page's audio-to-MIDI extraction, stopped through the flag its CANCEL sets.
    bool isAudioMidiExtractionRunning() const override
    {
        // The track area belongs to the ui, so without a ui the answer is simply that no
        // extraction is running.
        return controller.ui != nullptr && controller.ui->timelineWorkspace.trackArea().isAudioMidiExtractionRunning();
    }
    bool requestAudioMidiExtractionCancel() override
    {
        // Without a ui there is nothing to stop, and the result is false.
        return controller.ui != nullptr && controller.ui->timelineWorkspace.trackArea().requestAudioMidiExtractionCancel();
    }

    // The diagnostics hooks from here on all forward to diagnosticsActions and return its answer
    // unchanged.
    juce::var desktopDiagnosticsStateForMcp() override
    {
        return controller.diagnosticsActions.desktopDiagnosticsStateForMcp();
    }
    juce::var exportDesktopSupportBundleForMcp() override
    {
        return controller.diagnosticsActions.exportDesktopSupportBundleForMcp();
    }
    juce::var requestDesktopSafeModeForMcp() override
    {
        return controller.diagnosticsActions.requestDesktopSafeModeForMcp();
    }
    juce::var listDiagnosticSessionsForMcp() override
    {
        return controller.diagnosticsActions.listDiagnosticSessionsForMcp();
    }
    juce::var lastCrashSummaryForMcp() override { return controller.diagnosticsActions.lastCrashSummaryForMcp(); }
    juce::var clearOldDiagnosticsForMcp() override { return controller.diagnosticsActions.clearOldDiagnosticsForMcp(); }

private:
    // Finds the browser that a tool call should act on, in a pane of the detached window or in the
    // main window. The reference points into that window, so it is for immediate use and must not
    // be stored.
    DesktopBrowserWorkspace& shownBrowser()
    {
        auto* window = controller.detachedWorkspaceWindow.get();
        // Stays empty when there is no detached window, which is how the chooser learns of it.
        // Otherwise it holds the top host's page first and the bottom host's page second.
        std::optional<std::pair<Page, Page>> detachedPages;
        if (window != nullptr)
            detachedPages = std::make_pair(window->content().topHost().getCurrentPage(),
                                           window->content().bottomHost().getCurrentPage());
        // The two detached cases dereference window without a check, so chooseMcpBrowserHost() may
        // return them only when it was given pages.
        switch (chooseMcpBrowserHost(detachedPages))
        {
            // The left pane is the top host and the right pane the bottom host. This pairing has
            // to agree with the order in which the pages were passed in above.
            case McpBrowserHost::detachedLeftPane:
                return window->content().topHost().browserWorkspace();
            case McpBrowserHost::detachedRightPane:
                return window->content().bottomHost().browserWorkspace();
            case McpBrowserHost::mainWindow:
                break;
        }
        // Reached for the main window and for a value that no case names. It needs the controller
        // to have a ui.
        return controller.ui->lowerWorkspaceHost.browserWorkspace();
    }

    // Gives null when there is no plug-in host or it is of another type, so each caller tests the
    // result. The lookup is repeated on every call rather than cached, so a replaced host is
    // picked up.
    DesktopExternalPluginHost* host() const
    {
        return dynamic_cast<DesktopExternalPluginHost*>(controller.core->pluginHost.get());
    }

    // Not owned. Because it is a reference, the const hooks can still call methods that change the
    // controller.
    DesktopPlayerComponent::Impl& controller;
};

// Makes a new target on each call and gives the caller ownership. The target refers back to this
// Impl, so it has to be destroyed first.
std::unique_ptr<DesktopMcpHookTarget> DesktopPlayerComponent::Impl::makeMcpHookTarget()
{
    return std::make_unique<McpHookTarget>(*this);
}

} // namespace nolk::desktop
