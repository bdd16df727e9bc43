#pragma once

#include "audio/engine/HeldNoteCompaction.h"
#include "audio/engine/PadTriggerSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace nolk::audio
{

// The notes an instrument pad holds, oldest first, in parallel columns of fixed size. Every
// operation keeps the order of the notes that stay.
struct HeldPadNotes
{
    static constexpr std::size_t capacity = 64;

    std::array<std::int32_t, capacity> notes {};
    std::array<std::int32_t, capacity> velocities {};
    std::array<std::int32_t, capacity> triggerKeys {};
    std::array<PadTriggerSource, capacity> sources {};
    std::array<std::uint32_t, capacity> triggerSerials {};
    std::array<std::uint64_t, capacity> eventIds {};
    std::array<std::int64_t, capacity> ticks {};
    std::uint64_t heldNoteCount { 0 };

    bool isFull() const noexcept { return heldNoteCount >= capacity; }
    std::size_t count() const noexcept { return static_cast<std::size_t>(heldNoteCount < capacity ? heldNoteCount : capacity); }

    // Callers make room first: a full list ignores the append.
    void append(std::int32_t note, std::int32_t velocity, std::int32_t triggerKey, PadTriggerSource source,
                std::uint32_t serial, std::uint64_t eventId, std::int64_t tick) noexcept
    {
        if (isFull())
            return;
        const auto at = count();
        notes[at] = note;
        velocities[at] = velocity;
        triggerKeys[at] = triggerKey;
        sources[at] = source;
        triggerSerials[at] = serial;
        eventIds[at] = eventId;
        ticks[at] = tick;
        ++heldNoteCount;
    }

    // Copies note `from` into place `to` (to <= from), for compacting.
    void moveNote(std::size_t from, std::size_t to) noexcept
    {
        notes[to] = notes[from];
        velocities[to] = velocities[from];
        triggerKeys[to] = triggerKeys[from];
        sources[to] = sources[from];
        triggerSerials[to] = triggerSerials[from];
        eventIds[to] = eventIds[from];
        ticks[to] = ticks[from];
    }

    // Removes every note for which release(index) returns true, calling it once per note,
    // oldest first; the rest close up in order. Returns how many were removed.
    template <typename Release>
    std::size_t removeNotes(Release&& release) noexcept
    {
        const auto total = count();
        const auto kept =
            compactHeldNotes(total, release, [this](std::size_t from, std::size_t to) { moveNote(from, to); });
        heldNoteCount = kept;
        return total - kept;
    }

    void removeOldest() noexcept
    {
        bool first = true;
        removeNotes([&first](std::size_t) { return std::exchange(first, false); });
    }

    void clearNotes() noexcept { heldNoteCount = 0; }
};

} // namespace nolk::audio
