/*
 * Turns ticks and seconds into frame counts, replacing an unusable tempo or rate by its fallback
 * before it enters the arithmetic.
 */
#include "audio/engine/OfflineRenderLength.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
double positiveOr(double value, double fallback) noexcept
{
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}
} // namespace

double OfflineRenderLength::rangeFrames(std::int64_t startTick, std::int64_t endTick, double tempoBpm,
                                        double sampleRate) noexcept
{
    // In long double: the difference of two far-apart ticks does not fit a signed 64-bit value.
    const long double ticks = static_cast<long double>(endTick) - static_cast<long double>(startTick);
    const long double framesPerMinute = static_cast<long double>(positiveOr(sampleRate, fallbackSampleRate)) * 60.0L;
    const long double ticksPerMinute =
        static_cast<long double>(positiveOr(tempoBpm, fallbackTempoBpm)) * static_cast<long double>(ticksPerQuarterNote);
    // A quarter note of 96 ticks at 120 BPM and 44100 Hz is 96 x 2646000 / 11520 = 22050 frames.
    const long double frames = std::round(ticks * framesPerMinute / ticksPerMinute);
    // An empty or reversed range comes out as 1 frame, so callers must refuse those themselves.
    return std::max(1.0, static_cast<double>(frames));
}

std::int64_t OfflineRenderLength::secondsFrames(double seconds, double sampleRate) noexcept
{
    return static_cast<std::int64_t>(std::trunc(positiveOr(sampleRate, fallbackSampleRate) * seconds));
}

} // namespace nolk::audio
