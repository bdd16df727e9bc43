#pragma once

#include "domain/SampleRegion.h"

#include <cstdint>

namespace nolk::audio
{

// The part of a decoded sample a pad plays, in samples, with its short edge fades.
struct PlayableRegion
{
    std::int32_t startSample { 0 };
    std::int32_t lengthSamples { 0 };
    std::int32_t fadeInSamples { 0 };
    std::int32_t fadeOutSamples { 0 };
    domain::SampleRegion region; // the region actually used, as fractions of the buffer

    bool operator==(const PlayableRegion&) const = default;
};

// The snapped region's ends and fade flags, as the zero-crossing resolver reported them.
struct ResolvedRegionEnds
{
    std::int64_t startSample { 0 };
    std::int64_t endSample { 0 };
    bool startNeedsFade { false };
    bool endNeedsFade { false };
};

// Fits the resolved ends into a buffer of bufferLength samples (at least 1): the start within
// the buffer, the end after the start (one sample when the resolved end is not), and 2 ms
// edge fades at sampleRate where an end still needs one, at most half the region and none
// for a region shorter than 3 samples.
PlayableRegion derivePlayableRegion(const ResolvedRegionEnds& ends, std::int64_t bufferLength,
                                    double sampleRate) noexcept;

} // namespace nolk::audio
