// The controller's side of the MCP commands: the ports of the timeline tool, the device,
// import, palette and workspace hooks and the agent's plug-in requests; the plug-in host's
// runtime reports; the MCP dialog's switch and new token.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopExternalPluginProblems.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "mcp/McpJson.h"

namespace nolk::desktop
{

namespace
{
// Reads a boolean preference and returns the fallback when there is no property set, so callers
// can pass on the result of userSettings() without a null check. The fallback also answers for a
// key that the set does not hold.
bool settingOr(const juce::PropertySet* settings, const char* key, bool fallback)
{
    return settings != nullptr ? settings->getBoolValue(key, fallback) : fallback;
}

// Reduces the device's choices to their plain sizes in the same order. An empty list of choices
// gives an empty vector.
std::vector<int> bufferSizesOf(const std::vector<audio::AudioBufferSizeChoice>& choices)
{
    std::vector<int> sizes;
    for (const auto& choice : choices)
        sizes.push_back(choice.size);
    return sizes;
}

// Gives an item's start tick and its length, not its start and end: an item at tick 960 that is
// 480 ticks long gives {960, 480} and ends at 1440. A null item, as a failed lookup returns,
// becomes an empty optional. It is a template because the four kinds of timeline item share these
// two fields but not a type used here.
template <typename Item>
std::optional<std::pair<std::int64_t, std::int64_t>> rangeOf(const Item* item)
{
    if (item == nullptr)
        return std::nullopt;
    return std::make_pair(item->timelineStartTick, item->timelineLengthTicks);
}
} // namespace

// --- Timeline tools ---------------------------------------------------------------------------

juce::var DesktopPlayerComponent::Impl::handleTimelineMcpTool(const juce::String& action, const juce::var& arguments)
{
    // Many of the tool's ports dereference ui without a check, so this test has to come before the
    // tool runs. Without a ui the caller gets an object with ok set to false and an error text.
    if (ui == nullptr)
        return mcp::json::object({ { "ok", false }, { "error", juce::String(unavailableHook::timelineTool) } });
    return timelineMcpTool.handle(action, arguments);
}

// Builds the callbacks through which the timeline tool reaches the controller. Each one captures
// this, so the ports must not outlive the Impl, and each reads the state at the time of the call
// rather than a copy taken here. The ports that use ui rely on the check in
// handleTimelineMcpTool().
DesktopTimelineMcpTool::Ports DesktopPlayerComponent::Impl::timelineMcpToolPorts()
{
    using Switch = DesktopTimelineMcpTool::WaveformLodSwitch;
    // Designated initialisers must follow the order in which Ports declares its fields, so a new
    // port has to be inserted at the matching place.
    return {
        .setEditTool = [this](TimelineEditTool tool) { ui->timelineWorkspace.setEditTool(tool); },
        .waveformLod =
            [this] {
                const auto* settings = userSettings();
                TimelineWaveformLodSettings lod;
                // With nothing stored, only the movement setting is on; the other two fall back to
                // off.
                lod.onMovement = settingOr(settings, TimelineWaveformLodSettings::onMovementKey, true);
                lod.onAudioClipEdit = settingOr(settings, TimelineWaveformLodSettings::onAudioClipEditKey, false);
                lod.onPlay = settingOr(settings, TimelineWaveformLodSettings::onPlayKey, false);
                return lod;
            },
        .recordWaveformLod =
            [this](Switch which, bool enabled) {
                // The play setting is the final else, so a value added to Switch would be recorded
                // as the play setting until it has a branch of its own.
                if (which == Switch::onMovement)
                    preferenceChanges.recordTimelineWaveformLodOnMovementChange(enabled);
                else if (which == Switch::onAudioClipEdit)
                    preferenceChanges.recordTimelineWaveformLodOnAudioClipEditChange(enabled);
                else
                    preferenceChanges.recordTimelineWaveformLodOnPlayChange(enabled);
            },
        .clearMixFlag =
            [this](int button) {
                // The button arrives as a plain integer and the cast does not check its range, so
                // the caller must pass the value of an existing TrackMixButton.
                return ui->timelineWorkspace.trackArea().clearTimelineMixFlag(
                    static_cast<TimelineTrackArea::TrackMixButton>(button));
            },
        .repaintRuler = [this] { ui->timelineWorkspace.ruler().repaint(); },
        .modelGeneration = [this] { return core->session.getModelGeneration(); },
        .recordingState = [this] { return timelineRecordingState(); },
        .findTrackIsInstrument = [this](std::uint64_t trackId) -> std::optional<bool> {
            // There are three answers: true for an instrument track, false for another track, and
            // empty when the id names no track. The tool can therefore tell an unknown id from an
            // audio track.
            if (const auto* track = core->session.findAudioTrack(trackId))
                return track->isInstrumentTrack();
            return std::nullopt;
        },
        .setAudioTrackArmed =
            [this](std::uint64_t trackId, bool armed) {
                // Audio tracks are armed through the track area and instrument tracks through the
                // workspace, but timelineRecordingState() reads both back from the track area.
                ui->timelineWorkspace.trackArea().setAudioTrackArmed(trackId, armed);
            },
        .setInstrumentTrackArmed =
            [this](std::uint64_t trackId, bool armed) {
                ui->timelineWorkspace.setInstrumentTrackArmed(trackId, armed);
            },
        .isValidRecordingInputSourceId =
            [this](const juce::String& sourceId) { return trackInputCommands.isValidRecordingInputSourceId(sourceId); },
        .setAudioTrackInputSourceWithUndo =
            [this](std::uint64_t trackId, const juce::String& sourceId) {
                return setAudioTrackInputSourceWithUndo(trackId, sourceId);
            },
        .recordingInputSourceLabel =
            [this](const juce::String& sourceId) { return trackInputCommands.recordingInputSourceLabel(sourceId); },
        .audioTrackInputChannelStart =
            [this](std::uint64_t trackId) { return ui->timelineWorkspace.audioTrackInputChannelStart(trackId); },
        .itemRange = [this](TimelineSelectionItemKind kind,
                            std::uint64_t id) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
            // The kind picks the finder and the id is looked up only among items of that kind. The
            // lookup reads the engine's arrangement, while the track ports above read the session.
            const auto& arrangement = core->engine->getSequencerArrangement();
            switch (kind)
            {
            case TimelineSelectionItemKind::sequenceBlock:
                return rangeOf(arrangement.findSequenceBlock(id));
            case TimelineSelectionItemKind::padClip:
                return rangeOf(arrangement.findPadClip(id));
            case TimelineSelectionItemKind::audioClip:
                return rangeOf(arrangement.findAudioClip(id));
            case TimelineSelectionItemKind::midiClip:
                return rangeOf(arrangement.findMidiClip(id));
            }
            // A kind outside the four cases gives the same empty answer as an id that is not
            // found.
            return std::nullopt;
        },
        .startLiveBounce =
            [this](const TimelineBounceSelection& selection) {
                DesktopTimelineLiveBounceStart start;
                // The plan is worked out once and then handed to the start call, so the checks
                // below and the bounce itself rest on the same plan.
                const auto plan = bounceCommands.midiInstrumentLiveBouncePlanForSelection(selection);
                if (!plan.applies)
                {
                    start.error = "Selection does not contain a MIDI instrument pad that needs live bounce";
                    return start;
                }
                // A plan can apply and still carry a message. Any message here counts as a refusal
                // and goes back as the error, before anything has been started.
                if (plan.message.isNotEmpty())
                {
                    start.error = plan.message;
                    return start;
                }
                juce::String message;
                // Both conditions are needed: the start has to report success, and
                // liveBounce.active has to hold a value because it is dereferenced just below.
                if (!bounceCommands.startMidiInstrumentLiveBounceToNewTrack(selection, plan, &message) ||
                    !liveBounce.active.has_value())
                {
                    start.error = message;
                    return start;
                }
                // The details come from the running bounce, not from the plan or the selection, so
                // the tool reports the track, lane, input channel and tick range that are really
                // in use.
                const auto& bounce = *liveBounce.active;
                start.started = true;
                start.audioTrackId = bounce.newTrackId;
                start.audioLaneId = bounce.newLaneId;
                start.inputFirstChannel = bounce.audioInputFirstChannel;
                start.latencyCompensationMs = bounce.latencyCompensationMs;
                start.transportStartTick = bounce.recordStartTick;
                start.transportEndTick = bounce.recordEndTick;
                return start;
            },
    };
}

