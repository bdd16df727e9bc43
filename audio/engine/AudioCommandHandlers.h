#pragma once

#include "audio/engine/PadTriggerRequest.h"
#include "audio/engine/PadTriggerSource.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "domain/CharacterEngineState.h"
#include "domain/LoopSettings.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>

namespace nolk::audio
{

// What the audio thread does for each command of the ring, one operation per code. The engine
// implements them itself; the drain calls them in posting order, on the thread that renders
// the block, so none of them may allocate, free, lock, log or wait.
class AudioCommandHandlers
{
public:
    virtual ~AudioCommandHandlers() = default;

    virtual void triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger) = 0;
    virtual void triggerInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId,
                                                     int note, int velocity, int triggerKey,
                                                     PadTriggerSource source) = 0;
    virtual void releaseInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId,
                                                     int note, int triggerKey) = 0;
    virtual void stopInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId) = 0;
    virtual void stopPadOnAudioThread(const domain::PadTrackId& padTrackId, bool manualOnly) = 0;
    virtual void stopPadTriggerOnAudioThread(const domain::PadTrackId& padTrackId, int triggerKey,
                                             bool manualOnly) = 0;
    virtual void updateLoopParametersOnAudioThread(const domain::PadTrackId& padTrackId,
                                                   const domain::LoopSettings& loopSettings) = 0;
    virtual void updateCharacterEngineStateOnAudioThread(const domain::PadTrackId& padTrackId,
                                                         const domain::CharacterEngineState& state) = 0;
    virtual void updateAuditionVelocityGainOnAudioThread(const domain::PadTrackId& padTrackId, float gain,
                                                         bool manualOnly) = 0;
    virtual void killAllOnAudioThread() = 0;
    virtual void releaseAllSequencerVoices() = 0;
};

} // namespace nolk::audio
