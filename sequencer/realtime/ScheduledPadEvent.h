#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// One sample-accurate note-on or note-off for the audio engine. (eventId, tick) names one
// occurrence of a note: its note-on and note-off carry the same pair.
struct ScheduledPadEvent
{
    bool noteOn { true };
    std::uint64_t eventId { 0 };
    std::uint8_t globalPadIndex { 0 }; // 0 for instrument-track notes
    std::uint8_t velocity { 127 };     // after velocity humanize
    std::uint8_t key { 60 };
    std::int8_t panPercent { 0 };
    std::uint8_t sliceNumber { 0 };
    std::int32_t sampleOffset { 0 };   // 0..numSamples - 1 within the block
    std::int64_t tick { 0 };           // the note's note-on tick on the transport's time line
    bool instrumentTrack { false };
    std::uint64_t audioTrackId { 0 };
    std::int32_t noteTag { 0 };

    bool operator==(const ScheduledPadEvent&) const = default;
};

} // namespace nolk::sequencer