// Gathers one snapshot from several owners: tracks from the project, arming and input choice from
// the timeline view, inputs from the device settings, and progress from the recorder and the
// engine. It needs a ui, which it does not check for.
DesktopTimelineRecordingState DesktopPlayerComponent::Impl::timelineRecordingState()
{
    DesktopTimelineRecordingState state;
    auto& area = ui->timelineWorkspace.trackArea();
    const auto& armedAudio = area.getArmedAudioTrackIds();
    for (const auto& track : core->session.getProject().audioTracks())
    {
        DesktopTimelineRecordingState::Track entry;
        entry.id = track.id();
        entry.name = juce::String::fromUTF8(track.name().c_str());
        entry.instrument = track.isInstrumentTrack();
        // An instrument track is armed when it matches the single armed instrument id, while audio
        // tracks are looked up in a set. With audio ids 3 and 5 and instrument id 7 armed, tracks
        // 3, 5 and 7 are reported as armed.
        entry.armed = entry.instrument ? area.getArmedInstrumentTrackId() == track.id()
                                       : armedAudio.count(track.id()) > 0;
        // Null when the track has no instrument plug-in; the plug-in fields then keep their
        // initial values.
        if (const auto* plugin = track.instrumentPluginSource())
        {
            entry.hasInstrumentPlugin = true;
            entry.instrumentDisplayName = externalPluginDisplayName(*plugin);
            entry.instrumentSharedInstanceId = juce::String::fromUTF8(plugin->sharedInstanceId.c_str());
        }
        // Input fields are filled only for tracks that are not instrument tracks. The label is
        // derived from the source id, so the id has to be read first.
        if (!entry.instrument)
        {
            entry.inputSourceId = area.audioTrackInputSourceId(track.id());
            entry.inputSourceLabel = trackInputCommands.recordingInputSourceLabel(entry.inputSourceId);
            entry.inputChannelStart = ui->timelineWorkspace.audioTrackInputChannelStart(track.id());
        }
        state.tracks.push_back(std::move(entry));
    }

    auto& devices = core->audioDeviceCoordinator.settings();
    state.inputSources = devices.recordingInputSources();
    state.inputChannelPairs = devices.availableInputChannelChoices();
    // A missing key gives first channel 0 and a count of 2. Without any settings both fields keep
    // the values the struct starts with.
    if (const auto* settings = userSettings())
    {
        state.defaultInputChannelStart = settings->getIntValue("audio.inputChannelStart", 0);
        state.defaultInputChannelCount = settings->getIntValue("audio.inputChannelCount", 2);
    }
    state.defaultInputSourceId = devices.defaultRecordingInputSourceId();
    state.recording = inputRecorder.isRecording();
    // Narrower than recording: the recorder can be running while the engine is not capturing,
    // which gives recording true and captureActive false. The start tick and sample figures below
    // are copied in either case, so a reader has to look at the flags first.
    state.captureActive = state.recording && core->engine->isTimelineInputCaptureActive();
    state.captureStartTick = core->engine->getTimelineInputCaptureStartTick();
    state.capturedSamples = inputRecorder.getTotalSamples();
    state.sampleRate = inputRecorder.getSampleRate();
    // Needed and present are reported separately. Required true with active false means that
    // hardware input is called for but the current device has no input channel open.
    state.hardwareInputRequired = requiredHardwareInputChannelCount() > 0;
    auto* device = core->deviceManager.getCurrentAudioDevice();
    // No open device counts as inactive; otherwise one set bit in the channel mask is enough.
    state.hardwareInputActive = device != nullptr && device->getActiveInputChannels().countNumberOfSetBits() > 0;
    state.systemAudio = systemAudioCapture.status();
    return state;
}

