#pragma once

#include "audio/engine/AudioCommand.h"
#include "audio/engine/AudioCommandHandlers.h"
#include "domain/VoiceSettings.h"

#include <string>
#include <vector>

namespace nolk::test
{

// One command as a handler received it.
struct RecordedAudioCommand
{
    audio::AudioCommandType type { audio::AudioCommandType::none };
    std::string padTrackId;
    audio::PadTriggerRequest trigger;
    std::uint64_t instrumentTrackId { 0 };
    int note { 0 };
    int velocity { 0 };
    int triggerKey { 0 };
    bool manualOnly { false };
    float velocityGain { 0.0f };
    domain::VoiceSettings voiceSettings; // of a triggered pad
};

// Stands in for the engine's command handlers: records every call in order, and, like a
// voice, keeps the sample buffer of the last trigger until a stop of any pad lets it go.
// Runs on the audio thread; recording allocates, so allocation tests must not install it.
class RecordingAudioCommandHandlers final : public audio::AudioCommandHandlers
{
public:
    RecordingAudioCommandHandlers() { recorded.reserve(4096); }

    std::vector<RecordedAudioCommand> recorded;
    audio::SharedSampleBuffer heldAudio;

    void triggerPreparedPad(const audio::PreparedPadPlayback& playback, const audio::PadTriggerRequest& trigger) override;
    void triggerInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId, int note,
                                             int velocity, int triggerKey, audio::PadTriggerSource source) override;
    void releaseInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId, int note,
                                             int triggerKey) override;
    void stopInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId) override;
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

    std::vector<audio::AudioCommandType> types() const;
};

} // namespace nolk::test
