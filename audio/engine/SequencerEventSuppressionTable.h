#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace nolk::audio
{

// Pattern events recorded live whose playback is held back until a given transport tick, so a
// hit played by hand is not heard a second time from the pattern in the same pass. 64 entries;
// when all are taken, the one with the smallest event id (the oldest) gives way.
//
// Shared without a lock: the message thread enters and clears entries, the audio thread
// looks them up and frees an entry once an occurrence at or after its tick plays. An entry is
// written tick first and id last, and read id first.
class SequencerEventSuppressionTable
{
public:
    static constexpr int capacity = 64;

    // Message thread. Ignored for id 0 or a tick that is not positive.
    void suppressUntil(std::uint64_t eventId, std::int64_t untilTick) noexcept;
    // Message thread, or the audio thread while no message-thread write can run (device stop).
    void clear() noexcept;

    // Audio thread: whether the occurrence of the event at this tick stays silent. An entry
    // whose tick the occurrence reached is freed and the occurrence plays.
    bool isSuppressed(std::uint64_t eventId, std::int64_t tick) noexcept;

    // Any thread: the tick an event is held back until, 0 when it is not.
    std::int64_t suppressedUntil(std::uint64_t eventId) const noexcept;

private:
    struct Entry
    {
        std::atomic<std::uint64_t> eventId { 0 }; // 0 marks a free entry
        std::atomic<std::int64_t> untilTick { 0 };
    };

    std::array<Entry, capacity> entries {};
};

} // namespace nolk::audio
