/*
 * Paints a clip's waveform from cached tiles and asks the render service for tiles that are
 * missing or too coarse. drawCachedTimelineAudioWaveformPeaks turns the repainted region into a
 * range of tiles and runs tileStep on each, then on one neighbour per side to fetch ahead. A
 * visible tile is drawn from the best source at hand: the cached tile, then a tile of the previous
 * zoom bucket, then the peaks themselves. Tile positions are counted in content pixels, on the
 * width of the zoom bucket, and scaled to the screen when drawn.
 */
#include "desktop/timeline/TimelineWaveformClipPainter.h"

#include "desktop/timeline/TimelineWaveformDrawArea.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

using Priority = TimelineWaveformTileRenderService::Priority;
using Match = TimelineWaveformTileCache::Match;

// Values worked out once per clip and paint and shared by its tile steps, so that visible and
// prefetched tiles ask for the same height and quality.
struct TimelineWaveformClipPainter::ClipZoom
{
    TimelineWaveformZoomBucket zoom;
    int tileHeight = 0;
    // Where the clip's painted area starts and how wide it is, measured in content pixels from the
    // left edge of the full waveform.
    float clipX = 0.0f;
    float clipWidth = 0.0f;
    TimelineWaveformTileQuality wanted;
    // The previous bucket's content width; 0 when the bucket did not change.
    std::int32_t previousContentWidth = 0;
    // Means something only while previousContentWidth is above 0.
    std::int32_t previousBucket = 0;
};

namespace
{
TimelineWaveformPeakDrawRequest peakDrawRequest(const TimelineWaveformClipDraw& clip, juce::Rectangle<float> bounds,
                                                std::int32_t stride)
{
    TimelineWaveformPeakDrawRequest draw;
    draw.bounds = bounds;
    draw.clipBounds = clip.area;
    draw.waveformBounds = clip.full;
    draw.peaks = clip.peaks.get();
    draw.sourceStart = clip.sourceStart;
    draw.sourceEnd = clip.sourceEnd;
    draw.reversed = clip.reversed;
    draw.gainDecibels = clip.gainDecibels;
    draw.fadeInLength = clip.fadeInLength;
    draw.fadeOutLength = clip.fadeOutLength;
    draw.clipLength = clip.clipLength;
    draw.colour = clip.colour;
    draw.columnStride = stride;
    return draw;
}

juce::Rectangle<int> tileDestination(const juce::Rectangle<float>& full, int contentWidth, int tileX, int tileWidth,
                                     int tileHeight)
{
    const double s = static_cast<double>(full.getWidth()) / (contentWidth < 2 ? 1 : contentWidth);
    // Rounding outwards leaves no gap between neighbours. With a scale of 0.5 and the full left
    // edge at 10, a tile at 101 that is 100 wide runs from 60.5 to 110.5 and lands on 60 to 111;
    // the next begins at 110 and overlaps it by a pixel.
    const int x0 = static_cast<int>(std::floor(tileX * s + full.getX()));
    const int x1 = static_cast<int>(std::ceil((tileX + tileWidth) * s + full.getX()));
    const int width = x1 - x0 < 2 ? 1 : x1 - x0;
    return { x0, juce::roundToInt(full.getY()), width, tileHeight };
}
} // namespace

TimelineWaveformClipPainter::TimelineWaveformClipPainter(TimelineWaveformTileCache& cacheToUse,
                                                         TimelineWaveformTileRenderService& serviceToUse,
                                                         TimelineWaveformTiles& tilesToUse)
    : cache(cacheToUse), service(serviceToUse), tiles(tilesToUse)
{
}

juce::Rectangle<float> TimelineWaveformClipPainter::timelineAudioWaveformRenderBounds(juce::Graphics& g,
                                                                                      juce::Rectangle<float> area,
                                                                                      juce::Rectangle<float> full)
{
    const auto both = area.getIntersection(full);
    if (both.isEmpty())
        return {};
    return both.getIntersection(g.getClipBounds().toFloat());
}

