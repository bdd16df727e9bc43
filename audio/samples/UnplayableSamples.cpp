/*
 * Sweeps a span of decoded audio in place, one channel at a time, and turns the share of it that
 * cannot be played into zeros while counting them.
 */
#include "audio/samples/UnplayableSamples.h"

#include <cmath>

namespace nolk::audio
{

std::int64_t silenceUnplayableSamples(float* const* channels, int numChannels, int startFrame, int numFrames) noexcept
{
    std::int64_t replaced = 0;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Checked before startFrame is added, because a moved null pointer would no longer compare
        // as null.
        auto* data = channels[channel];
        if (data == nullptr)
            continue;
        data += startFrame;
        // Without branches, so that it vectorises; a NaN fails the comparison too.
        for (int frame = 0; frame < numFrames; ++frame)
        {
            const bool playable = std::abs(data[frame]) <= largestPlayableSampleMagnitude;
            replaced += playable ? 0 : 1;
            data[frame] = playable ? data[frame] : 0.0f;
        }
    }
    return replaced;
}

} // namespace nolk::audio
