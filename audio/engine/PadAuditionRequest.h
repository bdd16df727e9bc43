#pragma once

#include "domain/AdsrEnvelope.h"
#include "domain/AudioSampleMetadata.h"
#include "domain/CharacterEngineState.h"
#include "domain/ChopCuePoints.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/LoopSettings.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"
#include "domain/SampleRegion.h"
#include "domain/VoiceSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace nolk::audio
{

// Everything the engine needs to play one pad hit, resolved from the project by the caller on
// the message thread. A sample pad names its file; an instrument-plug-in pad or a
// MIDI-instrument pad sets its instrument instead.
struct PadAuditionRequest
{
    domain::PadTrackId padTrackId;
    juce::File sampleFile;
    std::optional<domain::ExternalPluginInsertState> instrumentPlugin;
    std::string instrumentId; // the instrument's id in the plug-in host
    std::optional<domain::MidiInstrumentSource> midiInstrument;
    domain::AudioSampleMetadata sampleMetadata; // as stored in the project
    domain::SampleRegion region;
    domain::ChopCuePoints chopCues;
    std::int32_t pitchSemitones { 0 };
    std::int32_t keyOffset { 0 };  // semitones relative to the pad's pitch; the key is keyOffset + 60
    std::int32_t triggerId { 0 };  // releases this hit later; the 1-based slice of a chop-slice audition
    std::array<std::int32_t, 5> chordIntervals {};
    std::uint64_t chordIntervalCount { 0 }; // 0 = a single note
    float velocityGain { 1.0f };            // 0..1
    std::int32_t panOffset { 0 };           // -100..100
    domain::AdsrEnvelope adsr;
    domain::VoiceSettings voiceSettings;
    domain::CharacterEngineState characterEngineState;
    domain::LoopSettings loopSettings;
    bool reverse { false };
    std::int32_t triggerMode { 0 }; // 0 one-shot, 1 gate
    std::int32_t muteGroup { 0 };   // 0 none
    bool chopSliceAudition { false }; // plays slice triggerId and leaves the sequencer's pad alone
};

} // namespace nolk::audio
