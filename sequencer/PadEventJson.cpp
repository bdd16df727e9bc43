/*
 * Turns a pad event into members of a JSON object and back, with the same keys in both directions.
 * The writer sets eight members, while the reader takes back six: startTick and lengthTicks are
 * left for the caller to read and check. Values other than the id reach the event only once every
 * range check has passed.
 */
#include "sequencer/PadEventJson.h"

#include "sequencer/InclusiveRange.h"
#include "sequencer/SequencerJsonReaders.h"

namespace nolk::sequencer
{
namespace
{
const juce::Identifier eventIdKey { "eventId" };
const juce::Identifier startTickKey { "startTick" };
const juce::Identifier lengthTicksKey { "lengthTicks" };
const juce::Identifier velocityKey { "velocity" };
const juce::Identifier nudgePercentKey { "nudgePercent" };
const juce::Identifier keyNumberKey { "key" };
const juce::Identifier panPercentKey { "panPercent" };
const juce::Identifier sliceNumberKey { "sliceNumber" };
} // namespace

// The length written is the argument; event.lengthTicks is not looked at, so a caller can save a
// length other than the one the event holds.
void writePadEventFields(juce::DynamicObject& object, const PadEvent& event, std::int64_t lengthTicks)
{
    object.setProperty(eventIdKey, jsonIdValue(event.eventId));
    object.setProperty(startTickKey, jsonTickValue(event.startTick));
    object.setProperty(lengthTicksKey, jsonTickValue(lengthTicks));
    object.setProperty(velocityKey, static_cast<int>(event.velocity));
    object.setProperty(nudgePercentKey, static_cast<int>(event.nudgePercent));
    object.setProperty(keyNumberKey, static_cast<int>(event.key));
    object.setProperty(panPercentKey, static_cast<int>(event.panPercent));
    object.setProperty(sliceNumberKey, static_cast<int>(event.sliceNumber));
}

bool readPadEventFields(const juce::var& object, PadEvent& event)
{
    // Held as int until checked: 300 cast to std::uint8_t first would become 44 and pass as a
    // velocity.
    const int velocity = readJsonInt32(jsonMember(object, velocityKey), 127);
    const int nudge = readJsonInt32(jsonMember(object, nudgePercentKey), 0);
    const int keyValue = readJsonInt32(jsonMember(object, keyNumberKey), 60);
    const int pan = readJsonInt32(jsonMember(object, panPercentKey), 0);
    const int slice = readJsonInt32(jsonMember(object, sliceNumberKey), 0);

    // Stored before the checks, so a failed read has changed the id but no other field of the
    // event.
    event.eventId = readJsonId(jsonMember(object, eventIdKey));
    if (event.eventId == 0 || ! isInRange(velocity, 1, 127) || ! isInRange(nudge, -30, 30)
        || ! isInRange(keyValue, 0, 127) || ! isInRange(pan, -100, 100) || ! isInRange(slice, 0, 64))
        return false;

    event.velocity = static_cast<std::uint8_t>(velocity);
    event.nudgePercent = static_cast<std::int8_t>(nudge);
    event.key = static_cast<std::uint8_t>(keyValue);
    event.panPercent = static_cast<std::int8_t>(pan);
    event.sliceNumber = static_cast<std::uint8_t>(slice);
    return true;
}

} // namespace nolk::sequencer
