// Stopping pads and changing their sounding voices: the message thread posts, and the engine's
// command handlers carry the commands out on the voices of the pad.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// Limits a gain to 0 to 1: 1.5 gives 1 and -0.2 gives 0. The comparison is false for NaN, which
// std::clamp would have let through.
float unitGain(float gain) noexcept
{
    return gain > 0.0f ? std::min(gain, 1.0f) : 0.0f; // NaN gives 0
}

// Fills in what the pad commands share. Other fields keep their defaults, so a caller must set
// whatever its type of command needs.
AudioCommand padCommand(AudioCommandType type, const domain::PadTrackId& padTrackId)
{
    AudioCommand command;
    command.type = type;
    command.padTrackId = padTrackId;
    return command;
}
} // namespace

void PadAuditionEngine::stopPad(const domain::PadTrackId& padTrackId)
{
    postAudioCommand(padCommand(AudioCommandType::stopPad, padTrackId));
}

// The same command type as stopPad; manualOnly alone tells the handler to spare the voices that
// were not played by hand.
void PadAuditionEngine::stopManualPad(const domain::PadTrackId& padTrackId)
{
    auto command = padCommand(AudioCommandType::stopPad, padTrackId);
    command.manualOnly = true;
    postAudioCommand(command);
}

// Narrower than stopPad: the trigger key picks out one trigger of the pad, so it has to be the key
// that the trigger was given.
void PadAuditionEngine::stopPadTrigger(const domain::PadTrackId& padTrackId, int triggerKey)
{
    auto command = padCommand(AudioCommandType::stopPadTrigger, padTrackId);
    command.triggerKey = triggerKey;
    postAudioCommand(command);
}

// Combines both limits, the trigger key and manualOnly.
void PadAuditionEngine::stopManualPadTrigger(const domain::PadTrackId& padTrackId, int triggerKey)
{
    auto command = padCommand(AudioCommandType::stopPadTrigger, padTrackId);
    command.triggerKey = triggerKey;
    command.manualOnly = true;
    postAudioCommand(command);
}

// Sends the complete loop settings rather than a single change, so the caller must fill in the
// fields it did not mean to alter.
void PadAuditionEngine::updateLoopParameters(const domain::PadTrackId& padTrackId,
                                             const domain::LoopSettings& loopSettings)
{
    auto command = padCommand(AudioCommandType::updateLoopSettings, padTrackId);
    command.loopSettings = loopSettings;
    postAudioCommand(command);
}

void PadAuditionEngine::updateCharacterEngineState(const domain::PadTrackId& padTrackId,
                                                   const domain::CharacterEngineState& state)
{
    auto command = padCommand(AudioCommandType::updateCharacterEngineState, padTrackId);
    command.characterEngineState = state;
    postAudioCommand(command);
}

// Marked manualOnly, so that a gain set while auditioning does not reach the pad's sequencer
// voices.
void PadAuditionEngine::updateManualAuditionVelocityGain(const domain::PadTrackId& padTrackId, float gain)
{
    auto command = padCommand(AudioCommandType::updateVelocityGain, padTrackId);
    // Limited before the post, so the command carries a gain from 0 to 1 even when the caller
    // passes NaN.
    command.velocityGain = unitGain(gain);
    command.manualOnly = true;
    postAudioCommand(command);
}

} // namespace nolk::audio
