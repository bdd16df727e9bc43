/*
 * Connects one parameter slot of an insert effect to automation and MIDI mapping, and builds the
 * labels shown for it. Calls that touch lanes switch on the kind of target and pass pads, groups
 * and audio tracks to the matching session method. Sends and the master have no lane here and get
 * a null pointer, an empty optional or false. The string from insertEffectParamAutomationId ties
 * the parts together: default lanes and MIDI mappings both carry it, and a lookup has to pass the
 * same string to find its lane. No member fields are used, so the results depend on the arguments
 * and the session alone.
 */
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "platform/UnicodeText.h"

#include "domain/InsertEffectParamLayout.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{

using Target = runtime::MixerInsertTarget;

// The last lane point: the same span as the mixer's default lanes.
constexpr double defaultLaneEnd = 384.0;

} // namespace

// Guards the use of an index into an effect's parameter array, as in
// defaultInsertEffectAutomationLane.
bool DesktopInsertEffectEditorModal::isEffectParamIndex(int index) noexcept
{
    return index >= 0 && index < domain::insertEffectParamSlotCount;
}

// Takes the name from the layout of the effect type, in capitals. A slot beyond the layout or
// without a name gets a number counted from one, so index 2 reads "PARAMETER 3".
juce::String DesktopInsertEffectEditorModal::effectParamName(const domain::InsertEffectState& effect, int index)
{
    const auto layout = domain::insertEffectParamLayout(effect.type);
    if (index >= 0 && index < std::min(layout.count, domain::insertEffectParamSlotCount))
    {
        const auto name = layout.slots[static_cast<std::size_t>(index)].name;
        if (!name.empty())
            return platform::upperCaseText(juce::String(std::string(name)));
    }
    return "PARAMETER " + juce::String(index + 1);
}

// Effect "fx1" with index 3 gives "insert:fx1:param:3". The index counts from zero here, unlike in
// the fallback label. Changing the format would cut off lanes and mappings that already hold the
// old string.
std::string DesktopInsertEffectEditorModal::insertEffectParamAutomationId(const std::string& effectId, int index)
{
    return "insert:" + effectId + ":param:" + std::to_string(index);
}

// Builds on the group label, so pad 5 of group 2 reads "GROUP B PAD 5".
juce::String DesktopInsertEffectEditorModal::padAutomationLabel(const domain::PadTrackId& id)
{
    return groupAutomationLabel(domain::GroupId { id.groupNumber() }) + " PAD " + juce::String(id.padNumber());
}

juce::String DesktopInsertEffectEditorModal::groupAutomationLabel(domain::GroupId id)
{
    // Groups 1 to 26 become letters, so 3 gives "GROUP C". Any other number is printed as it is,
    // such as "GROUP 27".
    if (id.value >= 1 && id.value <= 26)
        return "GROUP " + juce::String::charToString(static_cast<juce::juce_wchar>('A' + id.value - 1));
    return "GROUP " + juce::String(id.value);
}

juce::String DesktopInsertEffectEditorModal::insertTargetAutomationLabel(const Target& target,
                                                                         const runtime::ProjectSession&)
{
    switch (target.kind)
    {
        case Target::Kind::Pad:
            return padAutomationLabel(target.padTrackId);
        case Target::Kind::Group:
            return groupAutomationLabel(target.groupId);
        case Target::Kind::AudioTrack:
            // The casts keep the low 32 bits of the id and print them as a signed number.
            return "AUDIO TRACK " + juce::String(static_cast<std::int32_t>(static_cast<std::uint32_t>(target.audioTrackId)));
        case Target::Kind::SendA:
            return "SEND A";
        case Target::Kind::SendB:
            return "SEND B";
        case Target::Kind::Master:
            return "MASTER";
    }
    // Reached only if kind holds a value that no case names. Leaving out a default lets compilers
    // warn when a new kind is added without a label.
    return "INSERT TARGET";
}

// A null result for a send or the master means that such a target has no automation here, so
// callers must check before using it.
const domain::AutomationState* DesktopInsertEffectEditorModal::automationStateForInsertTarget(
    const runtime::ProjectSession& session, const Target& target)
{
    switch (target.kind)
    {
        case Target::Kind::Pad:
            return session.automationStateForPad(target.padTrackId);
        case Target::Kind::Group:
            return session.automationStateForGroup(target.groupId);
        case Target::Kind::AudioTrack:
            return session.automationStateForAudioTrack(target.audioTrackId);
        default:
            return nullptr;
    }
}

// Reads the value at the given tick; sends and the master give an empty optional.
std::optional<double> DesktopInsertEffectEditorModal::automationValueForInsertTarget(
    const runtime::ProjectSession& session, const Target& target, const std::string& parameterId, std::int64_t tick)
{
    switch (target.kind)
    {
        case Target::Kind::Pad:
            return session.automationValueForPad(target.padTrackId, parameterId, tick);
        case Target::Kind::Group:
            return session.automationValueForGroup(target.groupId, parameterId, tick);
        case Target::Kind::AudioTrack:
            return session.automationValueForAudioTrack(target.audioTrackId, parameterId, tick);
        default:
            return std::nullopt;
    }
}

