// The "nolk-studio.insert-effect" drag description: written by the strip a row is dragged
// from, read by the strip it is dropped on. Anything malformed reads as nothing.
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include <cstdint>

namespace nolk::desktop
{

namespace
{

// These strings must match the ones mixerInsertTargetFromPayload compares against. A kind without
// its own case is written as "master", and so reads back as the master chain.
const char* targetKindText(runtime::MixerInsertTarget::Kind kind)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (kind)
    {
        case Kind::Pad:
            return "pad";
        case Kind::Group:
            return "group";
        case Kind::AudioTrack:
            return "audio_track";
        case Kind::SendA:
            return "send_a";
        case Kind::SendB:
            return "send_b";
        default:
            return "master";
    }
}

// The fallback is used only when the property is absent. A value that is present goes through
// juce::var's own conversion, so the text "7" gives 7 and text without a number gives 0, not the
// fallback.
int intProperty(const juce::DynamicObject& object, const char* key, int missing)
{
    const auto& value = object.getProperty(key);
    return value.isVoid() ? missing : static_cast<int>(value);
}

} // namespace

// A void var means that the row cannot be dragged: the index is out of range, the strip has no
// insert target, or it is a label row without an effect id.
juce::var DesktopChannelStripComponent::insertDragDescriptionFor(int row) const
{
    // The range checks have to come first, because the last test already reads rows[row] and
    // relies on the earlier ones to stop the evaluation.
    if (row < 0 || row >= insertCount() || !target.has_value() || rows[static_cast<std::size_t>(row)].effectId.empty())
        return {};
    const auto& state = rows[static_cast<std::size_t>(row)];
    auto* object = new juce::DynamicObject();
    // The object is reference counted, and the var takes hold of it straight away. It is freed
    // with the last var that refers to it, so nothing here deletes it.
    juce::var description(object);
    object->setProperty("payloadType", insertPayloadType);
    writeMixerInsertTargetToPayload(*object, *target);
    object->setProperty("effectId", juce::String(state.effectId));
    object->setProperty("name", state.name);
    object->setProperty("sourceIndex", row);
    return description;
}

// Writes the kind and just the numbers that kind needs. Pad 5 of group 2 becomes targetKind "pad",
// groupIndex 2 and padIndex 5, while sends and master carry the kind alone.
void DesktopChannelStripComponent::writeMixerInsertTargetToPayload(juce::DynamicObject& object,
                                                                   const runtime::MixerInsertTarget& target)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    object.setProperty("targetKind", targetKindText(target.kind));
    if (target.kind == Kind::Pad)
    {
        object.setProperty("groupIndex", static_cast<int>(target.padTrackId.groupNumber()));
        object.setProperty("padIndex", static_cast<int>(target.padTrackId.padNumber()));
    }
    else if (target.kind == Kind::Group)
    {
        object.setProperty("groupIndex", static_cast<int>(target.groupId.value));
    }
    else if (target.kind == Kind::AudioTrack)
    {
        // juce::var has no unsigned 64-bit form, so the id travels as a signed one. The reader
        // accepts only ids above zero.
        object.setProperty("audioTrackId", static_cast<juce::int64>(target.audioTrackId));
    }
}

// The reverse of writeMixerInsertTargetToPayload. An unknown or missing kind gives nullopt, and so
// do a group number of 0 and an audio track id of 0 or less.
std::optional<runtime::MixerInsertTarget>
DesktopChannelStripComponent::mixerInsertTargetFromPayload(const juce::DynamicObject& object)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    const auto kindText = object.getProperty("targetKind").toString();
    runtime::MixerInsertTarget result;
    if (kindText == "pad")
    {
        const auto group = static_cast<std::uint16_t>(intProperty(object, "groupIndex", 0));
        const auto pad = static_cast<std::uint16_t>(intProperty(object, "padIndex", 0));
        return runtime::MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { group }, pad));
    }
    if (kindText == "group")
    {
        // A missing index reads as 0, which is refused just below, so a payload without its group
        // number cannot name a group by accident.
        const auto group = static_cast<std::uint16_t>(intProperty(object, "groupIndex", 0));
        if (group == 0)
            return std::nullopt;
        result.kind = Kind::Group;
        result.groupId = domain::GroupId { group };
        return result;
    }
    if (kindText == "audio_track")
    {
        const auto& value = object.getProperty("audioTrackId");
        const auto id = value.isVoid() ? juce::int64 { 0 } : static_cast<juce::int64>(value);
        if (id <= 0)
            return std::nullopt;
        result.kind = Kind::AudioTrack;
        result.audioTrackId = static_cast<std::uint64_t>(id);
        return result;
    }
    if (kindText == "send_a" || kindText == "send_b")
    {
        result.kind = kindText == "send_a" ? Kind::SendA : Kind::SendB;
        return result;
    }
    if (kindText == "master")
        return runtime::MixerInsertTarget::master();
    return std::nullopt;
}

// Every check has to pass before a payload is returned, so a caller that gets one can count on a
// known target kind, an effect id that is not empty and an index of at least 0.
std::optional<DesktopChannelStripComponent::InsertDragPayload>
DesktopChannelStripComponent::insertDragPayloadFromDescription(const juce::var& description)
{
    // Gives null for a var that holds anything but an object, such as a plain string dragged from
    // another component.
    const auto* object = description.getDynamicObject();
    if (object == nullptr || object->getProperty("payloadType").toString() != insertPayloadType)
        return std::nullopt;
    const auto source = mixerInsertTargetFromPayload(*object);
    if (!source.has_value())
        return std::nullopt;
    InsertDragPayload payload;
    payload.sourceTarget = *source;
    payload.effectId = object->getProperty("effectId").toString().toStdString();
    payload.name = object->getProperty("name").toString();
    // The fallback is -1 because 0 is a real row: a missing index must fail the check below and
    // not pass as the first insert.
    payload.sourceIndex = intProperty(*object, "sourceIndex", -1);
    if (payload.effectId.empty() || payload.sourceIndex < 0)
        return std::nullopt;
    return payload;
}

} // namespace nolk::desktop
