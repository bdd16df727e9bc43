// Commands as the facade posts them; AudioCommandSender counts what the ring drops, and the
// engine's own handlers (EngineCommandHandlers) carry them out on the audio thread.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

bool PadAuditionEngine::postAudioCommand(const AudioCommand& command)
{
    return commandSender.post(command);
}

void PadAuditionEngine::killAllAudioNow()
{
    commandSender.killAllNow();
}

} // namespace nolk::audio
