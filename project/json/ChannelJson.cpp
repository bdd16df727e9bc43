/*
 * Converts a channel's mix and its track colour to JSON and back. The pad mix copies its fields
 * through the channel converters, so the six shared keys are written and read in one place. Mix
 * numbers pass unchecked, while colour components are clamped on reading.
 */
#include "project/json/ChannelJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

#include <algorithm>
#include <cstdint>

namespace nolk::project
{
namespace
{
// Clamps before narrowing to eight bits: 300 becomes 255 and -5 becomes 0, where a bare cast would
// wrap 300 to 44. A missing component, or one with a fraction, reads as 0.
std::uint8_t readColourComponent(const juce::var& colour, const char* key)
{
    return static_cast<std::uint8_t>(std::clamp(readJsonInteger(jsonProperty(colour, key), 0), 0, 255));
}
} // namespace

juce::var serializeMixerChannelState(const domain::MixerChannelState& mix)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "levelDecibels", jsonDouble(mix.levelDecibels));
    setJsonProperty(object, "pan", jsonDouble(mix.pan));
    setJsonProperty(object, "sendALevel", jsonDouble(mix.sendALevel));
    setJsonProperty(object, "sendBLevel", jsonDouble(mix.sendBLevel));
    setJsonProperty(object, "muted", jsonFlag(mix.muted));
    setJsonProperty(object, "soloed", jsonFlag(mix.soloed));
    return object;
}

domain::MixerChannelState deserializeMixerChannelState(const juce::var& value)
{
    if (! isJsonObject(value))
        return {};

    domain::MixerChannelState mix;
    // Each field falls back by itself, so one value of the wrong type does not discard the rest of
    // the mix.
    mix.levelDecibels = readJsonNumber(jsonProperty(value, "levelDecibels"), 0.0);
    mix.pan = readJsonNumber(jsonProperty(value, "pan"), 0.0);
    mix.sendALevel = readJsonNumber(jsonProperty(value, "sendALevel"), 0.0);
    mix.sendBLevel = readJsonNumber(jsonProperty(value, "sendBLevel"), 0.0);
    mix.muted = readJsonFlag(jsonProperty(value, "muted"));
    mix.soloed = readJsonFlag(jsonProperty(value, "soloed"));
    return mix;
}

juce::var serializePadMixState(const domain::PadTrackMixState& mix)
{
    // Filled by position, so the order here must match the members of MixerChannelState; two
    // swapped doubles would still compile.
    auto object = serializeMixerChannelState(
        domain::MixerChannelState { mix.levelDecibels, mix.pan, mix.sendALevel, mix.sendBLevel, mix.muted, mix.soloed });
    // A fixed text, written whatever route the mix holds.
    setJsonProperty(object, "outputRoute", jsonText("parentGroup"));
    return object;
}

domain::PadTrackMixState deserializePadMixState(const juce::var& value)
{
    const auto channel = deserializeMixerChannelState(value);
    return domain::PadTrackMixState { channel.levelDecibels, channel.pan,   channel.sendALevel,
                                      channel.sendBLevel,    channel.muted, channel.soloed,
                                      domain::PadTrackOutputRoute::parentGroup };
}

void setTrackColourProperty(juce::var& object, const domain::TrackColour& colour)
{
    // A missing "trackColour" reads back as no custom colour, so nothing has to be stored for it.
    if (! colour.custom)
        return;

    auto colourObject = makeJsonObject();
    setJsonProperty(colourObject, "custom", jsonFlag(true));
    setJsonProperty(colourObject, "red", jsonInteger(colour.red));
    setJsonProperty(colourObject, "green", jsonInteger(colour.green));
    setJsonProperty(colourObject, "blue", jsonInteger(colour.blue));
    setJsonProperty(object, "trackColour", std::move(colourObject));
}

domain::TrackColour deserializeTrackColour(const juce::var& value)
{
    // Components without the flag are ignored: {"red": 200} alone gives the default colour.
    if (! isJsonObject(value) || ! readJsonFlag(jsonProperty(value, "custom")))
        return {};

    return domain::TrackColour { true, readColourComponent(value, "red"), readColourComponent(value, "green"),
                                 readColourComponent(value, "blue") };
}

} // namespace nolk::project
