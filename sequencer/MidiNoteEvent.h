#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// One note of a MIDI clip, placed in the clip's source ticks.
struct MidiNoteEvent
{
    std::uint64_t noteId { 0 };     // not 0
    std::int64_t startTick { 0 };   // >= 0
    std::int64_t lengthTicks { 0 }; // > 0; ends inside the clip's note area
    std::uint8_t key { 60 };        // 0..127
    std::uint8_t velocity { 127 };  // 1..127

    bool operator==(const MidiNoteEvent&) const = default;
};

// The order of notes inside a clip: by start, then by id.
inline bool noteBefore(const MidiNoteEvent& a, const MidiNoteEvent& b) noexcept
{
    return a.startTick != b.startTick ? a.startTick < b.startTick : a.noteId < b.noteId;
}

} // namespace nolk::sequencer
