/*
 * Writes a group with its pads as one JSON object and reads it back, using the sibling converters
 * for the nested parts. Reading never rejects a group. Its order matters: the group id is settled
 * first because each pad is read with it, and the pads come before the group because its
 * constructor takes them.
 */
#include "project/json/GroupJson.h"

#include "project/json/AutomationJson.h"
#include "project/json/ChannelJson.h"
#include "project/json/InsertChainJson.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "project/json/PadTrackJson.h"

#include <vector>

namespace nolk::project
{

juce::var serializeGroup(const domain::GroupModel& group)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "id", jsonInteger(group.id().value));
    setJsonProperty(object, "groupIndex", jsonInteger(group.groupIndex()));
    setJsonProperty(object, "name", jsonText(group.name()));
    setJsonProperty(object, "mix", serializeMixerChannelState(group.mixState()));
    setTrackColourProperty(object, group.trackColour());
    setJsonProperty(object, "insertChain", serializeInsertChain(group.insertChain()));

    if (! group.automationState().lanes.empty())
        setJsonProperty(object, "automation", serializeAutomationState(group.automationState()));

    juce::Array<juce::var> pads;

    for (const auto& pad : group.padTracks())
        pads.add(serializePadTrack(pad));

    setJsonProperty(object, "padTracks", juce::var(pads));
    return object;
}

domain::GroupModel deserializeGroup(const juce::var& value)
{
    // Only a whole JSON number counts; 2.0 or "2" is treated as absent and takes the default
    // below.
    const auto id = jsonIntegerValue(jsonProperty(value, "id"));
    const auto index = jsonIntegerValue(jsonProperty(value, "groupIndex"));

    // Both are 16-bit in the model; the values are not range-checked here.
    const auto groupIndex = static_cast<std::uint16_t>(index.value_or(id.value_or(1)));
    // With only "id": 5 both become 5, with only "groupIndex": 3 both become 3, and with neither
    // both are 1. When both are present, each keeps its own value.
    const domain::GroupId groupId { id ? static_cast<std::uint16_t>(*id) : groupIndex };

    std::vector<domain::PadTrackModel> pads;

    // The position passed on counts the pads accepted so far, so a skipped element leaves no gap:
    // in [pad, 7, pad] the second pad gets 1. Without an array the group has no pads.
    if (const auto* padElements = jsonProperty(value, "padTracks").getArray())
        for (const auto& element : *padElements)
            if (isJsonObject(element))
                pads.push_back(deserializePadTrack(element, groupId, pads.size()));

    // The fallback name serves a missing or non-text value; an empty text stays empty.
    domain::GroupModel group(groupId,
                             groupIndex,
                             readJsonText(jsonProperty(value, "name"), "GROUP"),
                             std::move(pads),
                             deserializeMixerChannelState(jsonProperty(value, "mix")),
                             deserializeInsertChain(jsonProperty(value, "insertChain")),
                             deserializeTrackColour(jsonProperty(value, "trackColour")));

    group.setAutomationState(deserializeAutomationState(jsonProperty(value, "automation")));
    return group;
}

} // namespace nolk::project
