#pragma once

#include "audio/engine/AudioCommandHandlers.h"

namespace nolk::audio
{

class AudioDeviceFormat;
class AudioEngineHealth;
class InstrumentPlayback;
class MixerInsertStage;
class PadPlayheadPublisher;
class PadVoicePool;

// The engine's own handlers of the audio commands: sample-pad hits start voices in the pool,
// instrument pads and tracks take notes, stops and updates reach the voices of their pad, and
// the panic silences everything. A hit that starts voices or notes publishes the pads'
// playheads at once.
//
// Rendering thread only, where nothing allocates, frees, locks, logs or waits.
class EngineCommandHandlers final : public AudioCommandHandlers
{
public:
    // The hosted plug-ins are the insert stage's host; voices start at the device's rate.
    EngineCommandHandlers(PadVoicePool& voicePool, InstrumentPlayback& instrumentPlayback,
                          const MixerInsertStage& pluginHost, const AudioDeviceFormat& deviceFormat,
                          AudioEngineHealth& engineHealth, PadPlayheadPublisher& padPlayheads) noexcept
        : voices(voicePool), instruments(instrumentPlayback), host(pluginHost), format(deviceFormat),
          health(engineHealth), playheads(padPlayheads)
    {
    }

    void triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger) override;
    void triggerInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId, int note,
                                             int velocity, int triggerKey, PadTriggerSource source) override;
    void releaseInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId, int note,
                                             int triggerKey) override;
    void stopInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId) override;
    // The pad's instrument-plug-in notes end as well.
    void stopPadOnAudioThread(const domain::PadTrackId& padTrackId, bool manualOnly) override;
    void stopPadTriggerOnAudioThread(const domain::PadTrackId& padTrackId, int triggerKey, bool manualOnly) override;
    void updateLoopParametersOnAudioThread(const domain::PadTrackId& padTrackId,
                                           const domain::LoopSettings& loopSettings) override;
    void updateCharacterEngineStateOnAudioThread(const domain::PadTrackId& padTrackId,
                                                 const domain::CharacterEngineState& state) override;
    void updateAuditionVelocityGainOnAudioThread(const domain::PadTrackId& padTrackId, float gain,
                                                 bool manualOnly) override;
    void killAllOnAudioThread() override;
    void releaseAllSequencerVoices() override;

    // A panic that found the ring full: the same silence, without the hosted instruments'
    // note-offs.
    void killAllWithoutHostedNoteOffs();

private:
    PadVoicePool& voices;
    InstrumentPlayback& instruments;
    const MixerInsertStage& host;
    const AudioDeviceFormat& format;
    AudioEngineHealth& health;
    PadPlayheadPublisher& playheads;
};

} // namespace nolk::audio
