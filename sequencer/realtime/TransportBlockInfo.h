#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// One audio block as the transport advanced it; drives the scheduler, the metronome,
// timeline audio and recording for that block.
struct TransportBlockInfo
{
    bool playing { false };
    std::int64_t startTick { 0 };     // startTickExact rounded down, 0 when <= 0
    std::int64_t endTick { 0 };       // endTickExact rounded up, 0 when <= 0
    double startTickExact { 0.0 };    // the tick of the block's first sample
    double endTickExact { 0.0 };      // the tick just after its last sample
    double ticksPerSample { 0.0 };    // 0 when the transport did not advance
    double bpm { 0.0 };
    std::uint64_t generation { 0 };   // changes when the position jumps
    std::int32_t numSamples { 0 };
};

} // namespace nolk::sequencer
