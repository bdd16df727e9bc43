#pragma once

// How much waveform detail the track area draws per paint: the quantised zoom that tiles are
// rendered at, the detail level and column stride for the rows on screen, and whether tiles are
// requested or missing stretches drawn coarsely while the user scrolls, drags or plays.
#include <cstdint>

namespace nolk::desktop
{

// 0 coarsest .. 3 finest.
using TimelineWaveformDetailLevel = std::int32_t;

enum class TimelineWaveformFallbackQuality : std::int32_t
{
    Coarse = 0,
    Full = 1,
};

struct TimelineWaveformTilePolicy
{
    bool useCachedTiles = true;
    bool requestRenders = true;
    TimelineWaveformFallbackQuality fallbackQuality = TimelineWaveformFallbackQuality::Full;
};

struct TimelineWaveformZoomBucket
{
    std::int32_t bucket = 0;
    double bucketPixelsPerBar = 88.0;
    std::int32_t contentWidth = 2;
};

// Zoom in eighths of an octave around 88 px per bar; the content width is the clip's width at
// the bucket's zoom.
TimelineWaveformZoomBucket timelineWaveformZoomBucketForContent(double pixelsPerBar, double widthPixels);
// The content width of a clip at another bucket's zoom (the previous bucket's tiles).
std::int32_t timelineWaveformContentWidthForBucket(std::int32_t bucket, double pixelsPerBar, double widthPixels);

TimelineWaveformDetailLevel timelineWaveformDetailLevel(bool responsive, double pixelsPerBar, int canvasWidth);
// The stride for audioRows rows with a waveform on the canvas.
std::int32_t timelineWaveformColumnStrideForRows(int audioRows, TimelineWaveformDetailLevel level, bool responsive);
// Peaks drawn directly: Full keeps the stride, Coarse widens it to 8.
std::int32_t timelineWaveformFallbackStride(std::int32_t stride, TimelineWaveformFallbackQuality quality);
TimelineWaveformTilePolicy timelineWaveformTilePolicy(bool interactingOrResponsive);

} // namespace nolk::desktop
