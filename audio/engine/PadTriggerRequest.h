#pragma once

#include "audio/engine/PadTriggerSource.h"

#include <cstdint>

namespace nolk::audio
{

// The values of one hit that are not part of its prepared playback. Fixed size, so it
// travels through the command ring and the sequencer's event path without allocating.
struct PadTriggerRequest
{
    PadTriggerSource source { PadTriggerSource::manual };
    std::int32_t globalPadIndex { 0 }; // the sequencer event's pad 0..127; 0 for manual hits
    std::int32_t key { 60 };           // MIDI key; 60 plays the pad at its own pitch
    std::int32_t velocity { 127 };     // 1..127
    std::int32_t pan { 0 };            // -100..100, added to the playback's panOffset
    std::int32_t triggerKey { 0 };     // the manual trigger id that releases this hit
    std::int32_t chopSlice { 0 };      // 1-based chop slice, 0 = the whole region
    std::uint64_t eventId { 0 };       // the sequencer occurrence: event id ...
    std::int64_t tick { 0 };           // ... and its absolute tick

    bool operator==(const PadTriggerRequest&) const = default;
};

} // namespace nolk::audio
