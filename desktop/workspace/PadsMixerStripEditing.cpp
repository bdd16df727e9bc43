/*
 * Connects the two PADS-page strips to the project session. Each strip callback first looks up the
 * selected group or pad and does nothing without one, then passes its id or insert target to a
 * method of the class. Value edits copy the stored mix, change one field and write it back between
 * a begin and an end call that the strip makes itself; insert and automation edits open and close
 * their own gesture around one session call. The two strips share a single pair of gesture flags,
 * so one control gesture can be open at a time.
 */
#include "desktop/workspace/PadsMixerStripEditing.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/PadsMixerStripControls.h"
#include "desktop/workspace/PadsMixerStripNames.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{

using Target = runtime::MixerInsertTarget;

// Both words serve twice: as the label when nothing is selected and as the word handed to the
// insert windows. They are string literals, so the callbacks may keep the bare pointer for as long
// as they live.
constexpr const char* groupWord = "GROUP";
constexpr const char* padWord = "PAD";

// Sets just the kind and the group id; the target's other fields keep their defaults.
Target groupTarget(domain::GroupId groupId)
{
    Target target;
    target.kind = Target::Kind::Group;
    target.groupId = groupId;
    return target;
}

bool hasLane(const domain::AutomationState* state, const std::string& parameterId)
{
    return DesktopLowerWorkspaceHost::hasAutomationLane(state, parameterId.c_str());
}

double unitLevel(float value)
{
    return std::clamp(static_cast<double>(value), 0.0, 1.0);
}

// Holds the strip-edit flag for one session call and gives back its earlier value, also when
// the call throws.
class ScopedStripEdit
{
public:
    // The earlier value is read before the flag is set, as members are initialised ahead of the
    // constructor body. A nested holder therefore puts back true, and the outermost one restores
    // the value from before the edit.
    explicit ScopedStripEdit(bool& flagToHold) : flag(flagToHold), previous(flagToHold) { flag = true; }
    ~ScopedStripEdit() { flag = previous; }
    // A copy would restore the flag a second time, possibly while another edit still holds it.
    ScopedStripEdit(const ScopedStripEdit&) = delete;
    ScopedStripEdit& operator=(const ScopedStripEdit&) = delete;

private:
    bool& flag;
    bool previous;
};

} // namespace

PadsMixerStripEditing::PadsMixerStripEditing(Ports portsToUse) : ports(std::move(portsToUse)) {}

