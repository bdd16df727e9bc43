/*
 * Converts the source of a pad to and from its JSON object, where "kind" selects which reader or
 * writer does the rest. Audio samples are handed to the sample code, plug-ins to the external
 * plug-in converters, and MIDI instruments are handled here. An audio sample is spread flat beside
 * "kind", while the other two sit under a key of their own. Older pads enter through
 * deserializeLegacyPadSource and share the sample step with the current reader.
 */
#include "project/json/PadSourceJson.h"

#include "project/json/InsertChainJson.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "project/json/PadAudioSourceJson.h"

#include <algorithm>

namespace nolk::project
{
namespace
{
using domain::PadSource;
using domain::PadSourceKind;

constexpr std::int32_t lowestRootNote = 36;
constexpr std::int32_t highestRootNote = 96;
constexpr std::int32_t highestLatencyCompensationMs = 100;

juce::var sourceObjectOfKind(const char* kind)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "kind", jsonText(kind));
    return object;
}

// Shared by both layouts, so a sample the reader refuses ends as an empty pad in either.
PadSource sampleSourceOrEmpty(const juce::var& sampleObject, std::int32_t legacyPadPitch)
{
    if (auto sample = deserializeAudioSampleSource(sampleObject, legacyPadPitch))
        return PadSource::audioSampleSource(std::move(*sample));

    return PadSource::empty();
}
} // namespace

juce::var serializePadSource(const PadSource& source)
{
    switch (source.kind)
    {
        case PadSourceKind::audioSample:
        {
            // Leaves the switch for the "empty" object at the end, so the audioSample kind is
            // never written without its sample.
            if (! source.audioSample.has_value())
                break;

            auto object = sourceObjectOfKind("audioSample");
            // The sample is first built as an object of its own, then its properties are copied
            // over; nested objects such as "asset" are shared between the two, not cloned.
            const auto sample = serializeAudioSampleSource(*source.audioSample);

            // The sample's own keys follow "kind" in the order the sample writer gives them.
            if (auto* sampleObject = sample.getDynamicObject())
                for (const auto& property : sampleObject->getProperties())
                    object.getDynamicObject()->setProperty(property.name, property.value);

            return object;
        }

        case PadSourceKind::instrumentPlugin:
        {
            auto object = sourceObjectOfKind("instrumentPlugin");

            if (source.instrumentPlugin.has_value() && source.instrumentPlugin->isValid())
                setJsonProperty(object, "plugin", serializeExternalPlugin(*source.instrumentPlugin));

            return object;
        }

        case PadSourceKind::midiInstrument:
        {
            auto object = sourceObjectOfKind("midiInstrument");
            // An instrument that is not set is written as a default one, so the key is present for
            // this kind either way.
            setJsonProperty(object, "midiInstrument",
                            serializeMidiInstrumentSource(source.midiInstrument.value_or(domain::MidiInstrumentSource {})));
            return object;
        }

        case PadSourceKind::empty:
            break;
    }

    return sourceObjectOfKind("empty");
}

PadSource deserializePadSource(const juce::var& value, std::int32_t legacyPadPitch)
{
    const auto kind = readJsonWord(jsonProperty(value, "kind"));

    // Passes the whole source object, because the sample's keys sit next to "kind"; the kinds
    // below look under their own key.
    if (kind == "audioSample")
        return sampleSourceOrEmpty(value, legacyPadPitch);

    if (kind == "instrumentPlugin")
    {
        auto plugin = deserializeExternalPlugin(jsonProperty(value, "plugin"));
        return PadSource::instrumentPluginSource(plugin.isValid() ? std::move(plugin) : domain::ExternalPluginInsertState {});
    }

    if (kind == "midiInstrument")
        return PadSource::midiInstrumentSource(deserializeMidiInstrumentSource(jsonProperty(value, "midiInstrument")));

    return PadSource::empty();
}

PadSource deserializeLegacyPadSource(const juce::var& pad, std::int32_t legacyPadPitch)
{
    if (readJsonWord(jsonProperty(pad, "state")) != "audioSample")
        return PadSource::empty();

    // Here the sample has its own object; when the key is missing, the void value is refused and
    // the pad is empty.
    return sampleSourceOrEmpty(jsonProperty(pad, "audioSampleSource"), legacyPadPitch);
}

juce::var serializeMidiInstrumentSource(const domain::MidiInstrumentSource& instrument)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "midiOutputIdentifier", jsonText(instrument.midiOutputIdentifier));
    setJsonProperty(object, "midiOutputName", jsonText(instrument.midiOutputName));
    setJsonProperty(object, "rootNoteMidi", jsonInteger(instrument.rootNoteMidi));
    setJsonProperty(object, "audioInputFirstChannel", jsonInteger(instrument.audioInputFirstChannel));
    setJsonProperty(object, "audioInputName", jsonText(instrument.audioInputName));
    setJsonProperty(object, "latencyCompensationMs", jsonInteger(instrument.latencyCompensationMs));
    return object;
}

domain::MidiInstrumentSource deserializeMidiInstrumentSource(const juce::var& value)
{
    domain::MidiInstrumentSource instrument;

    if (! isJsonObject(value))
        return instrument;

    instrument.midiOutputIdentifier = readJsonText(jsonProperty(value, "midiOutputIdentifier"));
    instrument.midiOutputName = readJsonText(jsonProperty(value, "midiOutputName"));
    // A missing note starts as 60 and is kept; 20 becomes 36 and 120 becomes 96.
    instrument.rootNoteMidi = std::clamp(readJsonInteger(jsonProperty(value, "rootNoteMidi"), 60), lowestRootNote, highestRootNote);
    // Taken over without limits; a missing channel reads as -1.
    instrument.audioInputFirstChannel = readJsonInteger(jsonProperty(value, "audioInputFirstChannel"), -1);
    instrument.audioInputName = readJsonText(jsonProperty(value, "audioInputName"));
    // -5 becomes 0 and 250 becomes 100; a value such as 12.5 is no integer here and gives 0.
    instrument.latencyCompensationMs =
        std::clamp(readJsonInteger(jsonProperty(value, "latencyCompensationMs"), 0), 0, highestLatencyCompensationMs);
    return instrument;
}

} // namespace nolk::project
