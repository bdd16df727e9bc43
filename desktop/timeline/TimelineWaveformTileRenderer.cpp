/*
 * Draws audio peaks into a transparent ARGB tile in white. renderTimelineWaveformTile moves the
 * clip and the whole waveform into the tile's own coordinates, and drawTimelineWaveformPeaks then
 * maps each pixel column to a range of peaks and draws their extremes, scaled by gain and fades.
 * Both poll the cancel flag, and a cancelled render returns a result without an image. The
 * overloads without a control pass a default one.
 */
#include "desktop/timeline/TimelineWaveformTileRenderer.h"

#include "desktop/timeline/TimelineWaveformDrawArea.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
// A null flag means the render cannot be cancelled. Relaxed order is enough, since the flag guards
// no other data.
bool flagSet(const TimelineWaveformTileRenderControl& control)
{
    return control.cancelFlag != nullptr && control.cancelFlag->load(std::memory_order_relaxed);
}
} // namespace

// Counts 4 bytes per ARGB pixel, so 256 by 64 gives 65536. Widening to 64 bits before multiplying
// keeps large sizes from overflowing int.
std::size_t timelineWaveformTileImageByteSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u);
}

// Position is in samples from the clip's start. Both fades are linear and multiply where they
// overlap: in a 1000-sample clip with two 600-sample fades, position 500 gives 0.833 * 0.833,
// about 0.69.
float timelineWaveformTileVisualFadeGain(double position, std::int64_t clipLength, std::int64_t fadeInLength,
                                         std::int64_t fadeOutLength)
{
    if (clipLength <= 0)
        return 1.0f;
    double gain = 1.0;
    if (fadeInLength > 0 && position < static_cast<double>(fadeInLength))
        gain = std::clamp(position / static_cast<double>(fadeInLength), 0.0, 1.0);
    if (fadeOutLength > 0 && position > static_cast<double>(clipLength - fadeOutLength))
        gain *= std::clamp((static_cast<double>(clipLength) - position) / static_cast<double>(fadeOutLength), 0.0, 1.0);
    return static_cast<float>(gain);
}

float timelineWaveformVisualGain(float gainDecibels)
{
    // The result is held between 0.02 and 1.6, so a very quiet clip keeps a trace of its shape:
    // -40 dB is 0.01 and becomes 0.02, while +6 dB is about 2.0 and becomes 1.6.
    const float linear = gainDecibels > -100.0f ? std::pow(10.0f, gainDecibels * 0.05f) : 0.0f;
    return linear < 0.02f ? 0.02f : std::min(linear, 1.6f);
}

int timelineWaveformColumnCount(juce::Rectangle<float> area, int stride)
{
    if (detail::tooSmall(area))
        return 0;
    const int span = static_cast<int>(std::ceil(area.getRight())) - static_cast<int>(std::floor(area.getX()));
    if (span < 0)
        return 0;
    // Matches the passes of the drawing loop, which includes the right edge: an area from 0 to 100
    // gives 101 at stride 1 and 26 at stride 4.
    return span / std::max(stride, 1) + 1;
}

bool drawTimelineWaveformPeaks(juce::Graphics& g, const TimelineWaveformPeakDrawRequest& request)
{
    return drawTimelineWaveformPeaks(g, request, {});
}

