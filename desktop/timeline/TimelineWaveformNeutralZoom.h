#pragma once

namespace nolk::desktop::detail
{

// The zoom the waveform levels of detail are counted from: bucket 0 and tile scale 1.
inline constexpr double neutralPixelsPerBar = 88.0;

} // namespace nolk::desktop::detail
