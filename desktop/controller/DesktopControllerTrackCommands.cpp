// The controller's side of the song timeline's input and instrument menus, the insert and
// instrument choosers' choices, and audio dragged into a plug-in's window: each concern's
// collaborator wired to the controller's parts.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopRecordingInputChoices.h"
#include "desktop/controller/DesktopRecordingInputLabels.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"

namespace nolk::desktop
{

// Every lambda here captures this and reaches core and ui when it is called, not when the ports
// are built. The returned Ports must therefore not be used after this Impl is gone.
DesktopTrackInputCommands::Ports DesktopPlayerComponent::Impl::trackInputPorts()
{
    // Designated initialisers have to follow the order in which Ports declares its members, so a
    // new entry goes at its declared position, not at the end of the list.
    return { .session = core->session,
             .undoService = core->undoService,
             .projectGesture = projectUndoGesture,
             .recordingInputSources =
                 [this] {
                     // The list is put together anew on each call from the current device
                     // settings, with the support check for system audio made at the same moment.
                     // Nothing is cached here.
                     return recordingInputSourcesWithSystemAudio(
                         core->audioDeviceCoordinator.settings().recordingInputSources(),
                         systemAudioCapture.isSupported());
                 },
             .midiInputDevices = [] { return juce::MidiInput::getAvailableDevices(); },
             .audioTrackInputSourceId =
                 [this](std::uint64_t trackId) {
                     // This asks the track area directly instead of ui->audioTrackInputSourceId().
                     // Entries in trackInputSources and the answer of defaultInputSourceProvider
                     // therefore play no part in what the input commands read.
                     return ui->timelineWorkspace.trackArea().audioTrackInputSourceId(trackId);
                 },
             .storeAudioTrackInputSourceId =
                 [this](std::uint64_t trackId, const juce::String& sourceId) {
                     ui->timelineWorkspace.setAudioTrackInputSourceId(trackId, sourceId);
                 },
             .syncTimelineHardwareInputState = [this] { syncTimelineHardwareInputs(); },
             .republishRoutingNow = [this] { republishRoutingNow(); },
             .releaseInactiveInstrumentTrackMidiNotes = [this] { releaseInactiveInstrumentTrackMidiNotes(); },
             .repaintTimeline = [this] { ui->timelineWorkspace.repaint(); } };
}

// The routing port publishes with keepStaleInserts and leavePluginsUnprepared, the same pair
// republishRoutingNow() uses. The arm callbacks in wireTimelineTrackCommands() pass the opposite
// pair, so the two routes are not interchangeable.
DesktopInstrumentTrackCommands::Ports DesktopPlayerComponent::Impl::instrumentTrackPorts()
{
    return { .session = core->session,
             .projectGesture = projectUndoGesture,
             .retainUsedPluginInserts = [this] { retainUsedPluginInserts(); },
             .publishRoutingNow = [this] { routingPublisher.publish(keepStaleInserts, leavePluginsUnprepared); },
             .editorWindows = [this] { return pluginEditorWindows(); },
             .togglePlayback = [this] { return handleTransportPlayOverride(); },
             .openChooser =
                 [this](std::uint64_t trackId, const juce::String& title) {
                     // The chooser gets the controller's current local bounds before it opens, so
                     // it covers the whole window even when no layout pass has run since the last
                     // size change.
                     auto& chooser = ui->instrumentPluginChooser;
                     chooser.setBounds(getLocalBounds());
                     chooser.openForInstrumentTrack(trackId, title);
                 },
             .showInstrumentPluginError =
                 [this](const juce::String& message) { padContentLoading.showInstrumentPluginError(message); } };
}

// The ports split plug-in work between the host, which primes an insert, and insertEditorOpening,
// which opens the window or shows the problem. Like the other ports, the lambdas depend on this
// Impl staying alive.
DesktopInsertPluginCommands::Ports DesktopPlayerComponent::Impl::insertPluginPorts()
{
    return { .session = core->session,
             .projectGesture = projectUndoGesture,
             .deferPluginPreparation = keepInsertsOnNextMixerChange,
             .primeExternalPluginInsert =
                 [this](const std::string& effectId, const domain::ExternalPluginInsertState& state) {
                     // The host is fetched on each call because it can be null. In that case the
                     // caller gets an ordinary failed result with a message, so it handles a
                     // missing host the same way as a plug-in that did not load.
                     auto* host = externalPluginHost();
                     return host != nullptr ? host->primeExternalPluginInsert(effectId, state)
                                            : ExternalPluginLoadResult { false, "PLUGIN HOST UNAVAILABLE" };
                 },
             .openInsertEditor =
                 [this](const runtime::MixerInsertTarget& target, const juce::String& title,
                        const std::string& effectId) { openInsertEditor(target, title, effectId); },
             .openExternalPluginWindow =
                 [this](const runtime::MixerInsertTarget& target, const domain::InsertEffectState& effect) {
                     return insertEditorOpening.openExternalPluginWindow(target, effect);
                 },
             .showExternalPluginProblem =
                 [this](const domain::InsertEffectState& effect, const ExternalPluginLoadResult& result) {
                     insertEditorOpening.showExternalPluginProblem(effect, result);
                 },
             .log = [](const juce::String& line) { juce::Logger::writeToLog(line); } };
}

// The insert hooks and the instrument track hook hand the choice to a command object that also
// opens the editor. The pad hook does both steps itself. The replace hooks carry the effectId of
// the insert being replaced, which the add hooks have no need of.
DesktopPluginChooserHooks DesktopPlayerComponent::Impl::makePluginChooserHooks()
{
    DesktopPluginChooserHooks hooks;
    hooks.addInsertEffect = [this](runtime::MixerInsertTarget target, domain::InsertEffectType type) {
        insertPluginCommands.addInsertEffectAndOpenEditor(target, type);
    };
    hooks.replaceInsertEffect = [this](runtime::MixerInsertTarget target, std::string effectId,
                                       domain::InsertEffectType type) {
        insertPluginCommands.replaceInsertEffectAndOpenEditor(target, effectId, type);
    };
    hooks.addExternalPlugin = [this](runtime::MixerInsertTarget target, domain::ExternalPluginInsertState state) {
        insertPluginCommands.addExternalPluginAndOpenEditor(target, state);
    };
    hooks.replaceExternalPlugin = [this](runtime::MixerInsertTarget target, std::string effectId,
                                         domain::ExternalPluginInsertState state) {
        insertPluginCommands.replaceExternalPluginAndOpenEditor(target, effectId, state);
    };
    hooks.assignPadInstrument = [this](domain::PadTrackId pad, domain::ExternalPluginInsertState state) {
        // The editor opens only after the assignment has returned true. A false result leads to
        // the error message instead, so no editor is requested for an instrument the pad did not
        // receive.
        if (assignInstrumentPluginToPadWithUndo(pad, state))
            openPadInstrumentEditor(pad);
        else
            padContentLoading.showInstrumentPluginError(DesktopInstrumentTrackCommands::couldNotAssign);
    };
    hooks.assignInstrumentTrackInstrument = [this](std::uint64_t trackId, domain::ExternalPluginInsertState state) {
        instrumentTrackCommands.assignInstrumentPluginToInstrumentTrackAndOpenEditor(trackId, state);
    };
    return hooks;
}

// Fills the workspace's providers and callbacks. Providers are asked for data when the timeline
// needs it, while callbacks report what the user did. The lambdas go through this rather than the
// local workspace reference, which ends with the function.
void DesktopPlayerComponent::Impl::wireTimelineTrackCommands()
{
    auto& workspace = ui->timelineWorkspace;
    // The device settings' sources at every call, so the menus follow the device.
    workspace.setInputSourceProviders(
        [this] {
            return timelineRecordingInputChoices(core->audioDeviceCoordinator.settings().recordingInputSources(),
                                                 systemAudioCapture.isSupported());
        },
        [this] { return core->audioDeviceCoordinator.settings().defaultRecordingInputSourceId(); });
    workspace.trackArea().instrumentPluginChoicesProvider = [this] {
        std::vector<TimelineInputChoice> choices;
        for (const auto& plugin : core->session.sharedInstrumentPlugins())
        {
            // The first non-empty field wins. With an empty sharedInstanceId and the identifier
            // "abc" the key is "abc"; with both empty it is fileOrIdentifier, even if that is
            // empty too. The reference binds to a field of plugin, so it is valid only within this
            // loop pass.
            const auto& key = !plugin.sharedInstanceId.empty() ? plugin.sharedInstanceId
                              : !plugin.identifier.empty()     ? plugin.identifier
                                                               : plugin.fileOrIdentifier;
            // The key is decoded as UTF-8 explicitly, because juce::String's plain char pointer
            // constructor expects ASCII and would garble other characters.
            choices.push_back({ juce::String::fromUTF8(key.c_str()), externalPluginDisplayName(plugin) });
        }
        return choices;
    };
    workspace.trackArea().midiNotePreviewsProvider = [this] {
        return instrumentTrackRecording.activeInstrumentTrackMidiNotePreviews();
    };
    // The first provider lists the choices for the menu, the second names the source a given track
    // uses now. Both come from trackInputCommands, so menu and selection share one origin.
    workspace.setMidiInputSourceProviders([this] { return trackInputCommands.midiInputSourceChoicesForTimeline(); },
                                          [this](std::uint64_t trackId) {
                                              return trackInputCommands.instrumentTrackMidiInputSourceId(trackId);
                                          });
    workspace.onSetAudioTrackInputSource = [this](std::uint64_t trackId, const juce::String& sourceId) {
        setAudioTrackInputSourceWithUndo(trackId, sourceId);
    };
    // An armed track's inputs and instrument take part in the routing at once, plug-ins prepared.
    workspace.onAudioTrackArmChanged = [this] {
        // The hardware inputs are synced first, so the routing published next is built after the
        // inputs have followed the new arm state.
        syncTimelineHardwareInputs();
        publishMixerRoutingToAuditionEngineNow(releaseStaleInserts, preparePluginsFirst);
    };
    workspace.onChooseInstrumentPlugin = [this](std::uint64_t trackId) { openInstrumentTrackPluginChooser(trackId); };
    workspace.onAssignSharedInstrument = [this](std::uint64_t trackId, const juce::String& sharedId) {
        // toStdString() gives UTF-8, the counterpart of the fromUTF8() call in the choices above,
        // so an id with non-ASCII characters survives the trip through the menu.
        assignSharedInstrumentToInstrumentTrackWithUndo(trackId, sharedId.toStdString());
    };
    workspace.onOpenInstrumentEditor = [this](std::uint64_t trackId) { openInstrumentTrackEditor(trackId); };
    workspace.onSetInstrumentMidiInputSource = [this](std::uint64_t trackId, const juce::String& sourceId) {
        setInstrumentTrackMidiInputSourceWithUndo(trackId, sourceId);
    };
    workspace.onInstrumentArmChanged = [this] {
        // Notes are released before this callback publishes, while the previous routing is still
        // the current one. Swapping the two lines would change the routing with those notes still
        // held.
        releaseInactiveInstrumentTrackMidiNotes();
        publishMixerRoutingToAuditionEngineNow(releaseStaleInserts, preparePluginsFirst);
    };
}

// This and the next three methods pass the command object's result back unchanged. The timeline
// callbacks above ignore that result, so a caller that needs to know whether the change was made
// has to call the method directly.
bool DesktopPlayerComponent::Impl::setAudioTrackInputSourceWithUndo(std::uint64_t trackId,
                                                                    const juce::String& sourceId)
{
    return trackInputCommands.setAudioTrackInputSourceWithUndo(trackId, sourceId);
}

bool DesktopPlayerComponent::Impl::setInstrumentTrackMidiInputSourceWithUndo(std::uint64_t trackId,
                                                                             const juce::String& sourceId)
{
    return trackInputCommands.setInstrumentTrackMidiInputSourceWithUndo(trackId, sourceId);
}

bool DesktopPlayerComponent::Impl::assignSharedInstrumentToInstrumentTrackWithUndo(std::uint64_t trackId,
                                                                                   const std::string& sharedId)
{
    return instrumentTrackCommands.assignSharedInstrumentToInstrumentTrackWithUndo(trackId, sharedId);
}

bool DesktopPlayerComponent::Impl::openInstrumentTrackEditor(std::uint64_t trackId)
{
    return instrumentTrackCommands.openInstrumentTrackEditor(trackId);
}

// Tells the recording side which instrument track may keep its notes, and from which MIDI source.
// Arming an instrument track, changing its source or disarming it can all make held notes
// inactive.
void DesktopPlayerComponent::Impl::releaseInactiveInstrumentTrackMidiNotes()
{
    const auto armed = view().armedInstrumentTrackId();
    // Id 0 stands for no armed track and skips the lookup. An id that finds no track gives null as
    // well, so the check below covers both cases.
    const auto* track = armed != 0 ? core->session.findAudioTrack(armed) : nullptr;
    // A missing track and a track that is not an instrument track are treated alike: id 0 and an
    // empty source are passed on, so a stale armed id never reaches the recording side.
    if (track == nullptr || !track->isInstrumentTrack())
        return instrumentTrackRecording.releaseInactiveInstrumentTrackMidiNotes(0, {});
    instrumentTrackRecording.releaseInactiveInstrumentTrackMidiNotes(
        armed, juce::String::fromUTF8(track->instrumentMidiInputSourceId().c_str()));
}

void DesktopPlayerComponent::Impl::republishRoutingNow()
{
    routingPublisher.publish(keepStaleInserts, leavePluginsUnprepared);
}

bool DesktopPlayerComponent::Impl::startNativeAudioFileDragForDescription(const juce::var& description,
                                                                          juce::Component& source)
{
    // The drag hands over a file path, so the audio must be rendered to disk first. Without a path
    // the method stops here and no drag starts.
    const auto path = renderAndRetainExternalAudioDragFile(description);
    if (!path)
        return false;
    // This has to happen before the drag begins, so the plug-in editors that are to receive the
    // file are still open. A missing host does not stop the drag, since the file can also go
    // elsewhere.
    if (auto* host = externalPluginHost())
        host->preserveUnpinnedEditorsForAudioDrag();
    // The false argument tells the drop target that it may copy the file but not move it, so the
    // rendered file stays at its path. The null argument means that no completion callback is
    // given.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles({ *path }, false, &source, nullptr);
}

} // namespace nolk::desktop