void TimelineWaveformClipPainter::drawCachedTimelineAudioWaveformPeaks(juce::Graphics& g,
                                                                       const TimelineWaveformClipDraw& clip)
{
    if (clip.peaks == nullptr || clip.peaks->empty() || detail::tooSmall(clip.area) || detail::tooSmall(clip.full))
        return;
    const auto visible = timelineAudioWaveformRenderBounds(g, clip.area, clip.full);
    if (detail::tooSmall(visible))
        return;
    ClipZoom zoom;
    zoom.zoom = timelineWaveformZoomBucketForContent(clip.pixelsPerBar, clip.full.getWidth());
    zoom.tileHeight = static_cast<int>(std::ceil(clip.full.getHeight()));
    // A waveform this small gets no tiles and is drawn straight from the peaks.
    if (zoom.zoom.contentWidth < 2 || zoom.tileHeight <= 1)
    {
        drawTimelineWaveformMissingTileFallback(g, clip, clip.policy.fallbackQuality);
        return;
    }
    const int contentWidth = zoom.zoom.contentWidth;
    // Content pixels per screen pixel: 600 over a width of 300 gives 2, so a visible stretch 50 to
    // 100 from the full left edge covers content 100 to 200. Rounding outwards keeps partly shown
    // columns in, and clamping keeps the range inside the content.
    const double scale = contentWidth / static_cast<double>(clip.full.getWidth());
    const int first = std::clamp(static_cast<int>(std::floor((visible.getX() - clip.full.getX()) * scale)), 0, contentWidth);
    const int last = std::clamp(static_cast<int>(std::ceil((visible.getRight() - clip.full.getX()) * scale)), 0, contentWidth);
    if (last <= first)
        return;
    zoom.clipX = static_cast<float>((clip.area.getX() - clip.full.getX()) * scale);
    zoom.clipWidth = static_cast<float>(clip.area.getWidth() * scale);
    // Quality is the number of peaks together with the stride; the cache lookup takes it to tell
    // whether a better tile is needed.
    zoom.wanted = { static_cast<std::uint64_t>(clip.peaks->size()), std::max(clip.stride, 1) };
    // After a zoom into another bucket, the old content width lets tiles of the previous bucket
    // stand in until the new ones are ready.
    if (tiles.previousWaveformDetailBucket() != zoom.zoom.bucket)
    {
        zoom.previousBucket = tiles.previousWaveformDetailBucket();
        zoom.previousContentWidth = timelineWaveformContentWidthForBucket(zoom.previousBucket, clip.pixelsPerBar,
                                                                          clip.full.getWidth());
    }

    const int firstTile = first / timelineWaveformTileWidth;
    // last is exclusive, so a range that ends exactly on a tile border does not pull in the next
    // tile.
    const int lastVisibleTile = (last - 1) / timelineWaveformTileWidth;
    for (int index = firstTile; index <= lastVisibleTile; ++index)
        tileStep(&g, clip, zoom, index, Priority::Visible);

    if (!clip.policy.requestRenders)
        return;
    const int lastTile = (contentWidth - 1) / timelineWaveformTileWidth;
    const auto after = [&] {
        if (lastVisibleTile + 1 <= lastTile)
            tileStep(nullptr, clip, zoom, lastVisibleTile + 1, Priority::Prefetch);
    };
    const auto before = [&] {
        if (first >= timelineWaveformTileWidth)
            tileStep(nullptr, clip, zoom, firstTile - 1, Priority::Prefetch);
    };
    // The neighbour on the side of the scroll direction is asked for first; a direction of 0
    // counts as forwards.
    if (tiles.scrollDirection() >= 0)
    {
        after();
        before();
    }
    else
    {
        before();
        after();
    }
}

// Holds what changes a tile's shape, so a new gain, fade or source window does not match the old
// tiles. Colour is left out because tiles are tinted when drawn, and quality is passed beside the
// identity so that a coarser tile can still be found.
TimelineWaveformTileIdentity TimelineWaveformClipPainter::identityFor(const TimelineWaveformClipDraw& clip,
                                                                       std::int32_t bucket, std::int32_t contentWidth,
                                                                       int index, int tileWidth, int tileHeight) const
{
    TimelineWaveformTileIdentity identity;
    identity.assetId = clip.assetKey;
    identity.sourceStartSample = clip.sourceStartSample;
    identity.sourceLengthSamples = clip.sourceLengthSamples;
    identity.assetLengthSamples = clip.assetLengthSamples >= 1 ? clip.assetLengthSamples
                                                               : clip.sourceStartSample + clip.sourceLengthSamples;
    identity.zoomBucket = bucket;
    identity.contentWidth = contentWidth;
    identity.tileIndex = index;
    identity.tileWidth = tileWidth;
    identity.tileHeight = tileHeight;
    identity.reversed = clip.reversed;
    // Gain is compared in hundredths: 1.501 and 1.504 dB both become 150 and share a tile, while
    // -3.256 becomes -326.
    identity.gainHundredthsDb = static_cast<std::int32_t>(std::lround(clip.gainDecibels * 100.0f));
    identity.fadeInLength = clip.fadeInLength;
    identity.fadeOutLength = clip.fadeOutLength;
    identity.clipLength = clip.clipLength;
    return identity;
}

