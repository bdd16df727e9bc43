/*
 * Converts one pad track to and from its JSON object, leaving source, mix, inserts, colour and
 * automation to their own converters. Reading starts with the slot index, because the id may have
 * to be derived from it, then picks the current or the older source layout, builds the model and
 * adds the automation last.
 */
#include "project/json/PadTrackJson.h"

#include "project/json/AutomationJson.h"
#include "project/json/ChannelJson.h"
#include "project/json/InsertChainJson.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "project/json/PadSourceJson.h"

#include <string>

namespace nolk::project
{
namespace
{
// Tries "index", then "padIndex", then the position in the list: after 4 pads already read the
// next gets 5. A number with a fraction such as 3.0 does not count as an integer and moves on to
// the next choice.
std::uint16_t readPadIndex(const juce::var& value, std::size_t padsAlreadyRead)
{
    auto index = jsonIntegerValue(jsonProperty(value, "index"));

    if (! index)
        index = jsonIntegerValue(jsonProperty(value, "padIndex"));

    // Slots are 16-bit in the model; anything outside 1..16 is the validator's to report.
    return index ? static_cast<std::uint16_t>(*index) : static_cast<std::uint16_t>(padsAlreadyRead + 1);
}

domain::PadTrackId readPadId(const juce::var& value, domain::GroupId groupId, std::uint16_t padIndex)
{
    auto text = readJsonText(jsonProperty(value, "id"));

    // A missing, empty or non-text id is replaced by one made from group and slot.
    if (text.empty())
        return domain::PadTrackId(groupId, padIndex);

    return domain::PadTrackId(std::move(text));
}
} // namespace

juce::var serializePadTrack(const domain::PadTrackModel& pad)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "id", jsonText(pad.id().value()));
    setJsonProperty(object, "index", jsonInteger(pad.slotIndex()));
    setJsonProperty(object, "name", jsonText(pad.name()));

    // Automatic is left out because the reader assumes it when the key is missing.
    if (pad.metadata().nameMode == domain::PadNameMode::custom)
        setJsonProperty(object, "nameMode", jsonText("custom"));

    setJsonProperty(object, "source", serializePadSource(pad.source()));
    setJsonProperty(object, "mix", serializePadMixState(pad.mixState()));
    setTrackColourProperty(object, pad.trackColour());
    setJsonProperty(object, "insertChain", serializeInsertChain(pad.insertChain()));

    if (! pad.automationState().lanes.empty())
        setJsonProperty(object, "automation", serializeAutomationState(pad.automationState()));

    return object;
}

domain::PadTrackModel deserializePadTrack(const juce::var& value, domain::GroupId groupId, std::size_t padsAlreadyRead)
{
    const auto padIndex = readPadIndex(value, padsAlreadyRead);
    auto padId = readPadId(value, groupId, padIndex);
    // Older files keep the pitch on the pad; it is read here because deserializePadSource sees
    // only the source object.
    const auto legacyPitch = readJsonInteger(jsonProperty(value, "pitchSemitones"), 0);

    const auto& sourceValue = jsonProperty(value, "source");
    // An absent or non-object "source" means the older layout, where the whole pad is passed in.
    auto source = isJsonObject(sourceValue) ? deserializePadSource(sourceValue, legacyPitch)
                                            : deserializeLegacyPadSource(value, legacyPitch);

    domain::PadTrackMetadata metadata;
    metadata.name = readJsonText(jsonProperty(value, "name"), "EMPTY");
    metadata.nameMode = readJsonText(jsonProperty(value, "nameMode"), "automatic") == "custom" ? domain::PadNameMode::custom
                                                                                               : domain::PadNameMode::automatic;

    domain::PadTrackModel pad(std::move(padId),
                              domain::PadSlotIndex { padIndex },
                              std::move(metadata),
                              std::move(source),
                              deserializePadMixState(jsonProperty(value, "mix")),
                              deserializeInsertChain(jsonProperty(value, "insertChain")),
                              domain::PadTrackRuntimeFlags {},
                              deserializeTrackColour(jsonProperty(value, "trackColour")));

    // Automation is not among the constructor arguments above, so it is set before the pad is
    // returned; a missing key hands over a void value.
    pad.setAutomationState(deserializeAutomationState(jsonProperty(value, "automation")));
    return pad;
}

} // namespace nolk::project
