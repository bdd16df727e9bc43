#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace nolk::sequencer
{

// Hands the latest value from one writer thread to one reader thread (the audio thread)
// through three slots, without locks and without waiting on either side. The writer fills a
// slot that is neither published nor being read and then publishes it; the reader holds the
// published slot for as long as its ReadAccess lives, and the writer never touches that slot
// meanwhile. When the writer publishes faster than the reader reads, the values in between
// are simply never read.
//
// The published slot and the slot being read share one atomic word, so the reader claims the
// slot it found published in one atomic step. With two separate indices a writer publishing
// twice between the reader's look and its claim could pick the slot just looked at and
// overwrite it while it is read.
//
// Contract: one writer thread (chooseWritableSlot, slot, publishSlot, publish, clear) and one
// reader thread (read); reset only while neither is active.
template <typename T>
class TripleBufferHandover
{
public:
    static constexpr int slotCount = 3;
    static constexpr int noSlot = -1;

    // Grants the reader one slot until destroyed; empty when nothing was published.
    class ReadAccess
    {
    public:
        ReadAccess() noexcept = default;
        ReadAccess(ReadAccess&& other) noexcept
            : owner(std::exchange(other.owner, nullptr)), value(std::exchange(other.value, nullptr))
        {
        }
        ReadAccess(const ReadAccess&) = delete;
        ReadAccess& operator=(const ReadAccess&) = delete;
        ReadAccess& operator=(ReadAccess&&) = delete;
        ~ReadAccess()
        {
            if (owner != nullptr)
                owner->endRead();
        }

        explicit operator bool() const noexcept { return value != nullptr; }
        const T& operator*() const noexcept { return *value; }
        const T* operator->() const noexcept { return value; }
        const T* get() const noexcept { return value; }
        // The reader holds the slot alone, so it may also leave something in it for the writer,
        // which sees it once it chooses the slot again.
        T* writable() const noexcept { return value; }

    private:
        friend class TripleBufferHandover;
        ReadAccess(TripleBufferHandover& handover, T& slotValue) noexcept : owner(&handover), value(&slotValue) {}

        TripleBufferHandover* owner { nullptr };
        T* value { nullptr };
    };

    // The three slots are allocated here, on the constructing thread, so that a large value
    // never has to fit on a stack.
    TripleBufferHandover() : slots(std::make_unique<T[]>(slotCount)) {}

    TripleBufferHandover(const TripleBufferHandover&) = delete;
    TripleBufferHandover& operator=(const TripleBufferHandover&) = delete;

    // Writer: the lowest slot that is neither published nor being read. One is always free.
    int chooseWritableSlot() const noexcept
    {
        const auto state = word.load(std::memory_order_acquire);
        for (int index = 0; index < slotCount; ++index)
            if (index != publishedOf(state) && index != readingOf(state))
                return index;
        return noSlot;
    }

    // Writer: a slot to fill in place, for the index chooseWritableSlot gave (any other index
    // is a caller error; it is mapped to slot 0 only to stay inside the array).
    T& slot(int index) noexcept { return slots[static_cast<std::size_t>(isSlot(index) ? index : 0)]; }

    // Writer: makes the slot the one the reader takes from its next read on. Other values are ignored.
    void publishSlot(int index) noexcept
    {
        if (isSlot(index))
            replacePublished(index);
    }

    // Writer: copies the value into a free slot and publishes it.
    void publish(const T& value)
    {
        const int index = chooseWritableSlot();
        slot(index) = value;
        publishSlot(index);
    }

    // Writer: from the next read on the reader gets nothing. The slots keep their values.
    void clear() noexcept { replacePublished(noSlot); }

    // Forgets the published slot and the slot being read; only while neither side is active.
    void reset() noexcept { word.store(0, std::memory_order_release); }

    // Reader: claims the published slot until the returned access is destroyed.
    ReadAccess read() noexcept
    {
        auto state = word.load(std::memory_order_acquire);
        for (;;)
        {
            const int published = publishedOf(state);
            if (published == noSlot)
                return {};

            // Fails only when the writer published or cleared meanwhile; then look again.
            if (word.compare_exchange_weak(state, withReading(state, published), std::memory_order_acquire,
                                           std::memory_order_acquire))
                return ReadAccess(*this, slots[static_cast<std::size_t>(published)]);
        }
    }

    int publishedSlot() const noexcept { return publishedOf(word.load(std::memory_order_acquire)); }
    int readingSlot() const noexcept { return readingOf(word.load(std::memory_order_acquire)); }

private:
    // Bits 0-1 hold the published slot + 1, bits 2-3 the slot being read + 1; 0 means none.
    static constexpr std::uint32_t publishedMask = 0x3u;
    static constexpr std::uint32_t readingShift = 2;
    static constexpr std::uint32_t readingMask = 0x3u << readingShift;

    static bool isSlot(int index) noexcept { return index >= 0 && index < slotCount; }
    static int publishedOf(std::uint32_t state) noexcept { return static_cast<int>(state & publishedMask) - 1; }
    static int readingOf(std::uint32_t state) noexcept { return static_cast<int>((state & readingMask) >> readingShift) - 1; }
    static std::uint32_t withReading(std::uint32_t state, int index) noexcept
    {
        return (state & ~readingMask) | (static_cast<std::uint32_t>(index + 1) << readingShift);
    }
    static std::uint32_t withPublished(std::uint32_t state, int index) noexcept
    {
        return (state & ~publishedMask) | static_cast<std::uint32_t>(index + 1);
    }

    void replacePublished(int index) noexcept
    {
        auto state = word.load(std::memory_order_relaxed);
        // Release: the slot's content is complete before a reader can see it published.
        while (! word.compare_exchange_weak(state, withPublished(state, index), std::memory_order_acq_rel,
                                            std::memory_order_relaxed))
        {
        }
    }

    void endRead() noexcept
    {
        // Release: the reader is done with the slot before the writer may choose it again.
        word.fetch_and(~readingMask, std::memory_order_release);
    }

    std::unique_ptr<T[]> slots;
    std::atomic<std::uint32_t> word { 0 };
};

} // namespace nolk::sequencer
