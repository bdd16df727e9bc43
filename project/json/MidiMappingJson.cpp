/*
 * Converts MIDI mappings to and from a JSON array, one object with a "source" and a "parameter"
 * part per mapping. Both directions pass through MidiMapping::isValid, so a refused mapping
 * reaches neither the tree nor the model. Kinds travel as words from two tables shared by writer
 * and reader, and the target kind decides which id key, if any, goes with it. Unusable values do
 * not stop the reading: they fall back to defaults, and the validity check at the end decides
 * whether the mapping stays.
 */
#include "project/json/MidiMappingJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace nolk::project
{
namespace
{
using domain::MidiControlSource;
using domain::MidiControlSourceKind;
using domain::MidiMappedParameter;
using domain::MidiMappedTargetKind;
using domain::MidiMapping;

// Indexed by the enums' codes.
constexpr std::array<std::string_view, 4> sourceKindWords { "controller", "pitchWheel", "channelPressure", "notePressure" };
// The order must follow the enum: code 2 is written as "currentPad" and that word is read back as
// code 2. A value inserted in the middle of the enum alone would shift the words after it.
constexpr std::array<std::string_view, 8> targetKindWords { "pad", "group", "currentPad", "currentGroup",
                                                            "audioTrack", "sendA", "sendB", "master" };

std::string sourceKindWord(MidiControlSourceKind kind)
{
    const auto code = static_cast<std::size_t>(kind);
    // A code outside the table, such as 4, is written as "controller" instead of indexing past the
    // end.
    return std::string(code < sourceKindWords.size() ? sourceKindWords[code] : sourceKindWords[0]);
}

std::string targetKindWord(MidiMappedTargetKind kind)
{
    const auto code = static_cast<std::size_t>(kind);
    return std::string(code < targetKindWords.size() ? targetKindWords[code] : targetKindWords.back());
}

MidiControlSourceKind sourceKindFromWord(const std::string& word)
{
    // Starts at 1 because code 0, "controller", is also what an unknown word gives below.
    for (std::size_t code = 1; code < sourceKindWords.size(); ++code)
        if (word == sourceKindWords[code])
            return static_cast<MidiControlSourceKind>(code);

    return MidiControlSourceKind::controller;
}

MidiMappedTargetKind targetKindFromWord(const std::string& word)
{
    for (std::size_t code = 0; code < targetKindWords.size(); ++code)
        if (word == targetKindWords[code])
            return static_cast<MidiMappedTargetKind>(code);

    // An unknown or missing word falls back to a kind that carries no id key.
    return MidiMappedTargetKind::master;
}

juce::var serializeMapping(const MidiMapping& mapping)
{
    auto source = makeJsonObject();
    setJsonProperty(source, "kind", jsonText(sourceKindWord(mapping.source.kind)));
    setJsonProperty(source, "channel", jsonInteger(mapping.source.channel));
    setJsonProperty(source, "number", jsonInteger(mapping.source.number));

    // For pad, group and audioTrack targets one id key follows the common ones; the other five
    // kinds write none.
    const auto& target = mapping.parameter;
    auto parameter = makeJsonObject();
    setJsonProperty(parameter, "targetKind", jsonText(targetKindWord(target.targetKind)));
    setJsonProperty(parameter, "parameterId", jsonText(target.parameterId));
    setJsonProperty(parameter, "targetLabel", jsonText(target.targetLabel));
    setJsonProperty(parameter, "parameterLabel", jsonText(target.parameterLabel));

    if (target.targetKind == MidiMappedTargetKind::pad)
        setJsonProperty(parameter, "padTrackId", jsonText(target.padTrackId.value()));
    else if (target.targetKind == MidiMappedTargetKind::group)
        setJsonProperty(parameter, "groupId", jsonInteger(target.groupId.value));
    else if (target.targetKind == MidiMappedTargetKind::audioTrack)
        setJsonProperty(parameter, "audioTrackId", writeJsonUnsignedId64(target.audioTrackId));

    auto object = makeJsonObject();
    setJsonProperty(object, "source", source);
    setJsonProperty(object, "parameter", parameter);
    return object;
}

MidiControlSource deserializeSource(const juce::var& value)
{
    MidiControlSource source;
    source.kind = sourceKindFromWord(readJsonWord(jsonProperty(value, "kind")));
    // Channel and number are taken over without a range check here; a refusal can only come from
    // the isValid call later.
    source.channel = readJsonInteger(jsonProperty(value, "channel"), 1);
    source.number = readJsonInteger(jsonProperty(value, "number"), 0);
    return source;
}

// A group id that does not fit the 16-bit id reads as 0 (refused) rather than wrapping
// round to some other group.
domain::GroupId groupIdFrom(std::int32_t value)
{
    // 65535 is kept, while 65537 would become group 1 in the cast.
    if (value < 0 || value > std::numeric_limits<std::uint16_t>::max())
        return {};

    return domain::GroupId { static_cast<std::uint16_t>(value) };
}

// Reads the kind first, since it selects the one id key that is looked at; an id key belonging to
// another kind is ignored and that member keeps its default.
MidiMappedParameter deserializeParameter(const juce::var& value)
{
    MidiMappedParameter parameter;
    parameter.targetKind = targetKindFromWord(readJsonWord(jsonProperty(value, "targetKind")));
    parameter.parameterId = readJsonText(jsonProperty(value, "parameterId"));
    parameter.targetLabel = readJsonText(jsonProperty(value, "targetLabel"));
    parameter.parameterLabel = readJsonText(jsonProperty(value, "parameterLabel"));

    if (parameter.targetKind == MidiMappedTargetKind::pad)
        parameter.padTrackId = domain::PadTrackId(readJsonText(jsonProperty(value, "padTrackId")));
    else if (parameter.targetKind == MidiMappedTargetKind::group)
        parameter.groupId = groupIdFrom(readJsonInteger(jsonProperty(value, "groupId"), 0));
    else if (parameter.targetKind == MidiMappedTargetKind::audioTrack)
        parameter.audioTrackId = readJsonUnsignedId64(jsonProperty(value, "audioTrackId"));

    return parameter;
}
} // namespace

juce::var serializeMidiMappings(const std::vector<MidiMapping>& mappings)
{
    juce::Array<juce::var> elements;

    for (const auto& mapping : mappings)
        if (mapping.isValid())
            elements.add(serializeMapping(mapping));

    // An empty or fully refused list still gives an array, not null.
    return juce::var(elements);
}

std::vector<MidiMapping> deserializeMidiMappings(const juce::var& value)
{
    std::vector<MidiMapping> mappings;

    if (! isJsonArray(value))
        return mappings;

    for (const auto& element : *value.getArray())
    {
        if (! isJsonObject(element))
            continue;

        // A missing or unusable part reads with its defaults: controller 0 on channel 1,
        // and a master target with empty texts (which the validity check then refuses).
        MidiMapping mapping { deserializeSource(jsonProperty(element, "source")),
                              deserializeParameter(jsonProperty(element, "parameter")) };

        if (mapping.isValid())
            mappings.push_back(std::move(mapping));
    }

    return mappings;
}

} // namespace nolk::project
