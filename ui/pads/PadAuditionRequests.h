#pragma once

#include "domain/PadTrackId.h"

#include <array>
#include <cstdint>

namespace nolk::ui
{

enum class PadAuditionGesture : std::int32_t
{
    press = 0,
    release = 1,
};

// A pad key pressed or released in a pad grid, or a note routed to a pad. The trigger id names
// the held key, so that its release stops only what it started: 0 is the whole pad, 1..16 a
// NOTES cell, 101..116 a LEVELS cell, 201..216 a CHORDS cell, 300 + note a note in PADS mode,
// 400 + note one in NOTES mode, 700 + note one on an armed instrument track.
struct PadAuditionRequest
{
    domain::PadTrackId padTrackId;
    PadAuditionGesture gesture { PadAuditionGesture::press };
    int semitoneOffset { 0 };
    int triggerId { 0 };
    int velocity { 127 };
    // Semitones added to the played note; a count of 0 plays one note.
    std::array<int, 5> chordIntervals {};
    int chordIntervalCount { 0 };
};

// A chop slice pressed or released in the SLICES pad mode.
struct PadChopSliceTriggerRequest
{
    domain::PadTrackId padTrackId;
    PadAuditionGesture gesture { PadAuditionGesture::press };
    int sliceNumber { 1 }; // counts from 1
};

} // namespace nolk::ui
