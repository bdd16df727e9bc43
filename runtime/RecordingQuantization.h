#pragma once

#include <cstdint>

namespace nolk::runtime
{

// How early before a grid line a live hit still lands on it: a third of a step, at most half
// a step and at most 12 ticks.
std::int64_t recordingLookaheadTicks(std::int64_t gridTicks) noexcept;

// The pattern-relative tick a live hit is recorded at: on the grid line at or before the hit,
// or on the next one when the hit comes no more than the lookahead early; a hit just before
// the pattern's end wraps to 0. Without a grid the tick is kept. Always 0..lengthTicks-1 for a
// positive length.
std::int64_t quantizeRecordingTick(std::int64_t tick, std::int64_t gridTicks, std::int64_t lengthTicks) noexcept;

} // namespace nolk::runtime