// --- Device, import, palette and workspace hooks ----------------------------------------------

DesktopAudioSettingsMcp::Ports DesktopPlayerComponent::Impl::audioSettingsMcpPorts()
{
    // This refers to the member, so the lambdas that capture it by reference still reach
    // preferenceChanges after this function has returned. They stay valid only as long as the Impl
    // does.
    auto& changes = preferenceChanges;
    return {
        .snapshot = [this] { return core->audioDeviceCoordinator.settings().snapshot(); },
        .heldSnapshot = [this] { return core->audioDeviceCoordinator.settings().heldSnapshot(); },
        .availableBufferSizes =
            [this] { return bufferSizesOf(core->audioDeviceCoordinator.settings().availableBufferSizes(true)); },
        .heldBufferSizes = [this] { return bufferSizesOf(core->audioDeviceCoordinator.settings().heldBufferSizes()); },
        .currentBufferSize =
            [this] {
                // Without an open device the size is reported as 0, which the tool has to read as
                // no current size.
                auto* device = core->deviceManager.getCurrentAudioDevice();
                return device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
            },
        .deviceStatus = [this] { return core->audioDeviceCoordinator.status(); },
        .pluginCompensationSamples = [this] { return core->engine->pluginDelayCompensationSamples(); },
        .processBlockSizeLabel = [&changes](int size) { return changes.audioProcessBlockSizeLabel(size); },
        .inputChannelLabel = &DesktopPreferenceChanges::audioInputChannelLabelAmong,
        .currentInputChannelSourceId = [&changes] { return changes.currentAudioInputChannelSourceId(); },
        .recordBlockSize = [&changes](int size) { return changes.recordAudioBlockSizeChange(size); },
        .recordInputChannel =
            [&changes](const juce::String& sourceId) { return changes.recordAudioInputChannelChange(sourceId); },
        .importOptions = [this] { return audioImportOptions; },
        .recordImportOptions =
            [&changes](const audio::AudioAssetImportOptions& options) {
                changes.recordAudioImportSettingsChange(options);
            },
    };
}