// The installed callbacks keep `this`, so this object must stay at its address and outlive any
// call the strips make. Installing again replaces the earlier callbacks.
void PadsMixerStripEditing::installCallbacks(DesktopChannelStripComponent& groupStrip,
                                             DesktopChannelStripComponent& padStrip)
{
    auto& session = ports.session;
    // The lookup runs on every call, so a callback follows the selection without being installed
    // again. It captures the session object, not a local copy, and returns the id by value so that
    // no pointer to the group is held between calls.
    const auto selectedGroupId = [&session]() -> std::optional<domain::GroupId> {
        if (const auto* group = session.selectedGroup())
            return group->id();
        return std::nullopt;
    };
    const auto selectedPadId = [&session]() -> std::optional<domain::PadTrackId> {
        if (const auto* pad = session.selectedPadTrack())
            return pad->id();
        return std::nullopt;
    };

    // The generic parameter lets one template serve both strips: the same field change is applied
    // to a MixerChannelState here and to a PadTrackMixState for the pad strip.
    installValueCallbacks(groupStrip, [this](auto change) { updateSelectedGroupMix(change); });
    installValueCallbacks(padStrip, [this](auto change) { updateSelectedPadMix(change); });
    // With nothing selected no gesture is opened. The end callback is installed without such a
    // check, and endControlGesture ignores an end that has no open gesture.
    groupStrip.onEditGestureStarted = [this, selectedGroupId](EditKind kind) {
        if (selectedGroupId())
            beginControlGesture(kind, selectedGroupTargetLabel());
    };
    padStrip.onEditGestureStarted = [this, selectedPadId](EditKind kind) {
        if (selectedPadId())
            beginControlGesture(kind, selectedPadTargetLabel());
    };

    // The insert callbacks are the same for both strips; the word and this function, which turns
    // the current selection into a target, are the differences.
    installInsertCallbacks(groupStrip, groupWord, [selectedGroupId]() -> std::optional<Target> {
        if (const auto id = selectedGroupId())
            return groupTarget(*id);
        return std::nullopt;
    });
    installInsertCallbacks(padStrip, padWord, [selectedPadId]() -> std::optional<Target> {
        if (const auto id = selectedPadId())
            return Target::pad(*id);
        return std::nullopt;
    });

    groupStrip.onEditAutomation = [this, selectedGroupId](EditKind kind) {
        if (const auto id = selectedGroupId())
            addGroupMixerAutomation(*id, kind);
    };
    // The strip asks this as a question, so no selection answers false rather than being skipped.
    groupStrip.hasAutomation = [this, selectedGroupId](EditKind kind) {
        const auto id = selectedGroupId();
        return id.has_value() && groupMixerAutomationExists(*id, kind);
    };
    groupStrip.onRemoveAutomation = [this, selectedGroupId](EditKind kind) {
        if (const auto id = selectedGroupId())
            removeGroupMixerAutomation(*id, kind);
    };
    groupStrip.onMapMidi = [this, selectedGroupId](EditKind kind) {
        if (const auto id = selectedGroupId())
            requestGroupMixerMidiMap(*id, kind);
    };
    padStrip.onEditAutomation = [this, selectedPadId](EditKind kind) {
        if (const auto id = selectedPadId())
            addPadMixerAutomation(*id, kind);
    };
    padStrip.hasAutomation = [this, selectedPadId](EditKind kind) {
        const auto id = selectedPadId();
        return id.has_value() && padMixerAutomationExists(*id, kind);
    };
    padStrip.onRemoveAutomation = [this, selectedPadId](EditKind kind) {
        if (const auto id = selectedPadId())
            removePadMixerAutomation(*id, kind);
    };
    padStrip.onMapMidi = [this, selectedPadId](EditKind kind) {
        if (const auto id = selectedPadId())
            requestPadMixerMidiMap(*id, kind);
    };
}

// Each value callback wraps its new value in a small change to one field and passes that to
// `update`, which picks the channel and writes it. Pan and volume are passed on as they arrive,
// while the sends go through unitLevel.
template <typename UpdateMix>
void PadsMixerStripEditing::installValueCallbacks(DesktopChannelStripComponent& strip, UpdateMix update)
{
    // A PADS-page strip's name cannot be clicked into or renamed.
    strip.onNameClicked = nullptr;
    strip.onNameCommitted = nullptr;
    strip.onPanChanged = [update](float value) { update([value](auto& mix) { mix.pan = value; }); };
    strip.onVolumeChanged = [update](float value) { update([value](auto& mix) { mix.levelDecibels = value; }); };
    strip.onSendAChanged = [update](float value) { update([value](auto& mix) { mix.sendALevel = unitLevel(value); }); };
    strip.onSendBChanged = [update](float value) { update([value](auto& mix) { mix.sendBLevel = unitLevel(value); }); };
    strip.onMuteChanged = [update](bool value) { update([value](auto& mix) { mix.muted = value; }); };
    strip.onSoloChanged = [update](bool value) { update([value](auto& mix) { mix.soloed = value; }); };
    // Ending does not depend on the selection, so a gesture begun on one channel is still closed
    // when the selection has changed or gone in the meantime.
    strip.onEditGestureEnded = [this] { endControlGesture(); };
}

