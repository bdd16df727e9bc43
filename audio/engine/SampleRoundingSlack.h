#pragma once

namespace nolk::audio
{

// The transport's ticks, summed block by block, drift by far less than this fraction of a
// sample. Converting a tick to a sample position allows for it, so that a click, a beat or a
// clip start that falls exactly on a sample is not rounded onto its neighbour.
inline constexpr double sampleRoundingSlack = 1e-6;

} // namespace nolk::audio
