/*
 * Adds, removes and looks up automation lanes for the mix parameters of group, pad and audio track
 * strips, and starts MIDI learn for the same parameters. Each public entry point names a channel
 * by id; for add, remove and learn, an owner builder turns that id into a LaneOwner, and one
 * shared step does the work for all three channel kinds. Lane edits go through the session inside
 * an undo gesture that ends either finished or cancelled. After an add, the lane is handed to the
 * timeline through the focus hook. An id that no longer resolves, or a control without a parameter
 * id, ends the operation before anything changes.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/PadsMixerStripControls.h"
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"

namespace nolk::desktop
{

// One channel whose mix parameters get lanes: what the add, remove and learn operations need
// of it, read from the model when the operation runs.
struct DesktopMixerWorkspace::LaneOwner
{
    // Used in the undo step name and, converted to std::string, as the learn target's label.
    juce::String label;
    // A copy taken when the owner is built; a new lane gets its value from it.
    domain::MixerChannelState mix;
    // Borrowed from the session, not owned. The shared steps read it only before they edit a lane,
    // so they never depend on it surviving the change.
    const domain::AutomationState* automation = nullptr;
    // Returns false when the session did not take the lane, which makes the caller cancel its
    // gesture.
    std::function<bool(domain::AutomationLane)> setLane;
    std::function<bool(const std::string&)> removeLane;
    // This and the learn target are filled in except for the parameter, which the shared steps add
    // to a copy.
    DesktopAutomationFocusRequest focus;
    domain::MidiMappedParameter learn;
};

namespace
{

std::string parameterIdFor(DesktopChannelStripComponent::EditKind kind)
{
    // An empty id means the control has nothing to automate or map; callers test for that before
    // going on.
    return padsStripControl(kind).parameterId;
}

juce::String wordFor(DesktopChannelStripComponent::EditKind kind)
{
    return padsStripControl(kind).label;
}

bool ownerHasLane(const domain::AutomationState* state, const std::string& parameterId)
{
    return DesktopLowerWorkspaceHost::hasAutomationLane(state, parameterId.c_str());
}

} // namespace

domain::AutomationLane DesktopMixerWorkspace::defaultMixerAutomationLane(const domain::MixerChannelState& mix,
                                                                         EditKind kind)
{
    // The namespace qualifier is needed: an unqualified call would find this static member first
    // and recurse without end.
    return desktop::defaultMixerAutomationLane(mix, kind);
}

void DesktopMixerWorkspace::requestAutomationFocus(DesktopAutomationFocusRequest request)
{
    // Without a host hook the request is dropped silently, so a lane can be added even when
    // nothing is there to show it.
    if (request.asksForLane() && onFocusAutomation)
        onFocusAutomation(std::move(request));
}

// --- Owners ------------------------------------------------------------------------------------------

std::optional<DesktopMixerWorkspace::LaneOwner> DesktopMixerWorkspace::groupLaneOwner(domain::GroupId id) const
{
    const auto* group = session.findGroup(id);
    if (group == nullptr)
        return std::nullopt;
    LaneOwner owner;
    owner.label = channelTargetLabel(ChannelKind::group, groupName(*group));
    owner.mix = group->mixState();
    owner.automation = session.automationStateForGroup(id);
    // The closures hold the id by value and look the group up through the session again, so they
    // keep no pointer to the model object found above.
    owner.setLane = [this, id](domain::AutomationLane lane) { return session.setGroupAutomationLane(id, std::move(lane)); };
    owner.removeLane = [this, id](const std::string& parameterId) {
        return session.removeGroupAutomationLane(id, parameterId);
    };
    owner.focus.kind = DesktopAutomationFocusRequest::Kind::group;
    owner.focus.groupId = id;
    owner.learn.targetKind = domain::MidiMappedTargetKind::group;
    owner.learn.groupId = id;
    owner.learn.targetLabel = owner.label.toStdString();
    return owner;
}

std::optional<DesktopMixerWorkspace::LaneOwner> DesktopMixerWorkspace::padLaneOwner(const domain::PadTrackId& id) const
{
    const auto* pad = session.findPadTrack(id);
    if (pad == nullptr)
        return std::nullopt;
    LaneOwner owner;
    owner.label = channelTargetLabel(ChannelKind::pad, padName(*pad));
    // Pads store a different mix type from groups and tracks, so it is converted here to let the
    // default lane be built the same way for every owner.
    owner.mix = padsStripChannelMix(pad->mixState());
    owner.automation = session.automationStateForPad(id);
    // The parameter is a reference, but the capture copies the id, so the closure stays valid if
    // the caller's id goes away.
    owner.setLane = [this, id](domain::AutomationLane lane) { return session.setPadAutomationLane(id, std::move(lane)); };
    owner.removeLane = [this, id](const std::string& parameterId) {
        return session.removePadAutomationLane(id, parameterId);
    };
    // A pad request names only the pad: the receiver finds its group from the id.
    owner.focus = DesktopAutomationFocusRequest::pad(id, {});
    owner.learn.targetKind = domain::MidiMappedTargetKind::pad;
    owner.learn.padTrackId = id;
    owner.learn.targetLabel = owner.label.toStdString();
    return owner;
}

std::optional<DesktopMixerWorkspace::LaneOwner> DesktopMixerWorkspace::audioTrackLaneOwner(std::uint64_t trackId) const
{
    const auto* track = session.findAudioTrack(trackId);
    if (track == nullptr)
        return std::nullopt;
    LaneOwner owner;
    owner.label = channelTargetLabel(ChannelKind::audioTrack, audioTrackName(*track));
    owner.mix = track->mixState();
    owner.automation = session.automationStateForAudioTrack(trackId);
    owner.setLane = [this, trackId](domain::AutomationLane lane) {
        return session.setAudioTrackAutomationLane(trackId, std::move(lane));
    };
    owner.removeLane = [this, trackId](const std::string& parameterId) {
        return session.removeAudioTrackAutomationLane(trackId, parameterId);
    };
    owner.focus.kind = DesktopAutomationFocusRequest::Kind::audioTrack;
    owner.focus.audioTrackId = trackId;
    owner.learn.targetKind = domain::MidiMappedTargetKind::audioTrack;
    owner.learn.audioTrackId = trackId;
    owner.learn.targetLabel = owner.label.toStdString();
    return owner;
}

// --- Shared steps --------------------------------------------------------------------------------------

void DesktopMixerWorkspace::addMixerAutomation(const std::optional<LaneOwner>& owner, EditKind kind)
{
    const auto parameterId = parameterIdFor(kind);
    if (!owner || parameterId.empty())
        return;
    // An existing lane is left untouched and opens no gesture; control goes straight to the focus
    // request, so asking twice adds one undo step, not two.
    if (!ownerHasLane(owner->automation, parameterId))
    {
        beginGesture("Edit automation " + wordFor(kind) + " for " + owner->label);
        // The session's notification rebuilds the strips, the one whose menu asked included.
        if (!owner->setLane(defaultMixerAutomationLane(owner->mix, kind)))
        {
            // Returning here also skips the focus request, since there is no new lane to show.
            cancelGesture();
            return;
        }
        finishGesture();
    }
    // Still valid after the rebuild, because the owner holds its own copy of the request and does
    // not refer to the strip.
    auto request = owner->focus;
    request.parameterId = parameterId;
    requestAutomationFocus(std::move(request));
}

void DesktopMixerWorkspace::removeMixerAutomation(const std::optional<LaneOwner>& owner, EditKind kind)
{
    const auto parameterId = parameterIdFor(kind);
    // Checking for the lane before the gesture opens keeps a pointless remove out of the undo
    // history.
    if (!owner || parameterId.empty() || !ownerHasLane(owner->automation, parameterId))
        return;
    beginGesture("Remove automation " + wordFor(kind) + " for " + owner->label);
    if (owner->removeLane(parameterId))
        finishGesture();
    else
        cancelGesture();
}

void DesktopMixerWorkspace::requestOwnerMidiMap(const std::optional<LaneOwner>& owner, EditKind kind)
{
    const auto parameterId = parameterIdFor(kind);
    if (!owner || parameterId.empty())
        return;
    // Learning changes no lane, so no gesture is opened; the copied target only needs its
    // parameter id and label.
    auto parameter = owner->learn;
    parameter.parameterId = parameterId;
    parameter.parameterLabel = wordFor(kind).toStdString();
    requestMidiMap(std::move(parameter));
}

// --- Groups, pads and tracks ---------------------------------------------------------------------------

void DesktopMixerWorkspace::addGroupMixerAutomation(domain::GroupId id, EditKind kind)
{
    // The temporary owner lives until the whole call returns, so the shared step can safely take
    // it by reference.
    addMixerAutomation(groupLaneOwner(id), kind);
}

void DesktopMixerWorkspace::removeGroupMixerAutomation(domain::GroupId id, EditKind kind)
{
    removeMixerAutomation(groupLaneOwner(id), kind);
}

bool DesktopMixerWorkspace::groupMixerAutomationExists(domain::GroupId id, EditKind kind) const
{
    const auto parameterId = parameterIdFor(kind);
    // Asks the session directly, without building an owner, because the answer needs neither
    // label, mix nor edit closures.
    return !parameterId.empty() && ownerHasLane(session.automationStateForGroup(id), parameterId);
}

void DesktopMixerWorkspace::requestGroupMixerMidiMap(domain::GroupId id, EditKind kind)
{
    requestOwnerMidiMap(groupLaneOwner(id), kind);
}

void DesktopMixerWorkspace::addPadMixerAutomation(domain::PadTrackId id, EditKind kind)
{
    // The id is this function's own copy, so it outlives the strip rebuild that the new lane
    // triggers.
    addMixerAutomation(padLaneOwner(id), kind);
}

void DesktopMixerWorkspace::removePadMixerAutomation(domain::PadTrackId id, EditKind kind)
{
    removeMixerAutomation(padLaneOwner(id), kind);
}

bool DesktopMixerWorkspace::padMixerAutomationExists(domain::PadTrackId id, EditKind kind) const
{
    const auto parameterId = parameterIdFor(kind);
    return !parameterId.empty() && ownerHasLane(session.automationStateForPad(id), parameterId);
}

void DesktopMixerWorkspace::requestPadMixerMidiMap(domain::PadTrackId id, EditKind kind)
{
    requestOwnerMidiMap(padLaneOwner(id), kind);
}

void DesktopMixerWorkspace::addAudioTrackMixerAutomation(std::uint64_t trackId, EditKind kind)
{
    addMixerAutomation(audioTrackLaneOwner(trackId), kind);
}

void DesktopMixerWorkspace::removeAudioTrackMixerAutomation(std::uint64_t trackId, EditKind kind)
{
    removeMixerAutomation(audioTrackLaneOwner(trackId), kind);
}

bool DesktopMixerWorkspace::audioTrackMixerAutomationExists(std::uint64_t trackId, EditKind kind) const
{
    const auto parameterId = parameterIdFor(kind);
    return !parameterId.empty() && ownerHasLane(session.automationStateForAudioTrack(trackId), parameterId);
}

void DesktopMixerWorkspace::requestAudioTrackMixerMidiMap(std::uint64_t trackId, EditKind kind)
{
    requestOwnerMidiMap(audioTrackLaneOwner(trackId), kind);
}

} // namespace nolk::desktop
