#pragma once

#include <atomic>
#include <memory>

namespace nolk::audio::live
{

// One slot's memory for one effect (a line of seconds of audio, or the processor that holds
// one), made off the audio thread the first time the slot may be heard with that effect and kept
// until the rack is prepared again. The audio thread only reads the pointer; while it is null
// the effect has nothing to run with. Once published, the object is never touched by the
// making thread again, so the audio thread owns its state.
template <typename Memory>
class LiveSlotMemory
{
public:
    // Audio thread, or any thread while nothing processes.
    Memory* get() const noexcept { return published.load(std::memory_order_acquire); }

    // Off the audio thread, one thread at a time: makes the memory unless it exists, readies it
    // with prepare(memory) and only then lets the audio thread see it.
    template <typename Prepare>
    void provide(Prepare&& prepare)
    {
        if (owned != nullptr)
            return;
        auto made = std::make_unique<Memory>();
        prepare(*made);
        owned = std::move(made);
        published.store(owned.get(), std::memory_order_release);
    }

    // While nothing processes.
    void release() noexcept
    {
        published.store(nullptr, std::memory_order_release);
        owned.reset();
    }

private:
    std::unique_ptr<Memory> owned;
    std::atomic<Memory*> published { nullptr };
};

} // namespace nolk::audio::live
