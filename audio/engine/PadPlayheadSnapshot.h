#pragma once

#include <cstdint>

namespace nolk::audio
{

// Where a pad's most recently triggered voice is in its sample, how fast it moves, when that
// was true and for how long it may be extrapolated. Positions are fractions 0..1 of the pad's
// whole sample; times are seconds on the engine's clock.
struct PadPlayheadSnapshot
{
    bool active { false };   // a voice or held instrument note sounds on the pad
    double position { 0.0 }; // at `time`
    double rate { 0.0 };     // position per second; negative backwards, 0 when unknown
    double time { 0.0 };
    double horizon { 0.0 };  // seconds around `time` within which extrapolation is allowed
    bool loopActive { false };
    double loopStart { 0.0 };
    double loopEnd { 1.0 };
    std::uint32_t triggerSerial { 0 }; // larger is newer, compared unsigned
    std::uint64_t sequence { 0 };      // the publication counter it was read under
    std::int32_t key { 60 };
    std::int32_t velocity { 127 };
    std::int32_t sliceNumber { 0 }; // 0 = the whole region
    std::int32_t triggerKey { 0 };  // the manual trigger id; 0 for sequencer triggers

    bool operator==(const PadPlayheadSnapshot&) const = default;
};

// The position 0..1 to draw at nowSeconds: the snapshot's position moved on by its rate for
// the time since it was taken (at most its horizon either way), wrapped into the loop while it
// loops, else clamped. An inactive or non-finite snapshot draws its own position.
double visualPadPlayheadPosition(const PadPlayheadSnapshot& snapshot, double nowSeconds) noexcept;

} // namespace nolk::audio
