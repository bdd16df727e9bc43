#include "audio/engine/PadAuditionEngine.h"

#include <exception>

namespace nolk::audio
{

bool PadAuditionEngine::postAudioCommand(const AudioCommand& command)
{
    bool posted = false;
    try
    {
        posted = commandRing.post(command);
    }
    catch (const std::exception&)
    {
        posted = false; // the copy could not be made: the ring is unchanged
    }

    if (! posted)
    {
        health.countDroppedCommand();
        return false;
    }
    if (commandNeedsDirectBlock(command))
        requestLowLatencyLiveBypass();
    return true;
}

void PadAuditionEngine::killAllAudioNow()
{
    requestRenderAheadFlush();
    AudioCommand command;
    command.type = AudioCommandType::killAll;
    if (! postAudioCommand(command))
        killAllPending.store(true, std::memory_order_release);
}

void PadAuditionEngine::drainAudioCommands(bool processAll)
{
    commandRing.drain([this, processAll](const AudioCommand& command) {
        // A block rendered ahead leaves what needs an immediate answer to the next direct block.
        if (! processAll && commandNeedsDirectBlock(command))
            return false;
        processAudioCommand(command);
        return true;
    });
}

void PadAuditionEngine::processAudioCommand(const AudioCommand& command)
{
    auto& handlers = *commandHandlers;
    switch (command.type)
    {
        case AudioCommandType::triggerPad:
            handlers.triggerPreparedPad(command.playback, command.trigger);
            break;
        case AudioCommandType::instrumentTrackNoteOn:
            handlers.triggerInstrumentTrackOnAudioThread(command.instrumentTrackId, command.instrumentId, command.note,
                                                         command.velocity, command.triggerKey,
                                                         PadTriggerSource::manual);
            break;
        case AudioCommandType::instrumentTrackNoteOff:
            handlers.releaseInstrumentTrackOnAudioThread(command.instrumentTrackId, command.instrumentId, command.note,
                                                         command.triggerKey);
            break;
        case AudioCommandType::stopInstrumentTrack:
            handlers.stopInstrumentTrackOnAudioThread(command.instrumentTrackId);
            break;
        case AudioCommandType::stopPad:
            handlers.stopPadOnAudioThread(command.padTrackId, command.manualOnly);
            publishPlayheadSnapshots();
            break;
        case AudioCommandType::stopPadTrigger:
            handlers.stopPadTriggerOnAudioThread(command.padTrackId, command.triggerKey, command.manualOnly);
            publishPlayheadSnapshots();
            break;
        case AudioCommandType::updateLoopSettings:
            handlers.updateLoopParametersOnAudioThread(command.padTrackId, command.loopSettings);
            break;
        case AudioCommandType::updateCharacterEngineState:
            handlers.updateCharacterEngineStateOnAudioThread(command.padTrackId, command.characterEngineState);
            break;
        case AudioCommandType::updateVelocityGain:
            handlers.updateAuditionVelocityGainOnAudioThread(command.padTrackId, command.velocityGain,
                                                             command.manualOnly);
            break;
        case AudioCommandType::killAll:
            handlers.killAllOnAudioThread();
            break;
        case AudioCommandType::releaseAllSequencerVoices:
            handlers.releaseAllSequencerVoices();
            break;
        case AudioCommandType::none:
        default:
            break; // unknown codes are skipped
    }
}

void PadAuditionEngine::takeKillAllRequest()
{
    // A panic that found the ring full: the same silence, without the instrument note-offs.
    if (! killAllPending.exchange(false, std::memory_order_acq_rel))
        return;
    voicePool.forceKillActiveVoices();
    releaseAllSequencerMidiInstrumentNotes();
}

// The engine's own command handlers; those of the pad voices are in PadAuditionEngineVoices.cpp
// and PadAuditionEnginePadControls.cpp, those of instrument tracks in
// PadAuditionEngineInstrumentTracks.cpp.

void PadAuditionEngine::killAllOnAudioThread()
{
    voicePool.forceKillActiveVoices();
    releaseAllSequencerMidiInstrumentNotes();
    killAllInstrumentNotes();
}

} // namespace nolk::audio