void PadsMixerStripEditing::installInsertCallbacks(DesktopChannelStripComponent& strip, const char* word,
                                                   std::function<std::optional<Target>()> selectedTarget)
{
    strip.onAddInsertClicked = [this, selectedTarget, word] {
        if (const auto target = selectedTarget())
            openInsertChooser(*target, word);
    };
    strip.onInsertClicked = [this, selectedTarget, word](int index) {
        if (const auto target = selectedTarget())
            openInsertEditor(*target, word, index);
    };
    strip.onInsertChangeClicked = [this, selectedTarget, word](int index) {
        if (const auto target = selectedTarget())
            openInsertChanger(*target, word, index);
    };
    strip.onInsertBypassToggled = [this, selectedTarget](int index) {
        if (const auto target = selectedTarget())
            toggleInsertBypassed(*target, index);
    };
    strip.onInsertRemoveClicked = [this, selectedTarget](int index) {
        if (const auto target = selectedTarget())
            removeInsertEffect(*target, index);
    };
    strip.onInsertMoved = [this, selectedTarget](int from, int to) {
        if (const auto target = selectedTarget())
            moveInsertEffect(*target, from, to);
    };
    // The strip supplies the destination, its currently selected channel; the payload carries
    // where the dragged insert came from.
    strip.onInsertDropped = [this, selectedTarget](const InsertDragPayload& payload, int index) {
        if (const auto target = selectedTarget())
            duplicateInsertEffect(payload, *target, index);
    };
}

juce::String PadsMixerStripEditing::selectedGroupTargetLabel() const
{
    const auto* group = ports.session.selectedGroup();
    return group != nullptr ? padsStripGroupLabel(*group) : juce::String(groupWord);
}

juce::String PadsMixerStripEditing::selectedPadTargetLabel() const
{
    const auto* pad = ports.session.selectedPadTrack();
    return pad != nullptr ? padsStripPadLabel(ports.session, pad->id()) : juce::String(padWord);
}

// --- Value edits --------------------------------------------------------------------------------

void PadsMixerStripEditing::updateSelectedGroupMix(const std::function<void(domain::MixerChannelState&)>& change)
{
    const auto* group = ports.session.selectedGroup();
    if (group == nullptr)
        return;
    // The id is copied because the write below addresses the group by id, and the mix is a copy so
    // that the change can be compared with the stored state before anything is written.
    const auto groupId = group->id();
    auto mix = group->mixState();
    change(mix);
    // The session would store an equal state again and report it as a change.
    if (mix == group->mixState())
        return;
    // Capturing the local mix by reference is enough, since applyMixEdit runs the write before it
    // returns.
    applyMixEdit([this, groupId, &mix] { return ports.session.setGroupMixState(groupId, mix); });
}

void PadsMixerStripEditing::updateSelectedPadMix(const std::function<void(domain::PadTrackMixState&)>& change)
{
    const auto* pad = ports.session.selectedPadTrack();
    if (pad == nullptr)
        return;
    const auto padTrackId = pad->id();
    // The whole stored state, output route included, goes back with the one field changed.
    auto mix = pad->mixState();
    change(mix);
    // Setting a pan of 0.25 on a pad that already has 0.25 ends here: nothing is written and the
    // open gesture is not marked as changed.
    if (mix == pad->mixState())
        return;
    applyMixEdit([this, &padTrackId, &mix] { return ports.session.setPadMixState(padTrackId, mix); });
}

// Runs one mix write with the strip-edit flag held and records whether the project changed. The
// inner block limits the flag to the write itself, so it is already restored when the result is
// recorded.
bool PadsMixerStripEditing::applyMixEdit(const std::function<bool()>& write)
{
    bool changed = false;
    {
        const ScopedStripEdit editing(ports.applyingStripEdit);
        changed = write();
    }
    // Results add up over the gesture. If one step of a drag changes the project and the next one
    // does not, the flag stays true and the gesture is finished instead of cancelled. A drag that
    // returns to its starting value also counts as changed, because its steps were written.
    controlGestureChanged = controlGestureChanged || changed;
    return changed;
}

void PadsMixerStripEditing::beginControlGesture(EditKind kind, const juce::String& targetLabel)
{
    // A second start while a gesture is open is ignored, so the undo step keeps the name of the
    // first control and the changes recorded so far are not lost.
    if (controlGestureOpen)
        return;
    controlGestureOpen = true;
    // A value edit made outside any gesture also sets this flag, so it is cleared here to keep
    // that edit from counting towards the new gesture.
    controlGestureChanged = false;
    beginGesture(mixerControlUndoName(kind, targetLabel));
}

