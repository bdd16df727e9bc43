/*
 * Lists the parameters that can be automated for an insert chain: the fixed mixer entries, then
 * the inserts in chain order, and for pads a second fixed table and the numbered chop cues. Each
 * call builds the list afresh from the chain it is given and removes invalid entries last. Lanes
 * are matched to these entries by exact id, so changing how an id is spelled makes pruning drop
 * the lanes stored under the old one.
 */
#include "domain/AutomationParameterDescriptors.h"

#include <algorithm>
#include <string_view>

namespace nolk::domain
{
namespace
{
// Views of string literals let the tables be constexpr; toDescriptor copies them into owned
// strings. The table rows are positional, so the field order here must match theirs.
struct FixedDescriptor
{
    std::string_view parameterId;
    std::string_view displayName;
    std::string_view unit;
    AutomationValueType valueType;
    double minimumValue;
    double maximumValue;
    double defaultValue;
};

constexpr auto continuous = AutomationValueType::continuous;
constexpr auto boolean = AutomationValueType::boolean;

// The three numbers are minimum, maximum and default. Lane values are clamped to the first two, so
// narrowing a range alters existing points the next time their lanes are fitted.
constexpr FixedDescriptor channelDescriptors[] {
    { "mix.levelDecibels", "LEVEL", "dB", continuous, -96.0, 12.0, 0.0 },
    { "mix.pan", "PAN", "", continuous, -1.0, 1.0, 0.0 },
    { "mix.sendA", "SEND A", "", continuous, 0.0, 1.0, 0.0 },
    { "mix.sendB", "SEND B", "", continuous, 0.0, 1.0, 0.0 },
    { "mix.mute", "MUTE", "", boolean, 0.0, 1.0, 0.0 },
    { "mix.solo", "SOLO", "", boolean, 0.0, 1.0, 0.0 },
};

// Labels are not unique: "PAN" and "MUTE" also occur in the channel table. Tell parameters apart
// by id.
constexpr FixedDescriptor padDescriptors[] {
    { "pad.type", "TYPE", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.poly", "POLY", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.pitch", "PITCH", "", continuous, -24.0, 24.0, 0.0 },
    { "pad.loop", "LOOP", "", boolean, 0.0, 1.0, 0.0 },
    { "pad.adsr", "ADSR", "", boolean, 0.0, 1.0, 0.0 },
    { "pad.muteGroup", "MUTE", "", continuous, 0.0, 32.0, 0.0 },
    { "pad.panMode", "PAN", "", continuous, 0.0, 3.0, 0.0 },
    { "pad.reverse", "REVERSE", "", boolean, 0.0, 1.0, 0.0 },
    { "pad.character", "CHAR", "", continuous, 0.0, 2.0, 0.0 },
    { "pad.rate", "RATE", "", continuous, 0.0, 100.0, 100.0 },
    { "pad.filter", "FILTER", "", continuous, 0.0, 100.0, 100.0 },
    { "pad.aa", "AA", "", continuous, 0.0, 100.0, 100.0 },
    { "pad.gain", "GAIN", "", continuous, 0.0, 100.0, 100.0 },
    { "pad.output", "OUTPUT", "", continuous, 0.0, 100.0, 100.0 },
    { "pad.start", "START", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.end", "END", "", continuous, 0.0, 1.0, 1.0 },
    { "pad.adsrAttack", "ATTACK", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.adsrDecaySustain", "DECAY SUSTAIN", "", continuous, 0.0, 1.0, 0.5 },
    { "pad.adsrRelease", "RELEASE", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.loopStart", "LS", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.loopEnd", "LE", "", continuous, 0.0, 1.0, 1.0 },
    { "pad.loopRelease", "LR", "", continuous, 0.0, 1.0, 1.0 },
    { "pad.loopCrossfade", "XFADE", "", continuous, 0.0, 1.0, 0.0 },
    { "pad.loopActive", "LOOP ACTIVE", "", boolean, 0.0, 1.0, 0.0 },
    { "pad.slices", "SLICES", "", continuous, 2.0, 64.0, 16.0 },
    { "pad.sensitivity", "SENS", "", continuous, 0.0, 100.0, 50.0 },
};

constexpr int chopCueDescriptorCount = 64;

AutomationParameterDescriptor toDescriptor(const FixedDescriptor& fixed)
{
    return { std::string(fixed.parameterId), std::string(fixed.displayName), std::string(fixed.unit),
             fixed.valueType, fixed.minimumValue, fixed.maximumValue, fixed.defaultValue };
}

std::string insertLabel(const InsertEffectState& effect)
{
    if (effect.isExternalPlugin())
        return effect.plugin.descriptiveName.empty() ? effect.plugin.name : effect.plugin.descriptiveName;

    return std::string(insertEffectDisplayName(effect.type));
}

void appendInsertDescriptors(std::vector<AutomationParameterDescriptor>& descriptors, const InsertEffectState& effect)
{
    const auto label = insertLabel(effect);
    // Built from the effect's id, not its position, so lanes stay with their insert when the chain
    // is reordered. An effect with id "fx1" yields "insert:fx1:bypass" and "insert:fx1:param:0".
    const auto prefix = "insert:" + effect.id;

    descriptors.push_back({ prefix + ":bypass", label + " BYPASS", "", boolean, 0.0, 1.0, 0.0 });

    // An effect that is not internal offers its bypass alone.
    if (! effect.isInternal())
        return;

    const auto layout = insertEffectParamLayout(effect.type);

    // The cap keeps the index within the slot count even if a layout reports more. The slot number
    // becomes part of the id, so reordering a layout's slots would point existing lanes at other
    // parameters.
    for (int slot = 0; slot < std::min(layout.count, insertEffectParamSlotCount); ++slot)
    {
        const auto& param = layout.slots[static_cast<std::size_t>(slot)];
        // Built-in parameters share the range 0 to 1. A default outside it makes the entry
        // invalid, and removeInvalid then takes it out.
        descriptors.push_back({ prefix + ":param:" + std::to_string(slot), label + " " + std::string(param.name), "",
                                continuous, 0.0, 1.0, static_cast<double>(param.defaultValue) });
    }
}

void appendChannelDescriptors(std::vector<AutomationParameterDescriptor>& descriptors, const InsertEffectChain& chain)
{
    for (const auto& fixed : channelDescriptors)
        descriptors.push_back(toDescriptor(fixed));

    // An invalid effect contributes nothing, not even its bypass, so pruning drops the lanes that
    // belong to it.
    for (const auto& effect : chain.effects)
        if (effect.isValid())
            appendInsertDescriptors(descriptors, effect);
}

// A removed entry is the same as an unknown parameter to the callers: lookups find nothing and
// lanes for it are refused or pruned.
void removeInvalid(std::vector<AutomationParameterDescriptor>& descriptors)
{
    std::erase_if(descriptors, [] (const AutomationParameterDescriptor& descriptor) { return ! descriptor.isValid(); });
}

// Takes the list by value so that the match can be moved out; the callers hand over temporaries.
std::optional<AutomationParameterDescriptor> findById(std::vector<AutomationParameterDescriptor> descriptors,
                                                      const std::string& parameterId)
{
    const auto match = std::find_if(descriptors.begin(), descriptors.end(),
                                    [&parameterId] (const auto& descriptor) { return descriptor.parameterId == parameterId; });

    if (match == descriptors.end())
        return std::nullopt;

    return std::move(*match);
}
} // namespace

std::vector<AutomationParameterDescriptor> automationParameterDescriptorsFor(const InsertEffectChain& chain)
{
    std::vector<AutomationParameterDescriptor> descriptors;
    appendChannelDescriptors(descriptors, chain);
    removeInvalid(descriptors);
    return descriptors;
}

std::vector<AutomationParameterDescriptor> padAutomationParameterDescriptorsFor(const InsertEffectChain& chain)
{
    std::vector<AutomationParameterDescriptor> descriptors;
    // Room for the largest possible list, so it never regrows: 6 channel, 26 pad and 64 cue
    // entries make 96, plus a bypass and a full set of slots for each insert.
    descriptors.reserve(std::size(channelDescriptors) + std::size(padDescriptors) + chopCueDescriptorCount
                        + chain.effects.size() * (1 + insertEffectParamSlotCount));

    appendChannelDescriptors(descriptors, chain);

    for (const auto& fixed : padDescriptors)
        descriptors.push_back(toDescriptor(fixed));

    // Cue ids count from 1, "pad.chopCue1" to "pad.chopCue64", while insert parameter slots count
    // from 0.
    for (int cue = 1; cue <= chopCueDescriptorCount; ++cue)
        descriptors.push_back({ "pad.chopCue" + std::to_string(cue), "CHOP CUE " + std::to_string(cue), "",
                                continuous, 0.0, 1.0, 0.0 });

    removeInvalid(descriptors);
    return descriptors;
}

// Builds the whole list for one lookup. To look up many ids, build the list once and search it, as
// pruning does.
std::optional<AutomationParameterDescriptor> automationParameterDescriptorFor(const InsertEffectChain& chain,
                                                                              const std::string& parameterId)
{
    return findById(automationParameterDescriptorsFor(chain), parameterId);
}

// Finds channel and insert parameters too, since the pad list includes them.
std::optional<AutomationParameterDescriptor> padAutomationParameterDescriptorFor(const InsertEffectChain& chain,
                                                                                 const std::string& parameterId)
{
    return findById(padAutomationParameterDescriptorsFor(chain), parameterId);
}

} // namespace nolk::domain
