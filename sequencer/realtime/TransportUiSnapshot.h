#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// What the UI needs to draw a moving playhead between audio blocks: the tick at a moment and
// how fast it moves from there.
struct TransportUiSnapshot
{
    bool valid { false };                  // the audio thread has published at least one block
    bool playing { false };
    double tickExact { 0.0 };              // at timestampSeconds
    double ticksPerSecond { 0.0 };         // 0 while stopped
    double timestampSeconds { 0.0 };
    double maxExtrapolationSeconds { 0.0 }; // how far from the timestamp the UI may extrapolate
    std::uint64_t generation { 0 };        // changes when the position jumps
    std::uint64_t sequence { 0 };          // the sequence counter it was read under; 0 for a failed read
};

// The playhead tick at `now` (seconds, on the clock of the timestamps), extrapolated at most
// maxExtrapolationSeconds either way; the tick itself while stopped; 0 for an invalid snapshot.
double visualTickForSnapshot(const TransportUiSnapshot& snapshot, double now) noexcept;

} // namespace nolk::sequencer
