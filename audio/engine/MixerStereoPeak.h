#pragma once

#include <algorithm>

namespace nolk::audio
{

// Absolute sample peaks of one strip, 1.0 = full scale.
struct MixerStereoPeak
{
    float left { 0.0f };
    float right { 0.0f };

    bool operator==(const MixerStereoPeak&) const = default;
};

// Raises the side that channel `channel` of `channelCount` feeds to `magnitude` (an absolute
// value): a mono feed reaches both sides, channels past the second neither.
inline void raiseChannelPeak(MixerStereoPeak& peak, int channel, int channelCount, float magnitude) noexcept
{
    if (channelCount < 2)
    {
        peak.left = std::max(peak.left, magnitude);
        peak.right = std::max(peak.right, magnitude);
    }
    else if (channel == 0)
    {
        peak.left = std::max(peak.left, magnitude);
    }
    else if (channel == 1)
    {
        peak.right = std::max(peak.right, magnitude);
    }
}

} // namespace nolk::audio
