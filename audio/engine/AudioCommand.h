#pragma once

#include "audio/engine/PadTriggerRequest.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "domain/CharacterEngineState.h"
#include "domain/LoopSettings.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>

namespace nolk::audio
{

// What a command asks the audio thread to do. Codes outside this list are skipped.
enum class AudioCommandType : std::uint8_t
{
    none = 0,
    triggerPad = 1,                 // playback, trigger
    instrumentTrackNoteOn = 2,      // instrumentTrackId, instrumentId, note, velocity, triggerKey
    instrumentTrackNoteOff = 3,     // instrumentTrackId, instrumentId, note, triggerKey
    stopInstrumentTrack = 4,        // instrumentTrackId
    stopPad = 5,                    // padTrackId, manualOnly
    stopPadTrigger = 6,             // padTrackId, triggerKey, manualOnly
    updateLoopSettings = 7,         // padTrackId, loopSettings
    updateCharacterEngineState = 8, // padTrackId, characterEngineState
    updateVelocityGain = 9,         // padTrackId, velocityGain, manualOnly
    killAll = 10,                   // panic: every voice and instrument note
    releaseAllSequencerVoices = 11,
};

// One change to what is sounding, copied by value into the command ring.
struct AudioCommand
{
    AudioCommandType type { AudioCommandType::none };
    PreparedPadPlayback playback;
    PadTriggerRequest trigger;
    domain::PadTrackId padTrackId;
    std::uint64_t instrumentTrackId { 0 }; // 0 = none
    std::string instrumentId;
    std::int32_t note { 0 };
    std::int32_t velocity { 0 };
    std::int32_t triggerKey { 0 };
    bool manualOnly { false }; // leave voices and notes the sequencer started alone
    float velocityGain { 1.0f };
    domain::LoopSettings loopSettings;
    domain::CharacterEngineState characterEngineState;
};

// Manual triggers and codes 2 to 10 must take effect in the next block the device renders
// directly; a block rendered ahead of time stops before them.
bool commandNeedsDirectBlock(const AudioCommand& command) noexcept;

} // namespace nolk::audio