void PadsMixerStripEditing::endControlGesture()
{
    if (!controlGestureOpen)
        return;
    // Marked closed before the ports are called, so a further end arriving from within them
    // returns early and cannot close the gesture twice.
    controlGestureOpen = false;
    // A gesture whose values changed nothing (a reset of a control already at its default, a
    // click that lands on the value it had) leaves no empty step behind.
    closeGesture(controlGestureChanged);
    controlGestureChanged = false;
}

// --- Insert chains --------------------------------------------------------------------------------

const domain::InsertEffectState* PadsMixerStripEditing::insertAt(const Target& target, int index) const
{
    // The result points into the session's own chain and is good only until that chain changes. It
    // is null for a target without a chain and for an index outside 0..size-1, which is how the
    // callers turn a stale index into no action.
    const auto* chain = ports.session.insertChainFor(target);
    if (chain == nullptr || index < 0 || index >= static_cast<int>(chain->effects.size()))
        return nullptr;
    return &chain->effects[static_cast<std::size_t>(index)];
}

void PadsMixerStripEditing::openInsertChooser(Target target, juce::String word)
{
    if (ports.chooseInsert)
        ports.chooseInsert(std::move(target), std::move(word));
}

void PadsMixerStripEditing::openInsertWindow(
    const std::function<void(Target, juce::String, std::string)>& port, Target target, juce::String word, int index)
{
    // Shared by the editor and the changer, which differ only in the port they pass. The row index
    // is resolved to an effect id here because the id still names the same insert if the chain is
    // reordered while the window is open.
    const auto* insert = insertAt(target, index);
    if (insert == nullptr || !port)
        return;
    // Copied before the call, so the port does not receive a reference into a chain it may go on
    // to change.
    auto effectId = insert->id;
    port(std::move(target), std::move(word), std::move(effectId));
}

void PadsMixerStripEditing::openInsertEditor(Target target, juce::String word, int index)
{
    openInsertWindow(ports.editInsert, std::move(target), std::move(word), index);
}

void PadsMixerStripEditing::openInsertChanger(Target target, juce::String word, int index)
{
    openInsertWindow(ports.changeInsert, std::move(target), std::move(word), index);
}

void PadsMixerStripEditing::toggleInsertBypassed(Target target, int index)
{
    const auto* insert = insertAt(target, index);
    if (insert == nullptr)
        return;
    // The id and the bypass state are copied out first; from here on the pointer into the chain is
    // not used again.
    const auto effectId = insert->id;
    const bool bypassed = insert->bypassed;
    // The name tells what the click does, not the present state: a bypassed insert gives "Enable
    // ...", an active one "Bypass ...".
    beginGesture(juce::String(bypassed ? "Enable " : "Bypass ") + padsStripInsertLabel(ports.session, target, index)
                 + " insert on " + padsStripInsertTargetLabel(ports.session, target));
    closeInsertGesture(ports.session.setInsertEffectBypassed(target, effectId, !bypassed));
}

void PadsMixerStripEditing::removeInsertEffect(Target target, int index)
{
    const auto* insert = insertAt(target, index);
    if (insert == nullptr)
        return;
    const auto effectId = insert->id;
    // The name has to be built before the removal, since afterwards the same index refers to the
    // next insert or to none.
    beginGesture("Remove " + padsStripInsertLabel(ports.session, target, index) + " insert from "
                 + padsStripInsertTargetLabel(ports.session, target));
    closeInsertGesture(ports.session.removeInsertEffect(target, effectId));
}

void PadsMixerStripEditing::moveInsertEffect(Target target, int from, int to)
{
    // `from` is the index of an existing insert, while `to` is a gap between inserts counted
    // before the move, so `to` may equal the size but `from` may not.
    const auto* chain = ports.session.insertChainFor(target);
    if (from < 0 || to < 0 || chain == nullptr)
        return;
    const int size = static_cast<int>(chain->effects.size());
    // Its own position and the one right after it both leave the order as it is.
    if (from >= size || to > size || to == from || to == from + 1)
        return;
    const auto effectId = chain->effects[static_cast<std::size_t>(from)].id;
    beginGesture("Reorder " + padsStripInsertLabel(ports.session, target, from) + " insert on "
                 + padsStripInsertTargetLabel(ports.session, target));
    closeInsertGesture(ports.session.moveInsertEffect(target, effectId, to));
}

