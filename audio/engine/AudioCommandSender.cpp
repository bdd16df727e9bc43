/*
 * Posts control-side commands and tells the render-ahead worker when one cannot wait behind audio
 * that is already rendered. The panic uses the same path, with a flag in the queue as its
 * fallback.
 */
#include "audio/engine/AudioCommandSender.h"

#include "audio/engine/AudioCommandQueue.h"
#include "audio/engine/AudioEngineHealth.h"
#include "audio/engine/RenderAheadWorker.h"

namespace nolk::audio
{

bool AudioCommandSender::post(const AudioCommand& command)
{
    if (! queue.post(command))
    {
        health.countDroppedCommand();
        return false;
    }
    // Reached once the command is in the ring, so a refused command never asks for the bypass.
    if (commandNeedsDirectBlock(command))
        renderAhead.requestLowLatencyBypass();
    return true;
}

void AudioCommandSender::killAllNow()
{
    renderAhead.requestFlush();
    AudioCommand command;
    command.type = AudioCommandType::killAll;
    // A refused panic has already been counted as dropped by post; the flag needs no slot in the
    // ring.
    if (! post(command))
        queue.requestKillAll();
}

} // namespace nolk::audio
