#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

bool PadAuditionEngine::postAudioCommand(const AudioCommand& command)
{
    if (! commands.post(command))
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
        commands.requestKillAll();
}

void PadAuditionEngine::drainAudioCommands(bool processAll)
{
    commands.drain(processAll, [this] { publishPlayheadSnapshots(); });
}

void PadAuditionEngine::takeKillAllRequest()
{
    // A panic that found the ring full: the same silence, without the instrument note-offs.
    if (! commands.takeKillAllRequest())
        return;
    voicePool.forceKillActiveVoices();
    instruments.releaseAllSequencerMidiNotes();
}

// The engine's own command handlers; those of the pad voices are in PadAuditionEngineVoices.cpp
// and PadAuditionEnginePadControls.cpp, those of instrument tracks in
// PadAuditionEngineInstruments.cpp.

void PadAuditionEngine::killAllOnAudioThread()
{
    voicePool.forceKillActiveVoices();
    instruments.releaseAllSequencerMidiNotes();
    instruments.killAllHostedNotes(externalPluginInsertProcessor());
}

} // namespace nolk::audio
