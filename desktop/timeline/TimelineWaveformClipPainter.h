#pragma once

// Draws one audio clip's waveform from tiles: each visible 512 px stretch of the clip at the
// quantised zoom comes from the tile cache, else from a tile of the previous zoom, else from the
// peaks directly; missing or coarser tiles are asked of the render service with a repaint hint,
// and the neighbours in the scroll direction are prefetched. Message thread only.
#include "desktop/timeline/TimelineWaveformLevelOfDetail.h"
#include "desktop/timeline/TimelineWaveformTileCache.h"
#include "desktop/timeline/TimelineWaveformTileRenderService.h"
#include "desktop/timeline/TimelineWaveformTiles.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

inline constexpr int timelineWaveformTileWidth = 512;
// Larger tiles are never cached: their stretch is drawn directly.
inline constexpr std::size_t timelineWaveformMaxTileBytes = 8388608;

// Everything one clip's waveform is drawn from.
struct TimelineWaveformClipDraw
{
    // What shows of the clip, and the whole clip's source window mapped to pixels.
    juce::Rectangle<float> area;
    juce::Rectangle<float> full;
    std::string assetKey;
    std::int64_t assetLengthSamples = 0;
    std::int64_t sourceStartSample = 0;
    std::int64_t sourceLengthSamples = 0;
    std::shared_ptr<const std::vector<audio::WaveformPeak>> peaks;
    double sourceStart = 0.0;
    double sourceEnd = 1.0;
    bool reversed = false;
    float gainDecibels = 0.0f;
    std::int64_t fadeInLength = 0;
    std::int64_t fadeOutLength = 0;
    std::int64_t clipLength = 0;
    juce::Colour colour;
    std::int32_t stride = 1;
    TimelineWaveformTilePolicy policy;
    double pixelsPerBar = 88.0;
};

class TimelineWaveformClipPainter
{
public:
    TimelineWaveformClipPainter(TimelineWaveformTileCache& cache, TimelineWaveformTileRenderService& service,
                                TimelineWaveformTiles& tiles);

    void drawCachedTimelineAudioWaveformPeaks(juce::Graphics& g, const TimelineWaveformClipDraw& clip);

    // area ∩ full ∩ the graphics clip; empty when any of them is.
    static juce::Rectangle<float> timelineAudioWaveformRenderBounds(juce::Graphics& g, juce::Rectangle<float> area,
                                                                    juce::Rectangle<float> full);
    static bool drawTimelineWaveformCachedTile(juce::Graphics& g, const TimelineWaveformTileCache::Entry* entry,
                                               int tileWidth, int tileHeight, juce::Rectangle<float> clipArea,
                                               juce::Rectangle<int> dest, juce::Colour colour);
    static void drawTimelineWaveformMissingTileFallback(juce::Graphics& g, const TimelineWaveformClipDraw& clip,
                                                        TimelineWaveformFallbackQuality quality);
    static void drawTimelineWaveformPendingTilePlaceholder(juce::Graphics& g, juce::Rectangle<float> area,
                                                           juce::Rectangle<float> full, float firstColumn,
                                                           float columnCount, juce::Colour colour);

private:
    struct ClipZoom;
    void tileStep(juce::Graphics* g, const TimelineWaveformClipDraw& clip, const ClipZoom& zoom, int index,
                  TimelineWaveformTileRenderService::Priority priority);
    bool drawPreviousBucketTile(juce::Graphics& g, const TimelineWaveformClipDraw& clip, const ClipZoom& zoom,
                                int tileX);
    TimelineWaveformTileIdentity identityFor(const TimelineWaveformClipDraw& clip, std::int32_t bucket,
                                             std::int32_t contentWidth, int index, int tileWidth, int tileHeight) const;
    void enqueue(const TimelineWaveformClipDraw& clip, const ClipZoom& zoom, const TimelineWaveformTileIdentity& identity,
                 int tileX, juce::Rectangle<int> visibleRect, TimelineWaveformTileRenderService::Priority priority);

    TimelineWaveformTileCache& cache;
    TimelineWaveformTileRenderService& service;
    TimelineWaveformTiles& tiles;
};

} // namespace nolk::desktop
