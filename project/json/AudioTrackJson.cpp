/*
 * Turns an audio or instrument track into a JSON object and back, leaving mix, colour, insert
 * chain, plug-in and automation to the sibling converters. Writing leaves out optional parts that
 * hold nothing. Reading rejects a track only for its id and lets the other fields fall back.
 */
#include "project/json/AudioTrackJson.h"

#include "project/json/AutomationJson.h"
#include "project/json/ChannelJson.h"
#include "project/json/InsertChainJson.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

#include <string>

namespace nolk::project
{
namespace
{
using domain::AudioTrackChannelMode;
using domain::AudioTrackKind;

const std::string automaticAudioNamePrefix = "AUDIO ";
} // namespace

juce::var serializeAudioTrack(const domain::AudioTrackModel& track)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "id", writeJsonUnsignedId64(track.id()));
    setJsonProperty(object, "name", jsonText(track.name()));
    setJsonProperty(object, "kind", jsonText(track.isInstrumentTrack() ? "instrument" : "audio"));
    setJsonProperty(object, "channelMode", jsonText(track.channelMode() == AudioTrackChannelMode::mono ? "mono" : "stereo"));
    setJsonProperty(object, "mix", serializeMixerChannelState(track.mixState()));
    setTrackColourProperty(object, track.trackColour());
    setJsonProperty(object, "insertChain", serializeInsertChain(track.insertChain()));

    // The key needs both an instrument track and a non-empty source; reading passes whatever the
    // file holds to the model for either kind.
    if (track.isInstrumentTrack() && ! track.instrumentMidiInputSourceId().empty())
        setJsonProperty(object, "instrumentMidiInputSourceId", jsonText(track.instrumentMidiInputSourceId()));

    if (const auto* plugin = track.instrumentPluginSource())
        setJsonProperty(object, "instrumentPlugin", serializeExternalPlugin(*plugin));

    // Reading turns a missing "automation" into the same empty state, so leaving it out loses
    // nothing.
    if (! track.automationState().lanes.empty())
        setJsonProperty(object, "automation", serializeAutomationState(track.automationState()));

    return object;
}

std::optional<domain::AudioTrackModel> deserializeAudioTrack(const juce::var& value)
{
    // The reader answers 0 for whatever it cannot use, which is why 0 can never be a track's id.
    const auto id = readJsonUnsignedId64(jsonProperty(value, "id"));

    if (id == 0)
        return std::nullopt;

    auto name = readJsonText(jsonProperty(value, "name"));

    if (name.empty())
        name = automaticAudioNamePrefix + std::to_string(id);

    // Any other word, or none, makes an audio track, and a stored plug-in is then not read.
    const bool instrument = readJsonTrimmedLowerCaseWord(jsonProperty(value, "kind")) == "instrument";
    std::optional<domain::ExternalPluginInsertState> plugin;

    if (instrument)
    {
        // An unusable plug-in leaves the optional empty, but the track stays an instrument track.
        if (auto state = deserializeExternalPlugin(jsonProperty(value, "instrumentPlugin")); state.isValid())
            plugin = std::move(state);

        // Must follow the default above: an unnamed instrument track with id 7 is first "AUDIO 7"
        // and then "INSTRUMENT 7". The test looks at the prefix alone, so whatever follows it is
        // replaced by the id.
        if (name.starts_with(automaticAudioNamePrefix))
            name = "INSTRUMENT " + std::to_string(id);
    }

    // Stereo is the fallback for a missing or unknown word.
    const auto channelMode = readJsonTrimmedLowerCaseWord(jsonProperty(value, "channelMode")) == "mono"
                                 ? AudioTrackChannelMode::mono
                                 : AudioTrackChannelMode::stereo;

    domain::AudioTrackModel track(id,
                                  std::move(name),
                                  deserializeMixerChannelState(jsonProperty(value, "mix")),
                                  deserializeInsertChain(jsonProperty(value, "insertChain")),
                                  deserializeTrackColour(jsonProperty(value, "trackColour")),
                                  channelMode,
                                  instrument ? AudioTrackKind::instrument : AudioTrackKind::audio,
                                  std::move(plugin),
                                  readJsonText(jsonProperty(value, "instrumentMidiInputSourceId")));

    // The constructor takes no automation, so it is set on the finished track.
    track.setAutomationState(deserializeAutomationState(jsonProperty(value, "automation")));
    return track;
}

} // namespace nolk::project
