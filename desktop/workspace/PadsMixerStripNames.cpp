/*
 * Turns groups, pads and insert effects into the text for mixer strips and undo labels. Display
 * names prefer the text held by the object or its source, trimmed, and fall back to a label made
 * from its index; target labels use the index alone, so renaming a pad leaves them unchanged.
 * Nothing is cached: the functions that take a session look the object up on each call and answer
 * with a generic word when the lookup fails.
 */
#include "desktop/workspace/PadsMixerStripNames.h"

#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "domain/GroupModel.h"
#include "domain/InsertEffectState.h"
#include "domain/PadTrackModel.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{
namespace
{

// JUCE reads the std::string as UTF-8. Trimming makes a name of spaces alone count as empty in the
// tests below.
juce::String trimmed(const std::string& text)
{
    return juce::String(text).trim();
}

// The result is empty when both names are blank, which is why the pad display name tests it again
// before using it.
juce::String pluginName(const domain::ExternalPluginInsertState& plugin)
{
    const auto descriptive = trimmed(plugin.descriptiveName);
    return descriptive.isNotEmpty() ? descriptive : trimmed(plugin.name);
}

juce::String slotLabel(int slot)
{
    return "PAD " + twoDigitNumber(slot);
}

} // namespace

juce::String padsStripGroupDisplayName(const domain::GroupModel& group)
{
    const auto name = trimmed(group.name());
    return name.isNotEmpty() ? name : padsStripGroupLabel(group);
}

juce::String padsStripPadDisplayName(const domain::PadTrackModel& pad)
{
    const auto name = trimmed(pad.name());
    // A pad named "Empty" that holds a sample called "Kick" therefore shows "Kick".
    if (name.isNotEmpty() && !name.equalsIgnoreCase("EMPTY"))
        return name;

    // The first source present decides. If its name is blank, the slot label follows; the later
    // sources are not tried.
    juce::String fromSource;
    if (const auto* sample = pad.audioSampleSource())
        fromSource = trimmed(sample->asset.displayName);
    else if (const auto* plugin = pad.instrumentPluginSource())
        fromSource = pluginName(*plugin);
    else if (const auto* midi = pad.midiInstrumentSource())
        fromSource = trimmed(midi->midiOutputName);
    return fromSource.isNotEmpty() ? fromSource : slotLabel(pad.slotIndex());
}

juce::String padsStripGroupLabel(const domain::GroupModel& group)
{
    return "GROUP " + groupLetter(group.groupIndex());
}

juce::String padsStripPadLabel(const runtime::ProjectSession& session, const domain::PadTrackId& padTrackId)
{
    const auto* pad = session.findPadTrack(padTrackId);
    if (pad == nullptr)
        return "PAD";
    // The group the pad's id names: pads are numbered within their group.
    const auto* group = session.findGroup(domain::GroupId { padTrackId.groupNumber() });
    // Built from the slot alone, so it still serves as the whole label when the group is not
    // found.
    const auto label = slotLabel(pad->slotIndex());
    return group != nullptr ? padsStripGroupLabel(*group) + " " + label : label;
}

juce::String padsStripInsertDisplayName(const domain::InsertEffectState& insert)
{
    if (insert.isExternalPlugin())
        return pluginName(insert.plugin);
    return juce::String(std::string(domain::insertEffectDisplayName(insert.type)));
}

std::vector<DesktopChannelStripComponent::InsertRowState> padsStripInsertRows(const domain::InsertEffectChain& chain)
{
    std::vector<DesktopChannelStripComponent::InsertRowState> rows;
    rows.reserve(chain.effects.size());
    // Rows keep the chain's order, bypassed inserts included, and carry the insert's id beside its
    // name, since two inserts may show the same name.
    for (const auto& insert : chain.effects)
        rows.push_back({ padsStripInsertDisplayName(insert), insert.bypassed, insert.id });
    return rows;
}

juce::String padsStripInsertTargetLabel(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad:
            return padsStripPadLabel(session, target.padTrackId);
        case Kind::Group:
        {
            const auto* group = session.findGroup(target.groupId);
            return group != nullptr ? padsStripGroupLabel(*group) : juce::String("GROUP");
        }
        case Kind::AudioTrack:
            return "AUDIO TRACK";
        case Kind::SendA:
            return "SEND A";
        case Kind::SendB:
            return "SEND B";
        case Kind::Master:
            return "MASTER";
    }
    // Every case above returns, so this is reached only when the kind holds a value outside those
    // listed.
    return "INSERT TARGET";
}

juce::String padsStripInsertLabel(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                  int index)
{
    const auto* chain = session.insertChainFor(target);
    // The null test must come first, and a negative index must be refused before the cast below,
    // which would turn -1 into a huge position. With three inserts, 0 to 2 pass and 3 gives the
    // generic word.
    if (chain == nullptr || index < 0 || index >= static_cast<int>(chain->effects.size()))
        return "INSERT";
    return platform::upperCaseText(padsStripInsertDisplayName(chain->effects[static_cast<std::size_t>(index)]));
}

} // namespace nolk::desktop
