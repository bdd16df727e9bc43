#pragma once

#include "domain/PadTrackId.h"

namespace nolk::ui
{

// A pad whose context modal is to open.
struct PadContextRequest
{
    domain::PadTrackId padTrackId;
};

// The stem a pad's sample is to be split into.
enum class StemSeparationTarget : int
{
    vocal = 0,
    drums = 1,
    bass = 2,
    piano = 3,
    electricGuitar = 4,
    acousticGuitar = 5,
    synth = 6,
    strings = 7,
    wind = 8,
};

} // namespace nolk::ui