// False means cancelled, with the drawing possibly half done. Having nothing to draw counts as
// finished and returns true.
bool drawTimelineWaveformPeaks(juce::Graphics& g, const TimelineWaveformPeakDrawRequest& request,
                               const TimelineWaveformTileRenderControl& control)
{
    if (request.peaks == nullptr || request.peaks->empty() || detail::tooSmall(request.bounds)
        || detail::tooSmall(request.clipBounds) || detail::tooSmall(request.waveformBounds))
        return true;
    if (flagSet(control))
        return false;
    const auto& peaks = *request.peaks;
    const auto& wave = request.waveformBounds;
    const auto& bounds = request.bounds;
    const float centreY = wave.getY() + 0.5f * wave.getHeight();
    // At 0 dB a full-scale peak reaches 46 pixels either side of the centre in a 100-pixel height.
    // At the 1.6 cap it would reach 73.6, and the clip region below cuts off what leaves the
    // bounds.
    const float amplitudeScale = wave.getHeight() * 0.46f * timelineWaveformVisualGain(request.gainDecibels);

    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(bounds.toNearestInt());
    g.setColour(request.colour.withAlpha(0.2f));
    g.drawHorizontalLine(juce::roundToInt(centreY), bounds.getX(), bounds.getRight());
    g.setColour(request.colour.withAlpha(0.86f));

    const int left = static_cast<int>(std::floor(bounds.getX()));
    const int right = static_cast<int>(std::ceil(bounds.getRight()));
    const int step = std::max(1, request.columnStride);
    const int checkEvery = std::max(1, control.cancelCheckInterval);
    // The lower limit keeps an empty or backwards source range from giving a zero or negative
    // span.
    const double span = std::max(request.sourceEnd - request.sourceStart, 0.000001);
    const auto n = static_cast<std::int64_t>(peaks.size());
    int columns = 0;
    for (int x = left; x <= right; x += step)
    {
        // Counted before the skip below, so the flag is polled at a steady interval whether or not
        // a column draws anything.
        if (++columns % checkEvery == 0 && flagSet(control))
            return false;
        const float colLeft = std::max(static_cast<float>(x), bounds.getX());
        const float colRight = std::min(static_cast<float>(x + step), bounds.getRight());
        if (colLeft >= colRight)
            continue;
        // Positions are fractions of the peak array. With the waveform starting at x -256, 1024
        // wide, source 0 to 1 and 4096 peaks, column 0 covers 0.25 to about 0.251 and reads peaks
        // 1024 to 1028.
        const double a = request.sourceStart + (colLeft - wave.getX()) / wave.getWidth() * span;
        const double b = request.sourceStart + (colRight - wave.getX()) / wave.getWidth() * span;
        // Reversal mirrors the range and swaps its ends so that lo stays below hi: in a source of
        // 0.2 to 0.6, the column 0.2 to 0.3 reads 0.5 to 0.6.
        const double lo = request.reversed ? request.sourceEnd - (b - request.sourceStart) : a;
        const double hi = request.reversed ? request.sourceEnd - (a - request.sourceStart) : b;
        const auto i0 = std::clamp(static_cast<std::int64_t>(std::floor(lo * static_cast<double>(n))),
                                   std::int64_t { 0 }, n - 1);
        // Using i0 as the lower bound guarantees at least one peak per column, even when a column
        // is narrower than a peak.
        const auto i1 = std::clamp(static_cast<std::int64_t>(std::ceil(hi * static_cast<double>(n))), i0, n - 1);
        float mn = 1.0f;
        float mx = -1.0f;
        for (auto i = i0; i <= i1; ++i)
        {
            mn = std::min(mn, peaks[static_cast<std::size_t>(i)].min);
            mx = std::max(mx, peaks[static_cast<std::size_t>(i)].max);
        }
        float fade = 1.0f;
        if (request.clipLength > 0)
        {
            // Fades follow the clip's bounds, not the waveform's. The column's middle is converted
            // to samples: pixel 50.5 of a 200-pixel clip of 48000 samples is 12120.
            const double position = ((colLeft + colRight) * 0.5 - request.clipBounds.getX())
                                    * static_cast<double>(request.clipLength) / request.clipBounds.getWidth();
            fade = timelineWaveformTileVisualFadeGain(position, request.clipLength, request.fadeInLength,
                                                      request.fadeOutLength);
        }
        const float amp = fade * amplitudeScale;
        const float yTop = centreY - mx * amp;
        const float yBottom = centreY - mn * amp;
        // Wide columns are at least one pixel high, so silence still shows as a thin line.
        if (step > 1)
            g.fillRect(colLeft, yTop, std::max(1.0f, colRight - colLeft), std::max(1.0f, yBottom - yTop));
        else
            g.drawVerticalLine(x, yTop, yBottom);
    }
    return !flagSet(control);
}

TimelineWaveformTileRenderResult renderTimelineWaveformTile(const TimelineWaveformTileRenderRequest& request)
{
    return renderTimelineWaveformTile(request, {});
}

TimelineWaveformTileRenderResult renderTimelineWaveformTile(const TimelineWaveformTileRenderRequest& request,
                                                            const TimelineWaveformTileRenderControl& control)
{
    TimelineWaveformTileRenderResult result;
    // Filled in before the first early return, so even an empty result tells the caller which tile
    // and generation it belongs to.
    result.identity = request.identity;
    result.quality = request.quality;
    result.renderGeneration = request.renderGeneration;
    if (request.peaks == nullptr || request.peaks->empty() || request.tileWidth <= 0 || request.tileHeight <= 0
        || request.contentWidth < 2 || flagSet(control))
        return result;
    const auto w = static_cast<float>(request.tileWidth);
    const auto h = static_cast<float>(request.tileHeight);
    const auto tileX = static_cast<float>(request.tileX);
    const juce::Rectangle<float> imageArea(0.0f, 0.0f, w, h);
    // Subtracting tileX makes the tile's left edge 0: a clip at 500 seen from a tile at 512 starts
    // at -12.
    const juce::Rectangle<float> clipArea(request.clipX - tileX, 0.0f, request.clipWidth, h);
    const juce::Rectangle<float> waveArea(-tileX, 0.0f, static_cast<float>(request.contentWidth), h);
    const auto drawn = imageArea.getIntersection(clipArea).getIntersection(waveArea);
    if (detail::tooSmall(drawn) || flagSet(control))
        return result;
    // Cleared to transparent, so pixels outside the drawn intersection stay empty.
    juce::Image image(juce::Image::ARGB, request.tileWidth, request.tileHeight, true);
    if (!image.isValid())
        return result;
    bool finished = false;
    {
        // The inner scope ends the graphics context before the image is moved into the result.
        juce::Graphics g(image);
        TimelineWaveformPeakDrawRequest draw;
        draw.bounds = drawn;
        draw.clipBounds = clipArea;
        draw.waveformBounds = waveArea;
        draw.peaks = request.peaks.get();
        draw.sourceStart = request.sourceStart;
        draw.sourceEnd = request.sourceEnd;
        draw.reversed = request.reversed;
        draw.gainDecibels = request.gainDecibels;
        draw.fadeInLength = request.fadeInLength;
        draw.fadeOutLength = request.fadeOutLength;
        draw.clipLength = request.clipLength;
        draw.colour = juce::Colours::white;
        draw.columnStride = request.quality.columnStride;
        finished = drawTimelineWaveformPeaks(g, draw, control);
    }
    if (finished && !flagSet(control))
    {
        result.image = std::move(image);
        result.byteSize = timelineWaveformTileImageByteSize(request.tileWidth, request.tileHeight);
    }
    return result;
}

} // namespace nolk::desktop
