/*
 * Turns the project's groups, pads and audio tracks into the channel records and text labels the
 * mixer shows. Each make function fills a DynamicChannel from a domain object: identity first,
 * then name, label, insert rows and mix values, then the meter levels looked up from the record so
 * far. The label functions also supply wording for undo names. Nothing here changes the session;
 * the functions read it and return new values.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "platform/UnicodeText.h"

#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/workspace/PadsMixerStripControls.h"
#include "desktop/workspace/PadsMixerStripNames.h"
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "domain/InsertEffectState.h"
#include "domain/PadTrackModel.h"

namespace nolk::desktop
{
namespace
{

// The low 32 bits read as a signed number, as track numbers are shown everywhere.
juce::String trackNumber(std::uint64_t id)
{
    // The mask drops the high half, so id 4294967301 (2^32 + 5) reads as 5 and id 4294967295 reads
    // as -1.
    return juce::String(static_cast<std::int32_t>(static_cast<std::uint32_t>(id & 0xFFFFFFFFu)));
}

// A template because pads keep a PadTrackMixState while groups and audio tracks keep a
// MixerChannelState; both need only the field names used here.
template <typename Mix>
void copyMix(DesktopMixerWorkspace::DynamicChannel& channel, const Mix& mix)
{
    channel.sendALevel = static_cast<float>(mix.sendALevel);
    channel.sendBLevel = static_cast<float>(mix.sendBLevel);
    channel.pan = static_cast<float>(mix.pan);
    channel.levelDecibels = static_cast<float>(mix.levelDecibels);
    channel.muted = mix.muted;
    channel.soloed = mix.soloed;
}

juce::String pluginName(const domain::ExternalPluginInsertState& plugin)
{
    const juce::String descriptive(plugin.descriptiveName);
    return descriptive.isNotEmpty() ? descriptive : juce::String(plugin.name);
}

} // namespace

// --- Labels ---------------------------------------------------------------------------------------

juce::String DesktopMixerWorkspace::mixerControlUndoName(EditKind kind, const juce::String& targetLabel)
{
    // The qualifier picks the free function in the namespace; without it the call would find this
    // member again and recurse without end.
    return desktop::mixerControlUndoName(kind, targetLabel);
}

// The name is trimmed and upper-cased before the prefix test, so typed case does not matter. A pad
// called "Kick" gives PAD KICK, while "pad 3" gives PAD 3 and not PAD PAD 3.
juce::String DesktopMixerWorkspace::channelTargetLabel(ChannelKind kind, const juce::String& name)
{
    const auto label = platform::upperCaseText(name.trim());
    switch (kind)
    {
        case ChannelKind::pad:
            return label.startsWith("PAD ") ? label : "PAD " + label;
        case ChannelKind::group:
            return label.startsWith("GROUP ") ? label : "GROUP " + label;
        // The test is for AUDIO alone, so the fallback name AUDIO 5 stays as it is, while Vox
        // becomes AUDIO TRACK VOX.
        case ChannelKind::audioTrack:
            return label.startsWith("AUDIO") ? label : "AUDIO TRACK " + label;
        default:
            return label;
    }
}

juce::String DesktopMixerWorkspace::groupAutomationLabel(domain::GroupId id)
{
    return "GROUP " + groupLetter(id.value);
}

juce::String DesktopMixerWorkspace::padUndoLabel(const domain::PadTrackId& id)
{
    return groupAutomationLabel(domain::GroupId { id.groupNumber() }) + " PAD " + twoDigitNumber(id.padNumber());
}

juce::String DesktopMixerWorkspace::padAutomationLabel(const domain::PadTrackId& id)
{
    return groupAutomationLabel(domain::GroupId { id.groupNumber() }) + " PAD " + juce::String(id.padNumber());
}

// Trimming first makes a name of only spaces count as missing; an unnamed track with id 5 is then
// shown as AUDIO 5.
juce::String DesktopMixerWorkspace::audioTrackName(const domain::AudioTrackModel& track)
{
    const auto name = juce::String(track.name()).trim();
    return name.isNotEmpty() ? name : "AUDIO " + trackNumber(track.id());
}

juce::String DesktopMixerWorkspace::groupName(const domain::GroupModel& group)
{
    const auto name = juce::String(group.name()).trim();
    return name.isNotEmpty() ? name : "GROUP " + juce::String(group.groupIndex());
}

juce::String DesktopMixerWorkspace::padName(const domain::PadTrackModel& pad)
{
    return padsStripPadDisplayName(pad);
}

// Rows keep the order of the chain, one for each effect, because the insert actions use a row
// number as an index into the chain's effects. Skipping or sorting entries here would make a click
// act on another effect.
std::vector<DesktopMixerWorkspace::InsertRowState> DesktopMixerWorkspace::insertRowsFor(
    const domain::InsertEffectChain& chain)
{
    std::vector<InsertRowState> rows;
    rows.reserve(chain.effects.size());
    for (const auto& insert : chain.effects)
    {
        const auto name = insert.isExternalPlugin() ? pluginName(insert.plugin)
                                                    : juce::String(std::string(domain::insertEffectDisplayName(insert.type)));
        rows.push_back({ name, insert.bypassed, insert.id });
    }
    return rows;
}

runtime::MixerInsertTarget DesktopMixerWorkspace::sendInsertTarget(int send)
{
    runtime::MixerInsertTarget target;
    target.kind = send == 0 ? runtime::MixerInsertTarget::Kind::SendA : runtime::MixerInsertTarget::Kind::SendB;
    return target;
}

// A target without a chain, or a row outside it, gives the neutral word INSERT, so an undo name
// can still be built.
juce::String DesktopMixerWorkspace::insertEffectUndoLabel(const runtime::MixerInsertTarget& target, int row) const
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr || row < 0 || row >= static_cast<int>(chain->effects.size()))
        return "INSERT";
    const auto& insert = chain->effects[static_cast<std::size_t>(row)];
    const auto name = insert.isExternalPlugin() ? pluginName(insert.plugin)
                                                : juce::String(std::string(domain::insertEffectDisplayName(insert.type)));
    return platform::upperCaseText(name);
}

juce::String DesktopMixerWorkspace::insertTargetUndoLabel(const runtime::MixerInsertTarget& target) const
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad:
            return padUndoLabel(target.padTrackId);
        case Kind::Group:
            return groupAutomationLabel(target.groupId);
        case Kind::AudioTrack:
            if (const auto* track = session.findAudioTrack(target.audioTrackId))
                return channelTargetLabel(ChannelKind::audioTrack, audioTrackName(*track));
            return "AUDIO TRACK";
        case Kind::SendA:
            return "SEND A";
        case Kind::SendB:
            return "SEND B";
        case Kind::Master:
            return "MASTER";
    }
    return "INSERT TARGET";
}

// --- Channel records -------------------------------------------------------------------------------

DesktopMixerWorkspace::DynamicChannel DesktopMixerWorkspace::makeGroupChannel(const domain::GroupModel& group, int,
                                                                              bool expanded) const
{
    DynamicChannel channel;
    channel.kind = ChannelKind::group;
    channel.groupId = group.id();
    // Group ids count from 1 and meter slots from 0, so id 1 uses slot 0. An id with no slot in
    // the meter array gets -1 instead of an index past its end.
    const int index = static_cast<int>(group.id().value) - 1;
    channel.groupIndex = index >= 0 && index < static_cast<int>(smoothedMeters.groups.size()) ? index : -1;
    channel.name = groupName(group);
    channel.targetLabel = groupAutomationLabel(group.id());
    channel.insertRows = insertRowsFor(group.insertChain());
    copyMix(channel, group.mixState());
    // meterFor receives only the record, so the kind, ids and index it may look at have to be
    // filled in before this call.
    channel.meterLevels = meterFor(channel);
    channel.expanded = expanded;
    return channel;
}

DesktopMixerWorkspace::DynamicChannel DesktopMixerWorkspace::makePadChannel(const domain::GroupModel& group,
                                                                            const domain::PadTrackModel& pad,
                                                                            bool selected) const
{
    DynamicChannel channel;
    channel.kind = ChannelKind::pad;
    channel.groupId = group.id();
    channel.padTrackId = pad.id();
    const int g = pad.id().groupNumber();
    const int p = pad.id().padNumber();
    // Flattens 8 groups of 16 pads into 0 to 127: group 2, pad 3 gives 1 * 16 + 2 = 18. Numbers
    // outside those ranges give -1 rather than the index of some other pad.
    channel.globalPadIndex = g >= 1 && g <= 8 && p >= 1 && p <= 16 ? (g - 1) * 16 + (p - 1) : -1;
    channel.name = padName(pad);
    channel.targetLabel = padAutomationLabel(pad.id());
    channel.insertRows = insertRowsFor(pad.insertChain());
    copyMix(channel, pad.mixState());
    channel.meterLevels = meterFor(channel);
    channel.selected = selected;
    return channel;
}

DesktopMixerWorkspace::DynamicChannel DesktopMixerWorkspace::makeAudioTrackChannel(
    const domain::AudioTrackModel& track) const
{
    DynamicChannel channel;
    channel.kind = ChannelKind::audioTrack;
    channel.audioTrackId = track.id();
    channel.name = audioTrackName(track);
    // Built from the id and not from the name, so renaming the track leaves this label unchanged.
    channel.targetLabel = "AUDIO TRACK " + trackNumber(track.id());
    channel.insertRows = insertRowsFor(track.insertChain());
    copyMix(channel, track.mixState());
    channel.meterLevels = meterFor(channel);
    channel.mono = track.channelMode() == domain::AudioTrackChannelMode::mono;
    return channel;
}

} // namespace nolk::desktop