DesktopUiWorkspaceMcp::Ports DesktopPlayerComponent::Impl::uiWorkspaceMcpPorts()
{
    // Bound to the member for the same reason as in audioSettingsMcpPorts(): the callbacks run
    // long after this function's own variables are gone.
    auto& changes = preferenceChanges;
    return {
        .activePreset = [&changes] { return changes.activeThemePalettePreset(); },
        .palette = [this] { return themeSettings.palette(); },
        .recordPalettePreset =
            [&changes](ui::ThemePalettePreset preset) { changes.recordThemePalettePresetChange(preset); },
        .invertPads = [this] { return settingOr(userSettings(), "desktop.ui.invertPads", false); },
        .recordInvertPads = [&changes](bool enabled) { changes.recordInvertPadsChange(enabled); },
        .workspaceState = [this] { return workspaceWindowState; },
        .detachedWindowVisible = [this] { return detachedWorkspaceWindow != nullptr; },
        .modelGeneration = [this] { return core->session.getModelGeneration(); },
        .setPanePage = [this](DesktopWorkspacePane pane, Page page) { setWorkspacePanePageFromUi(pane, page); },
        .applyWorkspaceState =
            [this](const DesktopWorkspaceWindowState& state) { applyWorkspaceWindowState(state, persisted); },
        .recordWorkspaceStateChange =
            [this](const DesktopWorkspaceWindowState& before, const DesktopWorkspaceWindowState& after,
                   const juce::String& name) {
                // Separate from applyWorkspaceState above: this call hands over the two states and
                // a name but does not itself apply the later state, so a change that should be
                // both applied and recorded needs both ports.
                recordWorkspaceWindowStateChange(before, after, name);
            },
    };
}

// --- The agent's plug-in requests -------------------------------------------------------------

