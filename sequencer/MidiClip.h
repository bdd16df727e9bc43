#pragma once

#include "sequencer/MidiNoteEvent.h"

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// A window onto a note area, played by one instrument track. The note area runs from source
// tick 0 to sourceLengthTicks; the clip shows [sourceStartTick, sourceStartTick +
// timelineLengthTicks) of it from timelineStartTick on. Notes outside the window stay, hidden.
struct MidiClip
{
    std::uint64_t midiClipId { 0 };         // not 0
    std::uint64_t audioTrackId { 0 };       // not 0; the instrument track
    std::int64_t timelineStartTick { 0 };   // >= 0
    std::int64_t timelineLengthTicks { 0 }; // > 0
    std::int64_t sourceStartTick { 0 };     // >= 0
    std::int64_t sourceLengthTicks { 0 };   // >= sourceStartTick + timelineLengthTicks
    bool muted { false };
    std::vector<MidiNoteEvent> notes;       // in note order (noteBefore)

    bool operator==(const MidiClip&) const = default;
};

} // namespace nolk::sequencer
