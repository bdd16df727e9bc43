#pragma once

#include "audio/engine/PadTriggerSource.h"
#include "domain/AdsrEnvelope.h"
#include "domain/CharacterEngineState.h"
#include "domain/LoopSettings.h"
#include "domain/SampleRegion.h"
#include "domain/VoiceSettings.h"

#include <cstdint>

namespace nolk::audio
{

// Everything a voice starts from besides its pad and its sample: the values of one hit, as
// the engine works them out from a prepared playback and a trigger. The voice clamps each.
struct PadVoiceStart
{
    double sourceSampleRate { 0.0 };
    double hostSampleRate { 0.0 };
    double pitchRatio { 1.0 };
    std::int32_t triggerKey { 0 };
    std::int32_t key { 60 };
    std::int32_t velocity { 127 };
    std::int32_t chopSlice { 0 };
    float velocityGain { 1.0f };
    std::int32_t pan { 0 };
    std::int32_t regionStartSample { 0 };
    std::int32_t regionLength { 0 }; // samples; 0 or less plays one sample
    domain::AdsrEnvelope adsr;
    std::int32_t fadeInSamples { 0 };
    std::int32_t fadeOutSamples { 0 };
    domain::SampleRegion region; // the played region as fractions of the whole sample
    std::uint32_t triggerSequence { 0 };
    domain::LoopSettings loopSettings;
    domain::CharacterEngineState characterEngineState;
    std::int32_t muteGroup { 0 };
    domain::AudioChannelMode channelMode { domain::AudioChannelMode::stereo };
    bool reverse { false };
    bool chopSliceVoice { false };
    bool gateRelease { true };
    PadTriggerSource source { PadTriggerSource::manual };
    std::uint64_t eventId { 0 };
    std::int64_t tick { 0 };
};

} // namespace nolk::audio
