#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// One note-on or note-off of a playback snapshot, at an integer tick of the snapshot's
// time line (pass 0, relative to its origin).
struct PlaybackTrigger
{
    std::int64_t tick { 0 };
    std::int64_t noteOnTick { 0 };     // the tick of the note's note-on; equals tick for a note-on
    std::int32_t stepIndex { 0 };      // the step of the source event, for humanize
    std::uint64_t eventId { 0 };       // pattern event, local event or MIDI note
    std::uint8_t globalPadIndex { 0 }; // 0..127; 0 for MIDI notes
    std::int32_t probabilityPercent { 0 };
    std::uint8_t velocity { 127 };
    std::uint8_t key { 60 };
    std::int8_t panPercent { 0 };
    std::int8_t nudgePercent { 0 };    // informational: the nudge is already in tick
    std::uint8_t sliceNumber { 0 };
    bool noteOn { true };
    bool instrumentTrack { false };    // a MIDI-clip note for an instrument track
    std::uint64_t audioTrackId { 0 };  // that instrument track; 0 for pads
    std::int32_t noteTag { 0 };        // pairs a MIDI note's note-on with its note-off; 0 for pads

    bool operator==(const PlaybackTrigger&) const = default;
};

// The order of a snapshot's index: by tick, a note-off before a note-on at the same tick
// (so a cut note ends before the next one starts), then by event id.
inline bool triggerBefore(const PlaybackTrigger& a, const PlaybackTrigger& b) noexcept
{
    if (a.tick != b.tick)
        return a.tick < b.tick;

    if (a.noteOn != b.noteOn)
        return ! a.noteOn;

    return a.eventId < b.eventId;
}

} // namespace nolk::sequencer
