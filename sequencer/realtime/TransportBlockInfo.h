#pragma once

#include <algorithm>
#include <cmath>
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

    // Where the block lies on the transport's exact clock. Frames per tick is R / B with
    // R = sample rate x 60 and B = bpm x 96; the anchor (the last seek, start or tempo change)
    // is kept as its tick times R, which stays a whole number across tempo changes, so that
    // ticks convert to frames without rounding. A block made without them (R or B 0) counts
    // from its own first frame.
    double anchorTickTimesR { 0.0 };
    std::int64_t framesFromAnchor { 0 }; // from the anchor to the block's first frame
    double frameScaleNumerator { 0.0 };   // R
    double frameScaleDenominator { 0.0 }; // B

    // The block's frame, counted from its first frame, at which a tick sounds: the first
    // frame at or after it. Worked out from the anchor in one step rather than from the
    // block's start, so it depends only on the tick, the tempo and the rate: a tick that
    // falls on a whole frame lands on that frame at any block size. Negative for a tick
    // before the block, numSamples or more for one after it.
    std::int64_t frameOffsetOfTick(double tick) const noexcept
    {
        // Far beyond any block either way, and still an integer a double holds exactly.
        constexpr double farAway = 4.0e18;
        double frames = 0.0;
        if (frameScaleNumerator > 0.0 && frameScaleDenominator > 0.0)
        {
            frames = std::ceil((tick * frameScaleNumerator - anchorTickTimesR) / frameScaleDenominator)
                     - static_cast<double>(framesFromAnchor);
        }
        else if (ticksPerSample > 0.0)
        {
            constexpr double roundingSlack = 1e-9;
            frames = std::ceil((tick - startTickExact) / ticksPerSample - roundingSlack);
        }
        return std::isnan(frames) ? 0 : static_cast<std::int64_t>(std::clamp(frames, -farAway, farAway));
    }
};

} // namespace nolk::sequencer
