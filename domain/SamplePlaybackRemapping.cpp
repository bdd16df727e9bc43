/*
 * Keeps loop points consistent when the part of a sample they refer to changes. One function fits
 * a loop into a region while its positions stay relative to the whole file; the other rescales the
 * loop onto a new file cut from the old one. Both settle the start first, derive the end from the
 * start and the release from the end, so the three come out in order. Both then share the same
 * crossfade limit.
 */
#include "domain/SamplePlaybackRemapping.h"

#include <algorithm>

namespace nolk::domain
{
namespace
{
// A fraction of the whole file, not seconds: in a 10 s sample it is 5 ms.
constexpr double shortestLoopLength = 0.0005;

// Comparisons are written so that a NaN takes the safe branch (0, or the lower bound).
double clampPositionToUnit(double value) noexcept
{
    return value >= 0.0 ? std::min(value, 1.0) : 0.0;
}

double limitCrossfade(double crossfadeSeconds, double durationSeconds, double loopStart, double loopEnd) noexcept
{
    if (! (durationSeconds > 0.0) || ! (crossfadeSeconds >= 0.0))
        return 0.0;

    // A 2 s sample looped from 0.25 to 0.75 plays a 1 s loop, so the crossfade may last 0.5 s at
    // most.
    return std::min(crossfadeSeconds, durationSeconds * (loopEnd - loopStart) * 0.5);
}
} // namespace

LoopSettings clampLoopToRegion(LoopSettings loop, SampleRegion region, double sampleDurationSeconds)
{
    const double regionStart = region.startNormalized;
    const double regionEnd = region.endNormalized;
    const double width = regionEnd - regionStart;

    if (! (width > 0.0))
        return loop;

    // In a region narrower than the shortest loop the loop fills the region, rather than running
    // past its end.
    const double minimumLength = std::min(width, shortestLoopLength);

    // The start leaves room for the shortest loop: in region 0.2..0.6 a start of 0.9 becomes
    // 0.5995, and an end of 0.95 then becomes 0.6.
    const double start = loop.loopStartNormalized >= regionStart
                             ? std::min(loop.loopStartNormalized, regionEnd - minimumLength)
                             : regionStart;

    const double end = loop.loopEndNormalized >= start + minimumLength
                           ? std::min(loop.loopEndNormalized, regionEnd)
                           : start + minimumLength;

    const double release = loop.loopReleaseNormalized >= end
                               ? std::min(loop.loopReleaseNormalized, regionEnd)
                               : end;

    loop.crossfadeSeconds = limitCrossfade(loop.crossfadeSeconds, sampleDurationSeconds, start, end);
    loop.loopStartNormalized = start;
    loop.loopEndNormalized = end;
    loop.loopReleaseNormalized = release;
    return loop;
}

AudioSamplePlaybackSettings remapPlaybackSettingsAfterTruncate(const AudioSamplePlaybackSettings& settings,
                                                               SampleRegion keptRegion,
                                                               double newDurationSeconds)
{
    auto result = settings;
    result.region = SampleRegion {};

    const double keptStart = keptRegion.startNormalized;
    const double keptWidth = keptRegion.endNormalized - keptStart;

    const auto mapIntoKeptRegion = [&] (double oldPosition)
    {
        return keptWidth > 0.0 ? clampPositionToUnit((oldPosition - keptStart) / keptWidth) : 0.0;
    };

    const double mappedStart = mapIntoKeptRegion(settings.loop.loopStartNormalized);
    const double mappedEnd = mapIntoKeptRegion(settings.loop.loopEndNormalized);
    const double mappedRelease = mapIntoKeptRegion(settings.loop.loopReleaseNormalized);

    // A loop outside the kept part collapses onto 0 or 1 when mapped. Keeping 0.25..0.75 of a file
    // looped at 0.8..0.9 maps both points to 1; the start is pulled back to 0.9995 and the end
    // stays at 1.
    const double start = std::min(mappedStart, 1.0 - shortestLoopLength);
    const double end = std::max(start + shortestLoopLength, mappedEnd);

    auto& loop = result.loop;
    loop.crossfadeSeconds = limitCrossfade(settings.loop.crossfadeSeconds, newDurationSeconds, start, end);
    loop.loopStartNormalized = start;
    loop.loopEndNormalized = end;
    loop.loopReleaseNormalized = std::max(end, mappedRelease);
    return result;
}

} // namespace nolk::domain