// Pads return early through their own factory, which takes the parameter id. Groups and audio
// tracks fill in the request field by field and receive the id after the switch.
std::optional<DesktopAutomationFocusRequest> DesktopInsertEffectEditorModal::automationFocusRequestForInsertTarget(
    const Target& target, const std::string& parameterId)
{
    DesktopAutomationFocusRequest request;
    switch (target.kind)
    {
        case Target::Kind::Pad:
            return DesktopAutomationFocusRequest::pad(target.padTrackId, parameterId);
        case Target::Kind::Group:
            request.kind = DesktopAutomationFocusRequest::Kind::group;
            request.groupId = target.groupId;
            break;
        case Target::Kind::AudioTrack:
            request.kind = DesktopAutomationFocusRequest::Kind::audioTrack;
            request.audioTrackId = target.audioTrackId;
            break;
        default:
            return std::nullopt;
    }
    request.parameterId = parameterId;
    return request;
}

// The lane is taken by value and moved on, which is sound because just one case runs. For a send
// or the master the result is false and the session stays unchanged.
bool DesktopInsertEffectEditorModal::setAutomationLaneForInsertTarget(runtime::ProjectSession& session,
                                                                      const Target& target, domain::AutomationLane lane)
{
    switch (target.kind)
    {
        case Target::Kind::Pad:
            return session.setPadAutomationLane(target.padTrackId, std::move(lane));
        case Target::Kind::Group:
            return session.setGroupAutomationLane(target.groupId, std::move(lane));
        case Target::Kind::AudioTrack:
            return session.setAudioTrackAutomationLane(target.audioTrackId, std::move(lane));
        default:
            return false;
    }
}

// Mirrors the setter: the same three kinds are passed on, and the others return false without
// touching the session.
bool DesktopInsertEffectEditorModal::removeAutomationLaneForInsertTarget(runtime::ProjectSession& session,
                                                                         const Target& target,
                                                                         const std::string& parameterId)
{
    switch (target.kind)
    {
        case Target::Kind::Pad:
            return session.removePadAutomationLane(target.padTrackId, parameterId);
        case Target::Kind::Group:
            return session.removeGroupAutomationLane(target.groupId, parameterId);
        case Target::Kind::AudioTrack:
            return session.removeAudioTrackAutomationLane(target.audioTrackId, parameterId);
        default:
            return false;
    }
}

// Builds a flat lane from the parameter's current value, with equal points at both ends, so that a
// new lane starts out holding the present setting. A parameter at 0.4 gives 0.4 at 0 and at 384. A
// bad index returns a lane with no id or points filled in here.
domain::AutomationLane DesktopInsertEffectEditorModal::defaultInsertEffectAutomationLane(
    const domain::InsertEffectState& effect, int index)
{
    domain::AutomationLane lane;
    if (!isEffectParamIndex(index))
        return lane;
    const double value = std::clamp(static_cast<double>(effect.params[static_cast<std::size_t>(index)]), 0.0, 1.0);
    lane.parameterId = insertEffectParamAutomationId(effect.id, index);
    lane.curve = domain::AutomationCurve::linear;
    lane.enabled = true;
    lane.points = { { 0.0, value }, { defaultLaneEnd, value } };
    return lane;
}

// Describes the parameter for MIDI mapping. Unlike the automation calls, this covers sends and the
// master too. The index isn't checked here and goes straight into the id.
domain::MidiMappedParameter DesktopInsertEffectEditorModal::midiMappedParameterForInsertParam(
    const Target& target, const runtime::ProjectSession& session, const domain::InsertEffectState& effect, int index,
    const juce::String& effectName, const juce::String& parameterName)
{
    domain::MidiMappedParameter parameter;
    // Set in advance, so the master case has nothing left to do and a kind without a case also
    // ends up as master.
    parameter.targetKind = domain::MidiMappedTargetKind::master;
    switch (target.kind)
    {
        case Target::Kind::Pad:
            parameter.targetKind = domain::MidiMappedTargetKind::pad;
            parameter.padTrackId = target.padTrackId;
            break;
        case Target::Kind::Group:
            parameter.targetKind = domain::MidiMappedTargetKind::group;
            parameter.groupId = target.groupId;
            break;
        case Target::Kind::AudioTrack:
            parameter.targetKind = domain::MidiMappedTargetKind::audioTrack;
            parameter.audioTrackId = target.audioTrackId;
            break;
        case Target::Kind::SendA:
            parameter.targetKind = domain::MidiMappedTargetKind::sendA;
            break;
        case Target::Kind::SendB:
            parameter.targetKind = domain::MidiMappedTargetKind::sendB;
            break;
        case Target::Kind::Master:
            break;
    }
    parameter.parameterId = insertEffectParamAutomationId(effect.id, index);
    parameter.targetLabel = insertTargetAutomationLabel(target, session).toStdString();
    // Effect "Reverb" with parameter "Size" gives "REVERB SIZE".
    parameter.parameterLabel = (platform::upperCaseText(effectName) + " " + platform::upperCaseText(parameterName)).toStdString();
    return parameter;
}

} // namespace nolk::desktop
