#pragma once

#include <cmath>
#include <cstdint>

namespace nolk::desktop::detail
{

// Automation points sit on beats; the track area draws and edits them on the 96-per-beat tick grid.
inline std::int64_t tickOfBeat(double beat)
{
    return std::llround(beat * 96.0);
}

} // namespace nolk::desktop::detail