void PadsMixerStripEditing::duplicateInsertEffect(const InsertDragPayload& payload, Target destination, int index)
{
    // Only the destination chain is checked here; the source is given to the session as target and
    // effect id, and a false result cancels the gesture. An index equal to the chain's size is
    // allowed and means the end.
    const auto* chain = ports.session.insertChainFor(destination);
    if (payload.effectId.empty() || payload.sourceIndex < 0 || index < 0 || chain == nullptr
        || index > static_cast<int>(chain->effects.size()))
        return;
    // The name from the drag payload is used for the undo text alone. The position in that text
    // counts from 1, so index 0 reads "at position 1".
    const auto name = payload.name.isNotEmpty() ? platform::upperCaseText(payload.name) : juce::String("INSERT");
    beginGesture("Duplicate " + name + " insert from " + padsStripInsertTargetLabel(ports.session, payload.sourceTarget)
                 + " to " + padsStripInsertTargetLabel(ports.session, destination) + " at position "
                 + juce::String(index + 1));
    closeInsertGesture(ports.session.duplicateInsertEffect(payload.sourceTarget, payload.effectId, destination, index));
}

// --- Automation and MIDI learn -----------------------------------------------------------------------

void PadsMixerStripEditing::addGroupMixerAutomation(domain::GroupId groupId, EditKind kind)
{
    // Opens the lane for editing and creates it first when it is not there. An existing lane is
    // left as it is and no undo step is made; the call then only asks for focus.
    const auto* group = ports.session.findGroup(groupId);
    // An empty parameter id marks a control that has no automation, and the request stops before
    // any gesture begins.
    const std::string parameterId = padsStripControl(kind).parameterId;
    if (group == nullptr || parameterId.empty())
        return;
    if (!hasLane(ports.session.automationStateForGroup(groupId), parameterId))
    {
        beginGesture("Edit automation " + juce::String(padsStripControl(kind).label) + " for "
                     + padsStripGroupLabel(*group));
        const bool added = ports.session.setGroupAutomationLane(groupId, defaultMixerAutomationLane(group->mixState(), kind));
        // The gesture is closed before the focus request, so whatever the request leads to is not
        // part of this undo step. When the lane could not be added there is nothing to focus.
        closeGesture(added);
        if (!added)
            return;
    }
    DesktopAutomationFocusRequest request;
    request.kind = DesktopAutomationFocusRequest::Kind::group;
    request.groupId = groupId;
    request.parameterId = parameterId;
    if (ports.requestAutomationFocus)
        ports.requestAutomationFocus(std::move(request));
}

void PadsMixerStripEditing::removeGroupMixerAutomation(domain::GroupId groupId, EditKind kind)
{
    // The lane is looked for before the gesture begins, so removing a lane that does not exist
    // opens and cancels nothing.
    const auto* group = ports.session.findGroup(groupId);
    const std::string parameterId = padsStripControl(kind).parameterId;
    if (group == nullptr || parameterId.empty()
        || !hasLane(ports.session.automationStateForGroup(groupId), parameterId))
        return;
    beginGesture("Remove automation " + juce::String(padsStripControl(kind).label) + " for "
                 + padsStripGroupLabel(*group));
    closeGesture(ports.session.removeGroupAutomationLane(groupId, parameterId));
}

bool PadsMixerStripEditing::groupMixerAutomationExists(domain::GroupId groupId, EditKind kind) const
{
    const std::string parameterId = padsStripControl(kind).parameterId;
    return !parameterId.empty() && hasLane(ports.session.automationStateForGroup(groupId), parameterId);
}

void PadsMixerStripEditing::requestGroupMixerMidiMap(domain::GroupId groupId, EditKind kind)
{
    // The group id only proves that the group exists at the time of the request; it is not stored
    // in the mapping.
    const auto control = padsStripControl(kind);
    if (ports.session.findGroup(groupId) == nullptr || std::string(control.parameterId).empty())
        return;
    // The mapping moves whichever group is current when the control arrives.
    domain::MidiMappedParameter parameter;
    parameter.targetKind = domain::MidiMappedTargetKind::currentGroup;
    parameter.parameterId = control.parameterId;
    parameter.targetLabel = "PADS CURRENT GROUP";
    parameter.parameterLabel = control.label;
    if (ports.requestMidiMap)
        ports.requestMidiMap(std::move(parameter));
}

