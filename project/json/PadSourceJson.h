#pragma once

#include "domain/PadSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::project
{

// A pad's "source" object: "kind" ("audioSample", "instrumentPlugin", "midiInstrument" or
// "empty") followed by that kind's own keys. Only a plug-in that can be found again is
// written under "plugin"; a MIDI-instrument pad always writes its settings.
juce::var serializePadSource(const domain::PadSource& source);

// The kind is compared exactly. A sample the sample reader refuses leaves the pad empty; a
// missing or unusable plug-in still gives a plug-in pad (an empty slot); a MIDI-instrument
// pad gets default settings for whatever is missing. Any other kind is empty.
// `legacyPadPitch` is the pad-level "pitchSemitones" of older files.
domain::PadSource deserializePadSource(const juce::var& value, std::int32_t legacyPadPitch);

// The source of a pad written before the "source" object existed: "state" "audioSample"
// with the sample under "audioSampleSource"; anything else is empty.
domain::PadSource deserializeLegacyPadSource(const juce::var& pad, std::int32_t legacyPadPitch);

juce::var serializeMidiInstrumentSource(const domain::MidiInstrumentSource& instrument);

// Root note clamped to 36..96 and latency compensation to 0..100; a value that is not an
// object gives the defaults.
domain::MidiInstrumentSource deserializeMidiInstrumentSource(const juce::var& value);

} // namespace nolk::project
