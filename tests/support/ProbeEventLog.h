#pragma once

// A fixed ring of small records that a JACK client's threads write without allocating or
// locking and a test's thread reads afterwards: what a probe heard and when its server was late.
// Each record is three integers. A writer claims a slot, marks it as being written, fills it and
// publishes it with its sequence number; a reader keeps only records whose sequence it saw the
// same before and after reading them, so a record the writers lapped meanwhile is left out
// rather than read torn.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolk::test
{

template <std::size_t capacity>
class ProbeEventLog
{
public:
    struct Record
    {
        std::int64_t first = 0;
        std::int64_t second = 0;
        std::int64_t third = 0;
    };

    void add(std::int64_t first, std::int64_t second, std::int64_t third) noexcept
    {
        const auto index = written.fetch_add(1, std::memory_order_relaxed);
        auto& slot = slots[static_cast<std::size_t>(index) % capacity];
        slot.sequence.store(-1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        slot.first.store(first, std::memory_order_relaxed);
        slot.second.store(second, std::memory_order_relaxed);
        slot.third.store(third, std::memory_order_relaxed);
        slot.sequence.store(index, std::memory_order_release);
    }

    // The records still held, oldest first.
    std::vector<Record> records() const
    {
        const auto end = written.load(std::memory_order_acquire);
        const auto begin = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(capacity));
        std::vector<Record> copied;
        copied.reserve(static_cast<std::size_t>(end - begin));
        for (auto index = begin; index < end; ++index)
        {
            const auto& slot = slots[static_cast<std::size_t>(index) % capacity];
            if (slot.sequence.load(std::memory_order_acquire) != index)
                continue;
            const Record record { slot.first.load(std::memory_order_relaxed), slot.second.load(std::memory_order_relaxed),
                                  slot.third.load(std::memory_order_relaxed) };
            std::atomic_thread_fence(std::memory_order_acquire);
            if (slot.sequence.load(std::memory_order_relaxed) == index)
                copied.push_back(record);
        }
        return copied;
    }

private:
    struct Slot
    {
        std::atomic<std::int64_t> sequence { -1 };
        std::atomic<std::int64_t> first { 0 };
        std::atomic<std::int64_t> second { 0 };
        std::atomic<std::int64_t> third { 0 };
    };

    std::array<Slot, capacity> slots {};
    std::atomic<std::int64_t> written { 0 };
};

} // namespace nolk::test
