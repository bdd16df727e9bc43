/*
 * Connects the controls of the channel strips and the output section to edits of the session.
 * Value edits copy the stored mix state, change one field and write the whole state back; they
 * open no undo gesture themselves, as the controls' gesture callbacks bracket them. Renames and
 * insert edits open their own gesture, then finish it if the session accepts the change and cancel
 * it if not. Insert actions arrive as row numbers and are turned into effect ids before the
 * session is asked to change anything. MIDI mapping only builds a description of the parameter and
 * hands it to a callback.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "platform/UnicodeText.h"

#include "desktop/workspace/PadsMixerStripControls.h"
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{

using Target = runtime::MixerInsertTarget;

// Keeps a send between 0 and 1 whatever the control reports, so 1.2 is stored as 1.0 and -0.1 as
// 0.0. Pan and volume get no such limit in these edits.
double sendLevel(float value)
{
    return static_cast<double>(std::clamp(value, 0.0f, 1.0f));
}

// Follows the same rule as sendInsertTarget, where 0 is A and other numbers are B, so a window
// title and its insert target name the same send.
juce::String sendLabel(int send)
{
    return send == 0 ? "SEND A" : "SEND B";
}


} // namespace

// --- Gestures --------------------------------------------------------------------------------------

void DesktopMixerWorkspace::beginGesture(const juce::String& name)
{
    // Without a callback no gesture is opened, but the edit that follows still runs. A begin has
    // to be paired with one finish or one cancel, and the code that opens the gesture picks which.
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(name);
}

void DesktopMixerWorkspace::finishGesture()
{
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
}

// Used when the session turns a change down after the gesture was already opened, so that the
// attempt is not closed as a finished edit.
void DesktopMixerWorkspace::cancelGesture()
{
    if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
}

// Raises applyingMixEdit while the session call runs, so code reached from inside that call can
// tell that the change came from this mixer. The write must do its work before it returns, because
// the flag drops back straight afterwards.
void DesktopMixerWorkspace::applyMixEdit(const std::function<void()>& write)
{
    // Gives the flag back its earlier value, also when the session call throws.
    const juce::ScopedValueSetter<bool> editing(applyingMixEdit, true);
    write();
}

// --- Strip wiring ----------------------------------------------------------------------------------

void DesktopMixerWorkspace::bindStripCallbacks(DesktopChannelStripComponent& strip, const DynamicChannel& channel)
{
    // The callbacks hold ids by value, not pointers to models or to the channel record, which may
    // be gone when a control is moved. Each mix edit looks its model up again and does nothing if
    // it no longer exists. They also hold this, so the strip must not call them after the
    // workspace is destroyed.
    switch (channel.kind)
    {
        case ChannelKind::group:
        {
            const auto id = channel.groupId;
            Target target;
            target.kind = Target::Kind::Group;
            target.groupId = id;
            strip.onNameClicked = [this, id] { toggleGroup(id); };
            // Fixes the id once, so that the callbacks below only state which field changes. The
            // generic parameter lets them pass lambdas, which updateGroupMix receives as a
            // std::function.
            const auto edit = [this, id](auto change) { updateGroupMix(id, change); };
            strip.onPanChanged = [edit](float v) { edit([v](auto& mix) { mix.pan = v; }); };
            strip.onVolumeChanged = [edit](float v) { edit([v](auto& mix) { mix.levelDecibels = v; }); };
            strip.onSendAChanged = [edit](float v) { edit([v](auto& mix) { mix.sendALevel = sendLevel(v); }); };
            strip.onSendBChanged = [edit](float v) { edit([v](auto& mix) { mix.sendBLevel = sendLevel(v); }); };
            strip.onMuteChanged = [edit](bool v) { edit([v](auto& mix) { mix.muted = v; }); };
            strip.onSoloChanged = [edit](bool v) { edit([v](auto& mix) { mix.soloed = v; }); };
            strip.onAddInsertClicked = [this, target] { openInsertChooser(target, "GROUP"); };
            strip.onInsertClicked = [this, target](int row) { openInsertEditor(target, "GROUP", row); };
            strip.onInsertChangeClicked = [this, target](int row) { openInsertChanger(target, "GROUP", row); };
            strip.onEditAutomation = [this, id](EditKind kind) { addGroupMixerAutomation(id, kind); };
            strip.hasAutomation = [this, id](EditKind kind) { return groupMixerAutomationExists(id, kind); };
            strip.onRemoveAutomation = [this, id](EditKind kind) { removeGroupMixerAutomation(id, kind); };
            strip.onMapMidi = [this, id](EditKind kind) { requestGroupMixerMidiMap(id, kind); };
            break;
        }
        case ChannelKind::pad:
        {
            const auto id = channel.padTrackId;
            const auto target = Target::pad(id);
            strip.onPanChanged = [this, id](float v) { updatePadPan(id, v); };
            strip.onVolumeChanged = [this, id](float v) { updatePadVolume(id, v); };
            // The flag selects the send: true writes send A, false writes send B.
            strip.onSendAChanged = [this, id](float v) { updatePadSend(id, true, v); };
            strip.onSendBChanged = [this, id](float v) { updatePadSend(id, false, v); };
            strip.onMuteChanged = [this, id](bool v) { updatePadMuted(id, v); };
            strip.onSoloChanged = [this, id](bool v) { updatePadSoloed(id, v); };
            strip.onNameCommitted = [this, id](const juce::String& text) { renamePadChannel(id, text); };
            strip.onAddInsertClicked = [this, target] { openInsertChooser(target, "PAD"); };
            strip.onInsertClicked = [this, target](int row) { openInsertEditor(target, "PAD", row); };
            strip.onInsertChangeClicked = [this, target](int row) { openInsertChanger(target, "PAD", row); };
            strip.onEditAutomation = [this, id](EditKind kind) { addPadMixerAutomation(id, kind); };
            strip.hasAutomation = [this, id](EditKind kind) { return padMixerAutomationExists(id, kind); };
            strip.onRemoveAutomation = [this, id](EditKind kind) { removePadMixerAutomation(id, kind); };
            strip.onMapMidi = [this, id](EditKind kind) { requestPadMixerMidiMap(id, kind); };
            break;
        }
        case ChannelKind::audioTrack:
        {
            const auto id = channel.audioTrackId;
            Target target;
            target.kind = Target::Kind::AudioTrack;
            target.audioTrackId = id;
            const auto edit = [this, id](auto change) { updateAudioTrackMix(id, change); };
            strip.onPanChanged = [edit](float v) { edit([v](auto& mix) { mix.pan = v; }); };
            strip.onVolumeChanged = [edit](float v) { edit([v](auto& mix) { mix.levelDecibels = v; }); };
            strip.onSendAChanged = [edit](float v) { edit([v](auto& mix) { mix.sendALevel = sendLevel(v); }); };
            strip.onSendBChanged = [edit](float v) { edit([v](auto& mix) { mix.sendBLevel = sendLevel(v); }); };
            strip.onMuteChanged = [edit](bool v) { edit([v](auto& mix) { mix.muted = v; }); };
            strip.onSoloChanged = [edit](bool v) { edit([v](auto& mix) { mix.soloed = v; }); };
            strip.onNameCommitted = [this, id](const juce::String& text) { renameAudioTrackChannel(id, text); };
            // The window title follows the track's name at the time of the click.
            strip.onAddInsertClicked = [this, target, id] { openInsertChooser(target, audioTrackWindowLabel(id)); };
            strip.onInsertClicked = [this, target, id](int row) {
                openInsertEditor(target, audioTrackWindowLabel(id), row);
            };
            strip.onInsertChangeClicked = [this, target, id](int row) {
                openInsertChanger(target, audioTrackWindowLabel(id), row);
            };
            strip.onEditAutomation = [this, id](EditKind kind) { addAudioTrackMixerAutomation(id, kind); };
            strip.hasAutomation = [this, id](EditKind kind) { return audioTrackMixerAutomationExists(id, kind); };
            strip.onRemoveAutomation = [this, id](EditKind kind) { removeAudioTrackMixerAutomation(id, kind); };
            strip.onMapMidi = [this, id](EditKind kind) { requestAudioTrackMixerMidiMap(id, kind); };
            break;
        }
        default:
            // Other kinds leave before the shared part below, which depends on an insert target
            // and a channel label.
            return;
    }

    // Dereferenced without a test, so the strip must already have been given its channel, and with
    // it an insert target, before it is bound.
    const auto target = *strip.insertTarget();
    strip.onInsertBypassToggled = [this, target](int row) { toggleInsertBypassed(target, row); };
    strip.onInsertRemoveClicked = [this, target](int row) { removeInsertEffect(target, row); };
    strip.onInsertMoved = [this, target](int from, int to) { moveInsertEffect(target, from, to); };
    // The payload names the effect being dragged and where it came from; the captured target is
    // the strip it was dropped on. The drop adds a copy here and does not ask for the source to be
    // removed.
    strip.onInsertDropped = [this, target](const InsertDragPayload& payload, int position) {
        duplicateInsertEffect(payload, target, position);
    };

    // Built once at binding, so undo names use the channel name of that moment until the strip is
    // bound again. A pad named Kick gives the label PAD KICK.
    const auto label = channelTargetLabel(channel.kind, channel.name);
    // The start and end of a gesture enclose the value callbacks fired between them, so one drag
    // of a fader can become a single undo step instead of one for each movement.
    strip.onEditGestureStarted = [this, label](EditKind kind) { beginGesture(mixerControlUndoName(kind, label)); };
    strip.onEditGestureEnded = [this] { finishGesture(); };
}

// Looked up on each call, so a rename shows in the next window opened. The title carries no
// prefix: a track named Vox gives VOX, and a track that no longer exists gives AUDIO.
juce::String DesktopMixerWorkspace::audioTrackWindowLabel(std::uint64_t trackId) const
{
    const auto* track = session.findAudioTrack(trackId);
    return track != nullptr ? platform::upperCaseText(audioTrackName(*track)) : juce::String("AUDIO");
}

void DesktopMixerWorkspace::bindOutputSectionCallbacks()
{
    // Both sends share one set of callbacks and pass their number along, so target and label are
    // worked out at each call. The master has a single fixed target, which is built once further
    // down and captured by copy.
    auto& out = outputSection;
    out.onMasterPanChanged = [this](float v) { updateMasterMix([v](auto& mix) { mix.pan = v; }); };
    out.onMasterVolumeChanged = [this](float v) { updateMasterMix([v](auto& mix) { mix.levelDecibels = v; }); };
    out.onMasterMuteChanged = [this](bool v) { updateMasterMix([v](auto& mix) { mix.muted = v; }); };
    out.onSendPanChanged = [this](int send, float v) { updateSendMix(send, [v](auto& mix) { mix.pan = v; }); };
    out.onSendVolumeChanged = [this](int send, float v) {
        updateSendMix(send, [v](auto& mix) { mix.levelDecibels = v; });
    };
    out.onSendMuteChanged = [this](int send, bool v) { updateSendMix(send, [v](auto& mix) { mix.muted = v; }); };
    // Sends and master need separate start callbacks because the undo name contains the target,
    // while ending a gesture needs no name and is shared.
    out.onSendEditGestureStarted = [this](int send, EditKind kind) {
        beginGesture(mixerControlUndoName(kind, sendLabel(send)));
    };
    out.onMasterEditGestureStarted = [this](EditKind kind) { beginGesture(mixerControlUndoName(kind, "MASTER")); };
    out.onEditGestureEnded = [this] { finishGesture(); };

    out.onSendAddInsertClicked = [this](int send) { openInsertChooser(sendInsertTarget(send), sendLabel(send)); };
    out.onSendInsertClicked = [this](int send, int row) {
        openInsertEditor(sendInsertTarget(send), sendLabel(send), row);
    };
    out.onSendInsertBypassToggled = [this](int send, int row) { toggleInsertBypassed(sendInsertTarget(send), row); };
    out.onSendInsertRemoveClicked = [this](int send, int row) { removeInsertEffect(sendInsertTarget(send), row); };
    out.onSendInsertChangeClicked = [this](int send, int row) {
        openInsertChanger(sendInsertTarget(send), sendLabel(send), row);
    };
    out.onSendInsertMoved = [this](int send, int from, int to) { moveInsertEffect(sendInsertTarget(send), from, to); };
    out.onSendInsertDropped = [this](int send, InsertDragPayload payload, int index) {
        duplicateInsertEffect(payload, sendInsertTarget(send), index);
    };
    out.onSendMapMidi = [this](int send, EditKind kind) { requestSendMixerMidiMap(send, kind); };

    const auto master = Target::master();
    out.onMasterAddInsertClicked = [this, master] { openInsertChooser(master, "MASTER"); };
    out.onMasterInsertClicked = [this, master](int row) { openInsertEditor(master, "MASTER", row); };
    out.onMasterInsertBypassToggled = [this, master](int row) { toggleInsertBypassed(master, row); };
    out.onMasterInsertRemoveClicked = [this, master](int row) { removeInsertEffect(master, row); };
    out.onMasterInsertChangeClicked = [this, master](int row) { openInsertChanger(master, "MASTER", row); };
    out.onMasterInsertMoved = [this, master](int from, int to) { moveInsertEffect(master, from, to); };
    out.onMasterInsertDropped = [this, master](InsertDragPayload payload, int index) {
        duplicateInsertEffect(payload, master, index);
    };
    out.onMasterMapMidi = [this](EditKind kind) { requestMasterMixerMidiMap(kind); };
}

// --- Value edits ---------------------------------------------------------------------------------------

void DesktopMixerWorkspace::toggleGroup(domain::GroupId id)
{
    // Expansion is stored by group id and not by strip, so it does not depend on strip objects
    // that a rebuild may replace. The set has to change before the rebuild, which otherwise would
    // work from the old state.
    if (expandedGroups.count(id.value) != 0)
        expandedGroups.erase(id.value);
    else
        expandedGroups.insert(id.value);
    rebuildDynamicStrips();
}

void DesktopMixerWorkspace::updatePadMix(const domain::PadTrackId& id,
                                         const std::function<void(domain::PadTrackMixState&)>& change)
{
    // The pad can disappear between binding and use, in which case the edit is dropped without a
    // message.
    const auto* pad = session.findPadTrack(id);
    if (pad == nullptr)
        return;
    // The whole stored state, output route included, goes back with the one field changed.
    auto mix = pad->mixState();
    // The change is made on a local copy, outside applyMixEdit, so only the session call itself
    // runs with the flag raised.
    change(mix);
    applyMixEdit([&] { session.setPadMixState(id, mix); });
}

void DesktopMixerWorkspace::updatePadPan(const domain::PadTrackId& id, float pan)
{
    updatePadMix(id, [pan](auto& mix) { mix.pan = static_cast<double>(pan); });
}

void DesktopMixerWorkspace::updatePadVolume(const domain::PadTrackId& id, float decibels)
{
    updatePadMix(id, [decibels](auto& mix) { mix.levelDecibels = static_cast<double>(decibels); });
}

void DesktopMixerWorkspace::updatePadSend(const domain::PadTrackId& id, bool sendA, float level)
{
    // The conditional yields the field itself and not its value, so the assignment lands in the
    // chosen send and leaves the other one alone.
    updatePadMix(id, [sendA, level](auto& mix) { (sendA ? mix.sendALevel : mix.sendBLevel) = sendLevel(level); });
}

void DesktopMixerWorkspace::updatePadMuted(const domain::PadTrackId& id, bool muted)
{
    updatePadMix(id, [muted](auto& mix) { mix.muted = muted; });
}

void DesktopMixerWorkspace::updatePadSoloed(const domain::PadTrackId& id, bool soloed)
{
    updatePadMix(id, [soloed](auto& mix) { mix.soloed = soloed; });
}

void DesktopMixerWorkspace::updateGroupMix(domain::GroupId id,
                                           const std::function<void(domain::MixerChannelState&)>& change)
{
    const auto* group = session.findGroup(id);
    if (group == nullptr)
        return;
    // A copy, so the group keeps its stored state until setGroupMixState hands the session the
    // complete new one.
    auto mix = group->mixState();
    change(mix);
    applyMixEdit([&] { session.setGroupMixState(id, mix); });
}

void DesktopMixerWorkspace::updateAudioTrackMix(std::uint64_t trackId,
                                                const std::function<void(domain::MixerChannelState&)>& change)
{
    const auto* track = session.findAudioTrack(trackId);
    if (track == nullptr)
        return;
    // Starting from the stored state rather than from the strip's values keeps fields that another
    // edit changed in the meantime.
    auto mix = track->mixState();
    change(mix);
    applyMixEdit([&] { session.setAudioTrackMixState(trackId, mix); });
}

void DesktopMixerWorkspace::updateMasterMix(const std::function<void(domain::MixerChannelState&)>& change)
{
    // The master belongs to the project itself, so unlike groups, pads and tracks there is no
    // look-up that can fail.
    auto mix = session.getProject().masterMixState();
    change(mix);
    applyMixEdit([&] { session.setMasterMixState(mix); });
}

void DesktopMixerWorkspace::updateSendMix(int send, const std::function<void(domain::MixerChannelState&)>& change)
{
    auto mix = session.sendMixState(send);
    change(mix);
    session.setSendMixState(send, mix);
}

// --- Renames ---------------------------------------------------------------------------------------------

void DesktopMixerWorkspace::renamePadChannel(const domain::PadTrackId& id, const juce::String& newName)
{
    const auto text = newName.trim();
    const auto* pad = session.findPadTrack(id);
    // Typing the name already shown, a fallback name included, changes nothing.
    if (pad == nullptr || text.isEmpty() || text == padName(*pad))
        return;
    // The label is made from the group and pad numbers, so the undo name does not depend on the
    // old or the new pad name.
    beginGesture("Rename " + padUndoLabel(id));
    // The gesture is already open when the session is called, so the rename falls inside it. A
    // false result cancels the gesture.
    if (session.renamePadTrack(id, text))
        finishGesture();
    else
        cancelGesture();
}

void DesktopMixerWorkspace::renameAudioTrackChannel(std::uint64_t trackId, const juce::String& newName)
{
    const auto text = newName.trim();
    const auto* track = session.findAudioTrack(trackId);
    // Compares with the displayed name, so committing AUDIO 5 on unnamed track 5 does not store
    // that fallback as a real name.
    if (track == nullptr || text.isEmpty() || text == audioTrackName(*track))
        return;
    // The label has to be built before the session call, while the track still has its old name:
    // renaming Vox gives "Rename AUDIO TRACK VOX".
    beginGesture("Rename " + channelTargetLabel(ChannelKind::audioTrack, audioTrackName(*track)));
    if (session.renameAudioTrack(trackId, text))
        finishGesture();
    else
        cancelGesture();
}

// --- Insert chains --------------------------------------------------------------------------------------

void DesktopMixerWorkspace::openInsertChooser(Target target, juce::String label)
{
    if (onOpenInsertChooser)
        onOpenInsertChooser(std::move(target), std::move(label));
}

void DesktopMixerWorkspace::openInsertEditor(Target target, juce::String label, int row)
{
    // Rows come from what the strip displayed and the chain may have become shorter since, so the
    // row is checked against the current chain. The window receives the effect's id, which still
    // identifies it if the rows are reordered later.
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr || row < 0 || row >= static_cast<int>(chain->effects.size()) || !onOpenInsertEditor)
        return;
    onOpenInsertEditor(std::move(target), std::move(label), chain->effects[static_cast<std::size_t>(row)].id);
}

void DesktopMixerWorkspace::openInsertChanger(Target target, juce::String label, int row)
{
    // Makes the same checks as openInsertEditor; only the callback differs.
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr || row < 0 || row >= static_cast<int>(chain->effects.size()) || !onOpenInsertChanger)
        return;
    onOpenInsertChanger(std::move(target), std::move(label), chain->effects[static_cast<std::size_t>(row)].id);
}

// Calls edit before returning, which is why callers may pass lambdas that capture their locals by
// reference. The edit must return true only if the chain changed as asked, since that alone
// decides between finishing and cancelling.
void DesktopMixerWorkspace::runInsertEdit(const juce::String& name, const std::function<bool()>& edit)
{
    beginGesture(name);
    if (edit())
    {
        finishGesture();
        // The mixer values are read again only after a successful edit, and after its gesture has
        // been closed.
        refreshMixerValues();
    }
    else
    {
        cancelGesture();
    }
}

void DesktopMixerWorkspace::toggleInsertBypassed(Target target, int row)
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr || row < 0 || row >= static_cast<int>(chain->effects.size()))
        return;
    const auto& insert = chain->effects[static_cast<std::size_t>(row)];
    // Id and state are copied out before the edit, because the reference points into the chain
    // that the session is about to change.
    const auto effectId = insert.id;
    const bool bypassed = insert.bypassed;
    // The verb describes the coming action: a bypassed effect gives Enable, an active one Bypass.
    // On the master, an active effect named Delay gives "Bypass DELAY insert on MASTER".
    const auto name = juce::String(bypassed ? "Enable " : "Bypass ") + insertEffectUndoLabel(target, row)
                      + " insert on " + insertTargetUndoLabel(target);
    runInsertEdit(name, [&] { return session.setInsertEffectBypassed(target, effectId, !bypassed); });
}

void DesktopMixerWorkspace::removeInsertEffect(Target target, int row)
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr || row < 0 || row >= static_cast<int>(chain->effects.size()))
        return;
    const auto effectId = chain->effects[static_cast<std::size_t>(row)].id;
    // The name is put together while the effect is still in the chain; after the removal the row
    // would name its successor or nothing.
    const auto name = "Remove " + insertEffectUndoLabel(target, row) + " insert from " + insertTargetUndoLabel(target);
    runInsertEdit(name, [&] { return session.removeInsertEffect(target, effectId); });
}

void DesktopMixerWorkspace::moveInsertEffect(Target target, int fromRow, int insertionIndex)
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr || fromRow < 0 || insertionIndex < 0)
        return;
    // insertionIndex counts the gaps between effects and not the effects, so it may equal the
    // size, meaning after the last one. With three effects, row 0 can go to gap 2 or 3, while gaps
    // 0 and 1 are refused below.
    const int size = static_cast<int>(chain->effects.size());
    // Its own position and the one right after it both leave the order as it is.
    if (fromRow >= size || insertionIndex > size || insertionIndex == fromRow || insertionIndex == fromRow + 1)
        return;
    const auto effectId = chain->effects[static_cast<std::size_t>(fromRow)].id;
    const auto name = "Reorder " + insertEffectUndoLabel(target, fromRow) + " insert on " + insertTargetUndoLabel(target);
    runInsertEdit(name, [&] { return session.moveInsertEffect(target, effectId, insertionIndex); });
}

void DesktopMixerWorkspace::duplicateInsertEffect(const InsertDragPayload& payload, Target destination, int position)
{
    const auto* chain = session.insertChainFor(destination);
    // Position is a gap as well: in a chain of two, 0, 1 and 2 are accepted and 2 appends. The
    // source is found later by effect id, so sourceIndex only has to be non-negative and is not
    // used to pick the effect.
    if (payload.effectId.empty() || payload.sourceIndex < 0 || position < 0 || chain == nullptr
        || position > static_cast<int>(chain->effects.size()))
        return;
    const auto effectName = payload.name.isNotEmpty() ? platform::upperCaseText(payload.name) : juce::String("INSERT");
    // Positions count from 0 in the code and from 1 in the text, so a drop at the top reads "at
    // position 1".
    const auto name = "Duplicate " + effectName + " insert from " + insertTargetUndoLabel(payload.sourceTarget) + " to "
                      + insertTargetUndoLabel(destination) + " at position " + juce::String(position + 1);
    // The source is not looked up here; if the session cannot make the copy and returns false, the
    // gesture is cancelled.
    runInsertEdit(name, [&] {
        return session.duplicateInsertEffect(payload.sourceTarget, payload.effectId, destination, position);
    });
}

// --- MIDI learn ------------------------------------------------------------------------------------------

void DesktopMixerWorkspace::requestMidiMap(domain::MidiMappedParameter parameter)
{
    // The common exit for mapping requests: an invalid parameter, or a missing callback, ends the
    // request without any effect. The parameter is moved on, so callers give it up.
    if (parameter.isValid() && onMidiLearn)
        onMidiLearn(std::move(parameter));
}

void DesktopMixerWorkspace::requestSendMixerMidiMap(int send, EditKind kind)
{
    const auto control = padsStripControl(kind);
    // Not each control kind needs to be mappable; one with an empty parameter id stops here. The
    // send number is tested strictly, so 2 is refused instead of being treated as send B.
    if (std::string(control.parameterId).empty() || (send != 0 && send != 1))
        return;
    domain::MidiMappedParameter parameter;
    parameter.targetKind = send == 0 ? domain::MidiMappedTargetKind::sendA : domain::MidiMappedTargetKind::sendB;
    // The id says which parameter is mapped, while the two labels are the wording that goes with
    // it. Both come from the same control entry, so they cannot drift apart.
    parameter.parameterId = control.parameterId;
    parameter.targetLabel = sendLabel(send).toStdString();
    parameter.parameterLabel = control.label;
    requestMidiMap(std::move(parameter));
}

void DesktopMixerWorkspace::requestMasterMixerMidiMap(EditKind kind)
{
    const auto control = padsStripControl(kind);
    if (std::string(control.parameterId).empty())
        return;
    // The target kind alone identifies the master, so no id or number is filled in.
    domain::MidiMappedParameter parameter;
    parameter.targetKind = domain::MidiMappedTargetKind::master;
    parameter.parameterId = control.parameterId;
    parameter.targetLabel = "MASTER";
    parameter.parameterLabel = control.label;
    requestMidiMap(std::move(parameter));
}

} // namespace nolk::desktop
