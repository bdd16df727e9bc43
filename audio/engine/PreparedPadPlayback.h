#pragma once

#include "domain/AdsrEnvelope.h"
#include "domain/CharacterEngineState.h"
#include "domain/ChopCuePoints.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/LoopSettings.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"
#include "domain/SampleRegion.h"
#include "domain/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace nolk::audio
{

// Decoded sample audio, never written after it was built. Sharing it costs one atomic
// reference count; its last owner on the engine side is always a message-thread holder.
using SharedSampleBuffer = std::shared_ptr<const juce::AudioBuffer<float>>;

// What the audio thread needs to start a pad: for a sample pad the shared decoded audio with
// its region and edge fades, for an instrument pad what reaches the instrument. A default
// playback is empty and invalid. Copies share the sample buffer.
struct PreparedPadPlayback
{
    bool valid { false };
    domain::PadTrackId padTrackId;
    SharedSampleBuffer audio; // the whole file, 1 to 8 channels
    bool hasInstrumentPlugin { false };
    domain::ExternalPluginInsertState instrumentPlugin;
    std::string instrumentId;
    bool hasMidiInstrument { false };
    domain::MidiInstrumentSource midiInstrument;
    double sourceSampleRate { 0.0 };
    std::int32_t regionLengthSamples { 0 };
    std::int32_t regionStartSample { 0 };
    std::int32_t fadeInSamples { 0 };
    std::int32_t fadeOutSamples { 0 };
    domain::SampleRegion region; // the region actually used, as fractions of the file
    domain::ChopCuePoints chopCues;
    std::int32_t pitchSemitones { 0 };
    domain::AdsrEnvelope adsr;
    domain::VoiceSettings voiceSettings;
    domain::CharacterEngineState characterEngineState;
    domain::LoopSettings loopSettings;
    bool reverse { false };
    std::int32_t triggerMode { 0 };
    // A chord sounds at most this many notes, one per interval.
    static constexpr std::uint64_t largestChord = 5;
    std::array<std::int32_t, largestChord> chordIntervals {};
    std::uint64_t chordIntervalCount { 0 };
    std::int32_t muteGroup { 0 };
    bool chopSliceAudition { false };
    std::int32_t panOffset { 0 }; // added to the trigger's pan when voices start
};

} // namespace nolk::audio