DesktopAgentPluginConsent::Ports DesktopPlayerComponent::Impl::agentPluginConsentPorts()
{
    // Looks the host up again on each call, so the ports follow a pluginHost that is replaced
    // later. The cast gives null when there is no host or it is of another type. The ports copy
    // this lambda, so they do not depend on the local variable.
    const auto host = [this] { return dynamic_cast<DesktopExternalPluginHost*>(core->pluginHost.get()); };
    return {
        .ask =
            [this](const juce::String& heading, const juce::String& message, const juce::String& deny,
                   const juce::String& allow, std::function<void()> onDeny, std::function<void()> onAllow) {
                // The overlay takes the component's present size before it opens, so it covers the
                // whole area even after a resize. Nothing is returned here: the answer comes back
                // through onDeny or onAllow.
                projectDecisionOverlay.setBounds(getLocalBounds());
                projectDecisionOverlay.open(heading, message, deny, allow, std::move(onDeny), std::move(onAllow));
            },
        .addCustomScanPath =
            [host](const juce::File& folder) { return host() != nullptr && host()->addCustomScanPath(folder); },
        .refreshScanPaths = [this] { refreshSettingsVstScanPaths(); },
        .setScannedPluginEnabled =
            [host](const juce::String& identifier, bool enabled) {
                // False means either that there is no such host or that the host did not make the
                // change.
                return host() != nullptr && host()->setScannedPluginEnabled(identifier, enabled);
            },
        .refreshPlugins = [this] { refreshSettingsVstPlugins(); },
        .pluginName =
            [host](const juce::String& identifier) {
                // Searches the scanned plug-ins one by one. The stored identifier is trimmed
                // before the comparison but the argument is not, so the caller has to pass it
                // already trimmed.
                if (host() != nullptr)
                    for (const auto& entry : host()->scannedPlugins())
                        if (juce::String::fromUTF8(entry.state.identifier.c_str()).trim() == identifier)
                            return externalPluginDisplayName(entry.state);
                // An empty name stands for an unknown identifier as well as for a missing host.
                return juce::String();
            },
    };
}

// --- Plug-in runtime reports ------------------------------------------------------------------

void DesktopPlayerComponent::Impl::handleExternalPluginRuntimeProblem(const std::string& effectId,
                                                                     const ExternalPluginLoadResult& result)
{
    // The ports exist only for this call. They let the shared handler find the effect in the
    // project and choose between the insert's own problem display and the general overlay.
    DesktopExternalPluginProblemPorts ports {
        .project = [this]() -> const domain::ProjectModel& { return core->session.getProject(); },
        .showInsertProblem =
            [this](const domain::InsertEffectState& insert, const ExternalPluginLoadResult& problem) {
                insertEditorOpening.showExternalPluginProblem(insert, problem);
            },
        .showProblemOverlay =
            [this](const juce::String& caption, const juce::String& heading, const juce::String& message) {
                showProblemOverlay(caption, heading, message);
            },
    };
    // The full qualification is required: inside this member the bare name would find the member
    // itself and hide the free function.
    nolk::desktop::handleExternalPluginRuntimeProblem(ports, effectId, result);
}

// --- The MCP dialog's switch and new token ----------------------------------------------------

DesktopMcpServerSwitch::Ports DesktopPlayerComponent::Impl::mcpServerSwitchPorts()
{
    // The ports for start, stop, port, isRunning and restartWithNewToken dereference mcpService
    // without a check, so hasService has to be asked before any of them is used.
    return {
        .userSettings = [this] { return applicationProperties.getUserSettings(); },
        .hasService = [this] { return mcpService != nullptr; },
        .start = [this] { return mcpService->start(); },
        .stop = [this] { mcpService->stop(); },
        .port = [this] { return mcpService->port(); },
        .isRunning = [this] { return mcpService->isRunning(); },
        .restartWithNewToken = [this] { return mcpService->restartWithNewToken(); },
        .refreshModal = [this] { refreshMcpModal(); },
    };
}

void DesktopPlayerComponent::Impl::setMcpServerEnabledFromUi(bool enabled)
{
    mcpServerSwitch.setMcpServerEnabledFromUi(enabled);
}

void DesktopPlayerComponent::Impl::regenerateMcpTokenFromUi()
{
    mcpServerSwitch.regenerateMcpTokenFromUi();
}

} // namespace nolk::desktop
