#pragma once

#include <cstddef>

namespace nolk::audio
{

// Drops every held note for which release(index) returns true, calling it once per note,
// oldest first; move(from, to) closes the gaps so the notes that stay keep their order.
// Returns how many stay. Works in place on fixed columns, so it is safe on the audio thread.
template <typename Release, typename Move>
std::size_t compactHeldNotes(std::size_t total, Release&& release, Move&& move)
{
    std::size_t kept = 0;
    for (std::size_t index = 0; index < total; ++index)
    {
        if (release(index))
            continue;
        if (kept != index)
            move(index, kept);
        ++kept;
    }
    return kept;
}

} // namespace nolk::audio