void PadsMixerStripEditing::addPadMixerAutomation(const domain::PadTrackId& padTrackId, EditKind kind)
{
    const auto* pad = ports.session.findPadTrack(padTrackId);
    const std::string parameterId = padsStripControl(kind).parameterId;
    if (pad == nullptr || parameterId.empty())
        return;
    // Follows the same path as the group version: create the lane if it is absent, close the
    // gesture, then request focus.
    if (!padMixerAutomationExists(padTrackId, kind))
    {
        beginGesture("Edit automation " + juce::String(padsStripControl(kind).label) + " for "
                     + selectedPadTargetLabel());
        // The pad's mix goes through padsStripChannelMix first, where the group version hands over
        // its mix state directly.
        const bool added = ports.session.setPadAutomationLane(
            padTrackId, defaultMixerAutomationLane(padsStripChannelMix(pad->mixState()), kind));
        closeGesture(added);
        if (!added)
            return;
    }
    if (ports.requestAutomationFocus)
        ports.requestAutomationFocus(DesktopAutomationFocusRequest::pad(padTrackId, parameterId));
}

void PadsMixerStripEditing::removePadMixerAutomation(const domain::PadTrackId& padTrackId, EditKind kind)
{
    // The existence check also covers a control without a parameter id, since
    // padMixerAutomationExists answers false for it.
    if (ports.session.findPadTrack(padTrackId) == nullptr || !padMixerAutomationExists(padTrackId, kind))
        return;
    beginGesture("Remove automation " + juce::String(padsStripControl(kind).label) + " for "
                 + selectedPadTargetLabel());
    closeGesture(ports.session.removePadAutomationLane(padTrackId, padsStripControl(kind).parameterId));
}

bool PadsMixerStripEditing::padMixerAutomationExists(const domain::PadTrackId& padTrackId, EditKind kind) const
{
    // The empty id is tested first, so the session is not asked for a lane without a name.
    const std::string parameterId = padsStripControl(kind).parameterId;
    return !parameterId.empty() && hasLane(ports.session.automationStateForPad(padTrackId), parameterId);
}

void PadsMixerStripEditing::requestPadMixerMidiMap(const domain::PadTrackId& padTrackId, EditKind kind)
{
    const auto control = padsStripControl(kind);
    if (ports.session.findPadTrack(padTrackId) == nullptr || std::string(control.parameterId).empty())
        return;
    // The mapping moves whichever pad is current when the control arrives.
    domain::MidiMappedParameter parameter;
    parameter.targetKind = domain::MidiMappedTargetKind::currentPad;
    parameter.parameterId = control.parameterId;
    parameter.targetLabel = "PADS CURRENT PAD";
    parameter.parameterLabel = control.label;
    if (ports.requestMidiMap)
        ports.requestMidiMap(std::move(parameter));
}

// --- Gestures ----------------------------------------------------------------------------------------

void PadsMixerStripEditing::closeInsertGesture(bool changed)
{
    // The gesture is closed before the strips are refreshed, so the refresh runs outside the undo
    // step. A cancelled edit left the chain as it was and needs no refresh.
    closeGesture(changed);
    if (changed && ports.refreshStrips)
        ports.refreshStrips();
}

void PadsMixerStripEditing::beginGesture(const juce::String& name)
{
    // Without this hook the edit still goes ahead, just with no named gesture around it.
    if (ports.beginProjectGesture)
        ports.beginProjectGesture(name);
}

void PadsMixerStripEditing::closeGesture(bool changed)
{
    // Calls one of the two hooks, never both. The braces keep the `else` tied to `changed`:
    // without them a changed edit with no finish hook would be cancelled.
    if (changed)
    {
        if (ports.finishProjectGesture)
            ports.finishProjectGesture();
    }
    else if (ports.cancelProjectGesture)
        ports.cancelProjectGesture();
}

} // namespace nolk::desktop
