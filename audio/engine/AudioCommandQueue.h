#pragma once

#include "audio/engine/AudioCommand.h"
#include "audio/engine/AudioCommandHandlers.h"
#include "audio/engine/AudioCommandRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nolk::audio
{

// The commands other threads send the audio thread: the ring they wait in, the panic that
// found the ring full, and the handlers that carry each command out (the engine's own, or a
// stand-in a test gives).
//
// Threads: post and requestKillAll on any thread but the audio thread; drain and
// takeKillAllRequest on the rendering thread; discardPending and setHandlers while no block
// renders.
class AudioCommandQueue
{
public:
    static constexpr std::size_t capacity = 1024;

    explicit AudioCommandQueue(AudioCommandHandlers& ownHandlers) noexcept
        : defaultHandlers(ownHandlers), handlers(&ownHandlers)
    {
    }

    // False when the ring was full or the command could not be copied; nothing is posted then.
    bool post(const AudioCommand& command) noexcept;
    // A panic that could not be posted, taken at the next rendered block.
    void requestKillAll() noexcept { killAllPending.store(true, std::memory_order_release); }
    bool takeKillAllRequest() noexcept { return killAllPending.exchange(false, std::memory_order_acq_rel); }
    bool isKillAllPending() const noexcept { return killAllPending.load(); }

    // Carries the waiting commands out in order through the handlers. Without processAll the
    // first command that needs an immediate answer waits, with all after it, for a block that
    // does. Calls voicesStopped() after each stop of a pad's voices.
    template <typename VoicesStopped>
    void drain(bool processAll, VoicesStopped&& voicesStopped)
    {
        ring.drain([&](const AudioCommand& command) {
            if (! processAll && commandNeedsDirectBlock(command))
                return false;
            if (carryOut(command))
                voicesStopped();
            return true;
        });
    }
    // Commands posted so far never run.
    void discardPending() noexcept { ring.discardPending(); }

    AudioCommandHandlers& currentHandlers() noexcept { return *handlers; }
    // Null gives the commands back to the engine's own handlers.
    void setHandlers(AudioCommandHandlers* replacement) noexcept
    {
        handlers = replacement != nullptr ? replacement : &defaultHandlers;
    }

    std::size_t pendingCount() const noexcept { return ring.pendingCount(); }
    std::uint64_t consumedCount() const noexcept { return ring.consumedCount(); }

private:
    // True when the command stopped a pad's voices.
    bool carryOut(const AudioCommand& command);

    AudioCommandRing<AudioCommand, capacity> ring;
    std::atomic<bool> killAllPending { false };
    AudioCommandHandlers& defaultHandlers;
    AudioCommandHandlers* handlers;
};

} // namespace nolk::audio
