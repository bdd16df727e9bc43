#pragma once

#include "audio/engine/AudioCommand.h"

namespace nolk::audio
{

class AudioCommandQueue;
class AudioEngineHealth;
class RenderAheadWorker;

// The control side's way into the command queue: a command the ring has no room for is
// counted as dropped, and one that needs an immediate answer makes the next blocks render
// directly.
//
// Any thread but the audio thread.
class AudioCommandSender
{
public:
    AudioCommandSender(AudioCommandQueue& commandQueue, AudioEngineHealth& engineHealth,
                       RenderAheadWorker& renderAheadWorker) noexcept
        : queue(commandQueue), health(engineHealth), renderAhead(renderAheadWorker)
    {
    }

    // False when the ring was full; the command is then lost.
    bool post(const AudioCommand& command);
    // The panic: every voice silent at the next rendered block, even when the ring is full.
    void killAllNow();

private:
    AudioCommandQueue& queue;
    AudioEngineHealth& health;
    RenderAheadWorker& renderAhead;
};

} // namespace nolk::audio
