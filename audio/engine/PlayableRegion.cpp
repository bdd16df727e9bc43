/*
 * Turns resolved region ends into a range that lies inside the buffer and holds at least one
 * sample, then derives edge fades and fractions from that corrected range.
 */
#include "audio/engine/PlayableRegion.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr double edgeFadeSeconds = 0.002;
constexpr std::int64_t shortestFadedRegion = 3;

std::int32_t edgeFade(bool needed, std::int64_t length, double sampleRate) noexcept
{
    if (! needed || length < shortestFadedRegion || ! (sampleRate > 0.0))
        return 0;
    // At 44100 Hz, 2 ms is 88.2 samples, rounded up to 89; a 100-sample region caps it at 50.
    // Halving keeps the two fades from overlapping.
    const double fade = std::min(std::ceil(edgeFadeSeconds * sampleRate), static_cast<double>(length / 2));
    return static_cast<std::int32_t>(fade);
}
} // namespace

PlayableRegion derivePlayableRegion(const ResolvedRegionEnds& ends, std::int64_t bufferLength,
                                    double sampleRate) noexcept
{
    // A length of at least 1 keeps the clamp bounds in order and the divisions below away from
    // zero.
    const std::int64_t length = std::max<std::int64_t>(bufferLength, 1);
    const std::int64_t start = std::clamp<std::int64_t>(ends.startSample, 0, length - 1);
    // With 1000 samples and ends 1200 and 1500, the start becomes 999 and the end 1000, leaving
    // one sample.
    const std::int64_t end = ends.endSample > start ? std::min(ends.endSample, length) : start + 1;
    const std::int64_t regionLength = end - start;

    PlayableRegion playable;
    playable.startSample = static_cast<std::int32_t>(start);
    playable.lengthSamples = static_cast<std::int32_t>(regionLength);
    playable.fadeInSamples = edgeFade(ends.startNeedsFade, regionLength, sampleRate);
    playable.fadeOutSamples = edgeFade(ends.endNeedsFade, regionLength, sampleRate);
    playable.region = { static_cast<double>(start) / static_cast<double>(length),
                        static_cast<double>(end) / static_cast<double>(length) };
    return playable;
}

} // namespace nolk::audio
