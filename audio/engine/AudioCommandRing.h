#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

namespace nolk::audio
{

// A fixed ring of commands from any number of producer threads to the one thread that renders
// audio. Producers are serialised by a spin lock that the consumer never takes, so the
// consumer neither locks nor waits; it reads each command in place in its slot. All slots are
// allocated at construction, and each is built by the first command posted into it and only
// assigned to after that, so posting never allocates beyond what the command's own copy needs,
// a ring that carries few commands never touches the memory of the rest (an engine's ring is
// over a megabyte), and a slot's old content is released by the producer that overwrites it,
// never by the consumer.
//
// Sequence numbers only grow: the command numbered n lives in slot n mod Capacity, and the ring
// holds writeIndex - readIndex commands, at most Capacity.
template <typename Command, std::size_t Capacity>
class AudioCommandRing
{
public:
    static_assert(Capacity > 0);
    static constexpr std::size_t capacity = Capacity;

    AudioCommandRing() = default;
    ~AudioCommandRing()
    {
        const auto built = std::min<std::uint64_t>(writeIndex.load(std::memory_order_acquire), Capacity);
        for (std::size_t slot = 0; slot < built; ++slot)
            std::destroy_at(slotAt(slot));
    }

    AudioCommandRing(const AudioCommandRing&) = delete;
    AudioCommandRing& operator=(const AudioCommandRing&) = delete;

    // Producers. Copies the command into the ring; false when the ring is full, which changes
    // nothing. When copying throws, nothing is posted and the exception propagates.
    bool post(const Command& command)
    {
        const ProducerLock lock(postLock);
        const auto write = writeIndex.load(std::memory_order_relaxed);
        // Acquire: the consumer is done with every slot below the read index before we reuse one.
        const auto read = readIndex.load(std::memory_order_acquire);
        if (write - read >= Capacity)
            return false;

        // Slots are first used in order: the first pass builds each one, later ones assign.
        auto* const slot = slotAt(static_cast<std::size_t>(write % Capacity));
        if (write < Capacity)
            std::construct_at(slot, command);
        else
            *slot = command;
        // Release: the whole slot is written before the consumer can see the new index.
        writeIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // Consumer. Visits the pending commands oldest first; `consume` returns false to stop
    // before a command, which then stays pending with everything after it. The read index is
    // stored once at the end. Returns the number of commands consumed.
    template <typename Consume>
    std::size_t drain(Consume&& consume)
    {
        const auto read = readIndex.load(std::memory_order_relaxed);
        const auto write = writeIndex.load(std::memory_order_acquire);
        auto position = read;
        while (position != write && consume(static_cast<const Command&>(*slotAt(static_cast<std::size_t>(position % Capacity)))))
            ++position;
        if (position != read)
            readIndex.store(position, std::memory_order_release);
        return static_cast<std::size_t>(position - read);
    }

    // Consumer side, while no block renders: drops every command posted so far.
    void discardPending() noexcept
    {
        readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
    }

    std::size_t pendingCount() const noexcept
    {
        const auto read = readIndex.load(std::memory_order_acquire);
        return static_cast<std::size_t>(writeIndex.load(std::memory_order_acquire) - read);
    }

    std::uint64_t postedCount() const noexcept { return writeIndex.load(std::memory_order_acquire); }
    std::uint64_t consumedCount() const noexcept { return readIndex.load(std::memory_order_acquire); }

private:
    // Held only for one copy into a slot, by threads that may wait: never the consumer.
    class ProducerLock
    {
    public:
        explicit ProducerLock(std::atomic_flag& lockFlag) noexcept : flag(lockFlag)
        {
            while (flag.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~ProducerLock() { flag.clear(std::memory_order_release); }
        ProducerLock(const ProducerLock&) = delete;
        ProducerLock& operator=(const ProducerLock&) = delete;

    private:
        std::atomic_flag& flag;
    };

    Command* slotAt(std::size_t slot) const noexcept
    {
        return std::launder(reinterpret_cast<Command*>(storage[slot].bytes));
    }

    // Room for every slot, allocated once and left unbuilt (and so untouched) until used.
    struct alignas(Command) SlotBytes
    {
        std::byte bytes[sizeof(Command)];
    };
    std::unique_ptr<SlotBytes[]> storage { new SlotBytes[Capacity] };
    std::atomic<std::uint64_t> writeIndex { 0 }; // written by producers under the lock
    std::atomic<std::uint64_t> readIndex { 0 };  // written by the consumer only
    std::atomic_flag postLock = ATOMIC_FLAG_INIT;
};

} // namespace nolk::audio
