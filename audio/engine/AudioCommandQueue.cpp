/*
 * Takes commands in from the posting threads and turns each one into a handler call on the
 * rendering thread. A command is copied into the ring by post, then drain passes it by reference
 * to carryOut, which picks the handler operation from its type. The result of carryOut tells drain
 * whether to report stopped voices before it goes on to the next command.
 */
#include "audio/engine/AudioCommandQueue.h"

#include <exception>

namespace nolk::audio
{

bool AudioCommandQueue::post(const AudioCommand& command) noexcept
{
    // Copying a command copies its strings, which can throw when memory runs out. This function is
    // noexcept, so an exception that got past it would end the process.
    try
    {
        return ring.post(command);
    }
    catch (const std::exception&)
    {
        return false; // the copy could not be made: the ring is unchanged
    }
}

bool AudioCommandQueue::carryOut(const AudioCommand& command)
{
    // Read once per command, so a replacement set between blocks applies to whatever is still
    // waiting in the ring.
    auto& to = *handlers;
    switch (command.type)
    {
        case AudioCommandType::triggerPad:
            to.triggerPreparedPad(command.playback, command.trigger);
            return false;
        case AudioCommandType::instrumentTrackNoteOn:
            // Each instrument note from the ring is passed on as manual; the command's own
            // trigger.source is not read for this type.
            to.triggerInstrumentTrackOnAudioThread(command.instrumentTrackId, command.instrumentId, command.note,
                                                   command.velocity, command.triggerKey, PadTriggerSource::manual);
            return false;
        case AudioCommandType::instrumentTrackNoteOff:
            to.releaseInstrumentTrackOnAudioThread(command.instrumentTrackId, command.instrumentId, command.note,
                                                   command.triggerKey);
            return false;
        case AudioCommandType::stopInstrumentTrack:
            to.stopInstrumentTrackOnAudioThread(command.instrumentTrackId);
            return false;
        case AudioCommandType::stopPad:
            to.stopPadOnAudioThread(command.padTrackId, command.manualOnly);
            // True makes drain call voicesStopped before the next command runs. The two pad stops
            // return it; killAll and stopInstrumentTrack do not.
            return true;
        case AudioCommandType::stopPadTrigger:
            to.stopPadTriggerOnAudioThread(command.padTrackId, command.triggerKey, command.manualOnly);
            return true;
        case AudioCommandType::updateLoopSettings:
            to.updateLoopParametersOnAudioThread(command.padTrackId, command.loopSettings);
            return false;
        case AudioCommandType::updateCharacterEngineState:
            to.updateCharacterEngineStateOnAudioThread(command.padTrackId, command.characterEngineState);
            return false;
        case AudioCommandType::updateVelocityGain:
            to.updateAuditionVelocityGainOnAudioThread(command.padTrackId, command.velocityGain, command.manualOnly);
            return false;
        case AudioCommandType::killAll:
            to.killAllOnAudioThread();
            return false;
        case AudioCommandType::releaseAllSequencerVoices:
            to.releaseAllSequencerVoices();
            return false;
        case AudioCommandType::none:
        default:
            return false; // unknown codes are skipped
    }
}

} // namespace nolk::audio