// A null g means a prefetch: the cache may be looked up and a render requested, but nothing is
// drawn. drawDirectly dereferences g, so it may be called only when g is set.
void TimelineWaveformClipPainter::tileStep(juce::Graphics* g, const TimelineWaveformClipDraw& clip,
                                           const ClipZoom& zoom, int index, Priority priority)
{
    const int contentWidth = zoom.zoom.contentWidth;
    const int tileX = timelineWaveformTileWidth * index;
    const int tileWidth = std::min(contentWidth - tileX, timelineWaveformTileWidth);
    if (tileWidth <= 0)
        return;
    const auto dest = tileDestination(clip.full, contentWidth, tileX, tileWidth, zoom.tileHeight);
    const auto drawDirectly = [&] {
        auto bounds = dest.toFloat().getIntersection(clip.area).getIntersection(clip.full);
        bounds = bounds.getIntersection(g->getClipBounds().toFloat());
        drawTimelineWaveformPeaks(*g, peakDrawRequest(clip, bounds,
                                                      timelineWaveformFallbackStride(clip.stride, clip.policy.fallbackQuality)));
    };
    const auto bytes = timelineWaveformTileImageByteSize(tileWidth, zoom.tileHeight);
    // A tile whose byte size is 0 or above the limit is neither looked up nor requested; if
    // visible, it is drawn from the peaks in each paint.
    if (bytes == 0 || bytes > timelineWaveformMaxTileBytes)
    {
        if (g != nullptr)
            drawDirectly();
        return;
    }
    const auto identity = identityFor(clip, zoom.zoom.bucket, contentWidth, index, tileWidth, zoom.tileHeight);
    const auto found = clip.policy.useCachedTiles ? cache.get(identity, zoom.wanted) : TimelineWaveformTileCache::Lookup {};
    bool drew = false;
    if (found.match != Match::Miss && g != nullptr)
        drew = drawTimelineWaveformCachedTile(*g, found.entry, tileWidth, zoom.tileHeight, clip.area, dest, clip.colour);
    // A worse tile is drawn for now and also requested again, as a refinement if visible. A
    // missing visible tile and any prefetch keep the priority they came with.
    if (clip.policy.requestRenders && (found.match == Match::Miss || found.match == Match::Worse))
    {
        // A prefetched tile has no visible rectangle, so its repaint hint is empty.
        const auto visibleRect = g != nullptr ? clip.area.toNearestInt().getIntersection(dest) : juce::Rectangle<int>();
        enqueue(clip, zoom, identity, tileX, visibleRect,
                g != nullptr && found.match == Match::Worse ? Priority::Refine : priority);
    }
    // The order matters: the previous bucket is tried only if the tile itself could not be drawn,
    // and direct drawing only if that fails too.
    if (g != nullptr && !drew && !drawPreviousBucketTile(*g, clip, zoom, tileX))
        drawDirectly();
}

bool TimelineWaveformClipPainter::drawPreviousBucketTile(juce::Graphics& g, const TimelineWaveformClipDraw& clip,
                                                         const ClipZoom& zoom, int tileX)
{
    const int pw = zoom.previousContentWidth;
    if (pw <= 1)
        return false;
    const int lastIndex = (pw - 1) / timelineWaveformTileWidth;
    // Finds the old tile under the new tile's left edge. If the old content was half as wide, tile
    // 3 maps to 1.5 and so to old tile 1.
    const auto scaled = static_cast<double>(pw) * tileX / zoom.zoom.contentWidth / timelineWaveformTileWidth;
    const int index = std::clamp(static_cast<int>(std::floor(scaled)), 0, lastIndex);
    const int width = std::min(pw - timelineWaveformTileWidth * index, timelineWaveformTileWidth);
    if (width <= 0)
        return false;
    const auto identity = identityFor(clip, zoom.previousBucket, pw, index, width, zoom.tileHeight);
    // Old tiles are only looked up; no render is requested here for a bucket that has been left.
    const auto found = cache.get(identity, zoom.wanted);
    if (found.match == Match::Miss)
        return false;
    const auto dest = tileDestination(clip.full, pw, timelineWaveformTileWidth * index, width, zoom.tileHeight);
    return drawTimelineWaveformCachedTile(g, found.entry, width, zoom.tileHeight, clip.area, dest, clip.colour);
}

