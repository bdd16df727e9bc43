#pragma once

#include <cstdint>

namespace nolk::audio
{

// What the sequencer's scheduler plays.
enum class SequencerPlaybackSourceKind : std::uint8_t
{
    none = 0,
    pattern = 1,  // the active pattern, looping by itself
    sequence = 2, // one numbered sequence
    song = 3,     // the song, the whole arrangement or a listen selection of it
};

} // namespace nolk::audio
