#pragma once

#include "audio/engine/HeldNoteCompaction.h"
#include "audio/engine/InstrumentIdText.h"
#include "audio/engine/PadTriggerSource.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace nolk::audio
{

// One of the engine's instrument-track slots: the notes a timeline instrument track holds on
// its hosted instrument, oldest first, and the blocks left after its last note ended.
struct ActiveInstrumentTrackState
{
    static constexpr std::size_t capacity = 64;

    std::uint64_t audioTrackId { 0 }; // 0 in a free slot
    InstrumentIdText instrumentId;
    std::array<std::int32_t, capacity> notes {};
    std::array<std::int32_t, capacity> noteKeys {}; // pairs each note-on with its note-off
    std::array<PadTriggerSource, capacity> sources {};
    std::uint64_t heldNoteCount { 0 };
    std::int32_t tailBlocks { 0 };
    bool active { false };

    std::size_t count() const noexcept
    {
        return static_cast<std::size_t>(heldNoteCount < capacity ? heldNoteCount : capacity);
    }

    void append(std::int32_t note, std::int32_t noteKey, PadTriggerSource source) noexcept
    {
        if (heldNoteCount >= capacity)
            return;
        const auto at = count();
        notes[at] = note;
        noteKeys[at] = noteKey;
        sources[at] = source;
        ++heldNoteCount;
    }

    // Removes every note for which release(index) returns true, oldest first; the rest keep
    // their order. Returns how many were removed.
    template <typename Release>
    std::size_t removeNotes(Release&& release) noexcept
    {
        const auto total = count();
        const auto kept = compactHeldNotes(total, release, [this](std::size_t from, std::size_t to) {
            notes[to] = notes[from];
            noteKeys[to] = noteKeys[from];
            sources[to] = sources[from];
        });
        heldNoteCount = kept;
        return total - kept;
    }

    void reset() noexcept
    {
        audioTrackId = 0;
        instrumentId.clear();
        heldNoteCount = 0;
        tailBlocks = 0;
        active = false;
    }
};

} // namespace nolk::audio