void TimelineWaveformClipPainter::enqueue(const TimelineWaveformClipDraw& clip, const ClipZoom& zoom,
                                          const TimelineWaveformTileIdentity& identity, int tileX,
                                          juce::Rectangle<int> visibleRect, Priority priority)
{
    if (clip.peaks == nullptr || clip.peaks->empty() || identity.tileWidth <= 0 || identity.tileHeight <= 0)
        return;
    TimelineWaveformTileRenderRequest request;
    request.identity = identity;
    request.quality = zoom.wanted;
    request.peaks = clip.peaks;
    request.sourceStart = clip.sourceStart;
    request.sourceEnd = clip.sourceEnd;
    request.contentWidth = identity.contentWidth;
    request.clipX = zoom.clipX;
    request.clipWidth = zoom.clipWidth;
    request.tileX = tileX;
    request.tileWidth = identity.tileWidth;
    request.tileHeight = identity.tileHeight;
    request.reversed = clip.reversed;
    request.gainDecibels = clip.gainDecibels;
    request.fadeInLength = clip.fadeInLength;
    request.fadeOutLength = clip.fadeOutLength;
    request.clipLength = clip.clipLength;
    request.renderGeneration = tiles.renderGeneration();
    const auto result = service.request(std::move(request), priority, tiles.viewportEpoch());
    // A hint is recorded only when the service is running and its queue had room, so that no
    // repaint waits for a request that was turned away.
    if (result.status != TimelineWaveformTileRenderService::RequestStatus::ShuttingDown && !result.queueFull)
        tiles.addPendingRenderedWaveformTileRepaintHint(identity, visibleRect);
}

bool TimelineWaveformClipPainter::drawTimelineWaveformCachedTile(juce::Graphics& g,
                                                                 const TimelineWaveformTileCache::Entry* entry,
                                                                 int tileWidth, int tileHeight,
                                                                 juce::Rectangle<float> clipArea,
                                                                 juce::Rectangle<int> dest, juce::Colour colour)
{
    // dest was computed for a tile of exactly this size, so an image of another size counts as not
    // drawn and the caller turns to its next source.
    if (entry == nullptr || !entry->image.isValid() || entry->image.getWidth() != tileWidth
        || entry->image.getHeight() != tileHeight || dest.isEmpty())
        return false;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipArea.toNearestInt());
    g.setColour(colour);
    // Tiles are white masks: their alpha is filled with the clip colour.
    g.drawImage(entry->image, dest.toFloat(), juce::RectanglePlacement::stretchToFit, true);
    return true;
}

void TimelineWaveformClipPainter::drawTimelineWaveformMissingTileFallback(juce::Graphics& g,
                                                                          const TimelineWaveformClipDraw& clip,
                                                                          TimelineWaveformFallbackQuality quality)
{
    const auto bounds = timelineAudioWaveformRenderBounds(g, clip.area, clip.full);
    drawTimelineWaveformPeaks(g, peakDrawRequest(clip, bounds, timelineWaveformFallbackStride(clip.stride, quality)));
}

void TimelineWaveformClipPainter::drawTimelineWaveformPendingTilePlaceholder(juce::Graphics& g,
                                                                             juce::Rectangle<float> area,
                                                                             juce::Rectangle<float> full,
                                                                             float firstColumn, float columnCount,
                                                                             juce::Colour colour)
{
    // The columns are pixels from the full left edge. With full at 100, first column 20, count 50
    // and an area from 110 to 160, the line runs from 120 to 160.
    const float left = std::max(area.getX(), full.getX() + firstColumn);
    const float right = std::min(area.getRight(), full.getX() + firstColumn + columnCount);
    const float top = std::max(area.getY(), full.getY());
    const float bottom = std::min(area.getBottom(), full.getBottom());
    const juce::Rectangle<float> span(left, top, right - left, bottom - top);
    // When the rectangles do not meet, the differences can be negative, so this test has to come
    // before the span is used.
    if (right - left <= 1.0f || bottom - top <= 1.0f)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(span.toNearestInt());
    g.setColour(colour.withAlpha(0.18f));
    // The middle is that of the full waveform, so the line keeps its height when part of the clip
    // is cut off.
    g.drawHorizontalLine(juce::roundToInt(full.getY() + full.getHeight() / 2.0f), span.getX(), span.getRight());
}

} // namespace nolk::desktop
