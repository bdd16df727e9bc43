#pragma once

#include <cstdint>

namespace nolk::audio
{

// The shortest song loop the engine plays: a loop length that is set, loaded or in effect is
// raised to it.
inline constexpr std::int64_t minimumSongLoopLengthTicks = 6;

} // namespace nolk::audio
