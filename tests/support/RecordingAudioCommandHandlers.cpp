/*
 * Turns each engine command call into one entry at the end of `recorded`, so the vector's order is
 * the call order. `entryOf` makes an entry with its type and pad id, the handlers add the
 * arguments the entry has fields for, and `types` reduces the list to command types for comparing
 * sequences. Besides the list, the only state is `heldAudio`, which a pad trigger sets and a pad
 * stop clears.
 */
#include "tests/support/RecordingAudioCommandHandlers.h"

namespace nolk::test
{

using audio::AudioCommandType;

namespace
{
// Without a pad id the entry takes the value of a default-constructed one. Fields a handler does
// not set keep the defaults of `RecordedAudioCommand`, so a velocity of 0 in a note-off entry
// means "not given".
RecordedAudioCommand entryOf(AudioCommandType type, const domain::PadTrackId& padTrackId = {})
{
    RecordedAudioCommand entry;
    entry.type = type;
    entry.padTrackId = padTrackId.value();
    return entry;
}
} // namespace

void RecordingAudioCommandHandlers::triggerPreparedPad(const audio::PreparedPadPlayback& playback,
                                                       const audio::PadTriggerRequest& trigger)
{
    // Replaces the buffer of the trigger before, whichever pad that was for: one buffer is held,
    // not one per pad.
    heldAudio = playback.audio;
    auto entry = entryOf(AudioCommandType::triggerPad, playback.padTrackId);
    entry.trigger = trigger;
    entry.voiceSettings = playback.voiceSettings;
    recorded.push_back(entry);
}

// The instrument id and the trigger source have no field in the entry, so a test cannot tell from
// it which were passed.
void RecordingAudioCommandHandlers::triggerInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId,
                                                                        const std::string&, int note, int velocity,
                                                                        int triggerKey, audio::PadTriggerSource)
{
    auto entry = entryOf(AudioCommandType::instrumentTrackNoteOn);
    entry.instrumentTrackId = instrumentTrackId;
    entry.note = note;
    entry.velocity = velocity;
    entry.triggerKey = triggerKey;
    recorded.push_back(entry);
}

void RecordingAudioCommandHandlers::releaseInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId,
                                                                        const std::string&, int note, int triggerKey)
{
    auto entry = entryOf(AudioCommandType::instrumentTrackNoteOff);
    entry.instrumentTrackId = instrumentTrackId;
    entry.note = note;
    entry.triggerKey = triggerKey;
    recorded.push_back(entry);
}

void RecordingAudioCommandHandlers::stopInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId)
{
    auto entry = entryOf(AudioCommandType::stopInstrumentTrack);
    entry.instrumentTrackId = instrumentTrackId;
    recorded.push_back(entry);
}

void RecordingAudioCommandHandlers::stopPadOnAudioThread(const domain::PadTrackId& padTrackId, bool manualOnly)
{
    // Lets the buffer go whatever the pad id or `manualOnly` says. The other stops,
    // `killAllOnAudioThread` included, leave it held.
    heldAudio.reset();
    auto entry = entryOf(AudioCommandType::stopPad, padTrackId);
    entry.manualOnly = manualOnly;
    recorded.push_back(entry);
}

void RecordingAudioCommandHandlers::stopPadTriggerOnAudioThread(const domain::PadTrackId& padTrackId, int triggerKey,
                                                                bool manualOnly)
{
    auto entry = entryOf(AudioCommandType::stopPadTrigger, padTrackId);
    entry.triggerKey = triggerKey;
    entry.manualOnly = manualOnly;
    recorded.push_back(entry);
}

// Records that the update arrived and for which pad; the settings themselves are dropped.
void RecordingAudioCommandHandlers::updateLoopParametersOnAudioThread(const domain::PadTrackId& padTrackId,
                                                                      const domain::LoopSettings&)
{
    recorded.push_back(entryOf(AudioCommandType::updateLoopSettings, padTrackId));
}

void RecordingAudioCommandHandlers::updateCharacterEngineStateOnAudioThread(const domain::PadTrackId& padTrackId,
                                                                            const domain::CharacterEngineState&)
{
    recorded.push_back(entryOf(AudioCommandType::updateCharacterEngineState, padTrackId));
}

void RecordingAudioCommandHandlers::updateAuditionVelocityGainOnAudioThread(const domain::PadTrackId& padTrackId,
                                                                            float gain, bool manualOnly)
{
    auto entry = entryOf(AudioCommandType::updateVelocityGain, padTrackId);
    entry.velocityGain = gain;
    entry.manualOnly = manualOnly;
    recorded.push_back(entry);
}

void RecordingAudioCommandHandlers::killAllOnAudioThread()
{
    recorded.push_back(entryOf(AudioCommandType::killAll));
}

void RecordingAudioCommandHandlers::releaseAllSequencerVoices()
{
    recorded.push_back(entryOf(AudioCommandType::releaseAllSequencerVoices));
}

// Reads `recorded` without a lock, so call it when no handler can be running on the audio thread.
std::vector<audio::AudioCommandType> RecordingAudioCommandHandlers::types() const
{
    std::vector<audio::AudioCommandType> result;
    for (const auto& entry : recorded)
        result.push_back(entry.type);
    return result;
}

} // namespace nolk::test
