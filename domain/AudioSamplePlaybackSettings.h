#pragma once

#include "domain/AdsrEnvelope.h"
#include "domain/CharacterEngineState.h"
#include "domain/LoopSettings.h"
#include "domain/SampleRegion.h"
#include "domain/VoiceSettings.h"

#include <cstdint>

namespace nolk::domain
{

enum class SampleTriggerMode : std::uint32_t
{
    oneShot = 0,
    gate = 1,
};

// Everything about how a sample pad plays its sample. A default-constructed record is what
// every new sample source starts from.
struct AudioSamplePlaybackSettings
{
    SampleRegion region;
    SampleTriggerMode triggerMode { SampleTriggerMode::oneShot };
    std::int32_t pitchSemitones { 0 };
    AdsrEnvelope adsr;
    LoopSettings loop;
    bool reverse { false };
    VoiceSettings voice;
    CharacterEngineState character;
    std::int32_t muteGroup { 0 }; // 0: none; 1..32 name a group

    // Region, envelope, loop and voice rules, plus a mute group 0..32. Trigger mode, pitch,
    // reverse, allocation and channel modes and the character state are not examined.
    bool isValid() const noexcept;

    bool operator==(const AudioSamplePlaybackSettings&) const = default;
};

} // namespace nolk::domain
