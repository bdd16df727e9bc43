#include "audio/engine/SequencerEventSuppressionTable.h"

namespace nolk::audio
{

void SequencerEventSuppressionTable::suppressUntil(std::uint64_t eventId, std::int64_t untilTick) noexcept
{
    if (eventId == 0 || untilTick <= 0)
        return;

    // The event's own entry or the first free one; else the oldest event gives way.
    Entry* receiving = nullptr;
    for (auto& entry : entries)
    {
        const auto id = entry.eventId.load(std::memory_order_acquire);
        if (id == eventId || id == 0)
        {
            receiving = &entry;
            break;
        }
    }
    if (receiving == nullptr)
    {
        receiving = &entries.front();
        for (auto& entry : entries)
            if (entry.eventId.load(std::memory_order_acquire) < receiving->eventId.load(std::memory_order_acquire))
                receiving = &entry;
    }

    // The entry is taken away from its old event before its tick changes, so the audio thread
    // never pairs the old id with the new tick.
    receiving->eventId.store(0, std::memory_order_release);
    receiving->untilTick.store(untilTick, std::memory_order_release);
    receiving->eventId.store(eventId, std::memory_order_release);
}

void SequencerEventSuppressionTable::clear() noexcept
{
    for (auto& entry : entries)
    {
        entry.eventId.store(0, std::memory_order_release);
        entry.untilTick.store(0, std::memory_order_release);
    }
}

bool SequencerEventSuppressionTable::isSuppressed(std::uint64_t eventId, std::int64_t tick) noexcept
{
    if (eventId == 0)
        return false;
    for (auto& entry : entries)
    {
        if (entry.eventId.load(std::memory_order_acquire) != eventId)
            continue;
        if (tick < entry.untilTick.load(std::memory_order_acquire))
            return true;
        // Consumed. Only this event's entry is freed: one the message thread has given to
        // another event meanwhile stays.
        auto expected = eventId;
        entry.eventId.compare_exchange_strong(expected, 0, std::memory_order_acq_rel, std::memory_order_relaxed);
        return false;
    }
    return false;
}

std::int64_t SequencerEventSuppressionTable::suppressedUntil(std::uint64_t eventId) const noexcept
{
    if (eventId == 0)
        return 0;
    for (const auto& entry : entries)
        if (entry.eventId.load(std::memory_order_acquire) == eventId)
            return entry.untilTick.load(std::memory_order_acquire);
    return 0;
}

} // namespace nolk::audio
