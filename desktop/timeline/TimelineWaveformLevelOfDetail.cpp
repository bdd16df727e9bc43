/*
 * Turns zoom, canvas width and row count into the numbers waveforms are drawn with. A zoom is
 * rounded to a bucket and the clip's width rescaled to that bucket, so nearby zooms can share
 * tiles. Detail level feeds the column stride, and interaction switches to coarser drawing without
 * new renders. The functions keep no state.
 */
#include "desktop/timeline/TimelineWaveformLevelOfDetail.h"

#include "desktop/timeline/TimelineWaveformNeutralZoom.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
double bucketPixelsPerBar(std::int32_t bucket)
{
    return detail::neutralPixelsPerBar * std::pow(2.0, static_cast<double>(bucket) / 8.0);
}
} // namespace

// At 100 px per bar, 8 × log2(100 / 88) is about 1.48, so the bucket is 1, at about 95.96 px per
// bar, and a clip 1000 px wide gets a content width of 960.
TimelineWaveformZoomBucket timelineWaveformZoomBucketForContent(double pixelsPerBar, double widthPixels)
{
    const double p = std::max(pixelsPerBar, 1.0);
    TimelineWaveformZoomBucket zoom;
    // std::round takes halves away from zero.
    zoom.bucket = static_cast<std::int32_t>(std::round(8.0 * std::log2(p / detail::neutralPixelsPerBar)));
    zoom.bucketPixelsPerBar = bucketPixelsPerBar(zoom.bucket);
    zoom.contentWidth = timelineWaveformContentWidthForBucket(zoom.bucket, pixelsPerBar, widthPixels);
    return zoom;
}

std::int32_t timelineWaveformContentWidthForBucket(std::int32_t bucket, double pixelsPerBar, double widthPixels)
{
    const double p = std::max(pixelsPerBar, 1.0);
    const double width = std::round(bucketPixelsPerBar(bucket) * widthPixels / p);
    // Clamped while still a double, so the cast cannot overflow; a zero width gives 2.
    return static_cast<std::int32_t>(std::clamp(width, 2.0, 1.0e9));
}

TimelineWaveformDetailLevel timelineWaveformDetailLevel(bool responsive, double pixelsPerBar, int canvasWidth)
{
    // Returning here also keeps the division below from dividing by zero.
    if (responsive || pixelsPerBar <= 0.0 || canvasWidth <= 0)
        return 0;
    const double visibleBars = static_cast<double>(canvasWidth) / pixelsPerBar;
    if (visibleBars >= 20.0)
        return 0;
    if (visibleBars > 1.0)
        return 1;
    if (visibleBars > 0.5)
        return 2;
    return 3;
}

std::int32_t timelineWaveformColumnStrideForRows(int audioRows, TimelineWaveformDetailLevel level, bool responsive)
{
    if (audioRows <= 0)
        return responsive ? 4 : (level == 0 ? 3 : 1);
    std::int32_t base = 1;
    if (responsive)
        base = audioRows <= 2 ? 4 : audioRows <= 4 ? 5 : 6;
    else
        base = level == 0 ? 3 : 1;
    if (audioRows < 16)
        return base;
    if (audioRows < 32)
        return level == 0 ? std::max(base, 3) : base;
    // 40 rows at level 1 raise a base of 1 to 2. A responsive base is already 4 or more, so these
    // floors leave it unchanged.
    const std::int32_t floorAtLevel = audioRows < 48 ? (level == 0 ? 3 : level == 1 ? 2 : 1)
                                                     : (level == 0 ? 4 : level == 1 ? 2 : 1);
    return std::max(base, floorAtLevel);
}

std::int32_t timelineWaveformFallbackStride(std::int32_t stride, TimelineWaveformFallbackQuality quality)
{
    return quality == TimelineWaveformFallbackQuality::Full ? std::max(stride, 1) : std::max(stride, 8);
}

TimelineWaveformTilePolicy timelineWaveformTilePolicy(bool interactingOrResponsive)
{
    if (interactingOrResponsive)
        return { true, false, TimelineWaveformFallbackQuality::Coarse };
    return { true, true, TimelineWaveformFallbackQuality::Full };
}

} // namespace nolk::desktop
