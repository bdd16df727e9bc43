#pragma once

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

// Whether sample i of a chunk that starts at beat chunkStartBeat starts a new step of
// stepBeats beats, with beatsPerSample beats between samples.
inline bool isStepBoundary(double chunkStartBeat, double beatsPerSample, double stepBeats, int i) noexcept
{
    const double step = std::max(stepBeats, 0.000001);
    if (i <= 0)
        return std::abs(chunkStartBeat - std::round(chunkStartBeat / step) * step)
               < std::max(0.5 * beatsPerSample, 0.000001);
    return std::floor((chunkStartBeat + (i - 1) * beatsPerSample) / step)
           != std::floor((chunkStartBeat + i * beatsPerSample) / step);
}

// The tempo the synced effects count with: 120 for no tempo, at least 40.
inline double liveEffectTempo(double bpm) noexcept
{
    return std::max(bpm > 0.0 ? bpm : 120.0, 40.0);
}

} // namespace nolk::audio::live
