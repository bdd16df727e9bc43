/*
 * Carries out the audio commands by passing each one to the pool's sample voices, to the
 * instrument playback, or to both. A trigger takes just one route, picked from the flags of the
 * prepared pad, while pad stops and the kill-all calls go to both sides because a pad may sound
 * from either. Updates of loop, character and velocity gain reach listed voices only. The hosted
 * plug-ins are asked for with currentHost() at each call that needs them and not kept between
 * commands.
 */
#include "audio/engine/EngineCommandHandlers.h"

#include "audio/engine/AudioDeviceFormat.h"
#include "audio/engine/AudioEngineHealth.h"
#include "audio/engine/InstrumentPlayback.h"
#include "audio/engine/MixerInsertStage.h"
#include "audio/engine/PadPlayheadPublisher.h"
#include "audio/engine/PadVoicePool.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// Limits a gain to 0..1: 1.7 gives 1, -0.2 gives 0. The comparison must come before std::min,
// which would hand a NaN first argument straight back.
float handledUnitGain(float gain) noexcept
{
    return gain > 0.0f ? std::min(gain, 1.0f) : 0.0f; // NaN gives 0
}
} // namespace

// The order of the checks decides the route: a pad with both instrument flags set goes to the
// plug-in alone. The audio check comes last because it matters only to sample pads, so an
// instrument pad without audio still plays.
void EngineCommandHandlers::triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger)
{
    if (playback.hasInstrumentPlugin)
    {
        // Instrument pads draw on the voice pool's trigger serials, so their hits are numbered
        // from the same source as sample hits.
        if (instruments.triggerPad(playback, trigger, host.currentHost(), voices.triggerSerials()))
            playheads.publish();
        return;
    }
    if (playback.hasMidiInstrument)
    {
        if (instruments.triggerMidiPad(playback, trigger, voices.triggerSerials()))
            playheads.publish();
        return;
    }
    if (! playback.valid || playback.audio == nullptr)
        return;

    if (! voices.startHit(playback, trigger, format.sampleRate()))
    {
        // Counted once per failed hit, however many voices it wanted.
        health.countVoiceExhaustion(); // the rest of the hit is dropped
        return;
    }
    playheads.publish();
}

void EngineCommandHandlers::triggerInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId,
                                                                const std::string& instrumentId, int note, int velocity,
                                                                int triggerKey, PadTriggerSource source)
{
    instruments.triggerTrack(instrumentTrackId, instrumentId, note, velocity, triggerKey, source, host.currentHost());
}

void EngineCommandHandlers::releaseInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId,
                                                                const std::string& instrumentId, int note,
                                                                int triggerKey)
{
    instruments.releaseTrack(instrumentTrackId, instrumentId, note, triggerKey, host.currentHost());
}

void EngineCommandHandlers::stopInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId)
{
    instruments.stopTrack(instrumentTrackId, host.currentHost());
}

void EngineCommandHandlers::stopPadOnAudioThread(const domain::PadTrackId& padTrackId, bool manualOnly)
{
    // The null key means no filter by trigger: notes of the pad end whichever key started them.
    instruments.stopPadNotes(padTrackId, nullptr, manualOnly, host.currentHost());
    voices.forEachListedVoice([&](PadAuditionVoice& voice) {
        // With manualOnly set, sequencer voices play on; without it, both kinds stop.
        if (voice.belongsToPad(padTrackId) && ! (manualOnly && voice.isSequencerVoice()))
            voice.stop();
    });
}

void EngineCommandHandlers::stopPadTriggerOnAudioThread(const domain::PadTrackId& padTrackId, int triggerKey,
                                                        bool manualOnly)
{
    // The pointer is to this call's own parameter, so it is valid only until the call returns.
    instruments.stopPadNotes(padTrackId, &triggerKey, manualOnly, host.currentHost());
    voices.forEachListedVoice([&](PadAuditionVoice& voice) {
        if (voice.belongsToPad(padTrackId) && voice.triggerKey() == triggerKey
            && ! (manualOnly && voice.isSequencerVoice()))
            voice.stop();
    });
}

void EngineCommandHandlers::updateLoopParametersOnAudioThread(const domain::PadTrackId& padTrackId,
                                                              const domain::LoopSettings& loopSettings)
{
    voices.forEachListedVoice([&](PadAuditionVoice& voice) {
        if (voice.belongsToPad(padTrackId))
            voice.applyLoopSettings(loopSettings);
    });
}

void EngineCommandHandlers::updateCharacterEngineStateOnAudioThread(const domain::PadTrackId& padTrackId,
                                                                    const domain::CharacterEngineState& state)
{
    voices.forEachListedVoice([&](PadAuditionVoice& voice) {
        if (voice.belongsToPad(padTrackId))
            voice.applyCharacterEngineState(state);
    });
}

void EngineCommandHandlers::updateAuditionVelocityGainOnAudioThread(const domain::PadTrackId& padTrackId, float gain,
                                                                    bool manualOnly)
{
    // Limited once, before the loop, so every matching voice gets the same value.
    const float velocityGain = handledUnitGain(gain);
    voices.forEachListedVoice([&](PadAuditionVoice& voice) {
        if (voice.belongsToPad(padTrackId) && ! (manualOnly && voice.isSequencerVoice()))
            voice.applyVelocityGain(velocityGain);
    });
}

void EngineCommandHandlers::killAllOnAudioThread()
{
    voices.forceKillActiveVoices();
    instruments.releaseAllSequencerMidiNotes();
    instruments.killAllHostedNotes(host.currentHost());
}

// Needs no plug-in host, unlike killAllOnAudioThread; the other two steps must stay the same in
// both.
void EngineCommandHandlers::killAllWithoutHostedNoteOffs()
{
    voices.forceKillActiveVoices();
    instruments.releaseAllSequencerMidiNotes();
}

void EngineCommandHandlers::releaseAllSequencerVoices()
{
    voices.forEachListedVoice([](PadAuditionVoice& voice) {
        // A voice already being force-killed is skipped, so a repeated release does not begin its
        // kill again. Manual voices are left playing.
        if (voice.isSequencerVoice() && ! voice.isForceKilling())
            voice.beginForceKill();
    });
    instruments.releaseAllSequencerMidiNotes();
    instruments.releaseAllSequencerHostedNotes(host.currentHost());
}

} // namespace nolk::audio
