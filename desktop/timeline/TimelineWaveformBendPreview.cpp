/*
 * Draws a clip's peaks in two pieces while a bend is previewed, splitting both the tick range and
 * the source window at the bend point. The piece widths come from ticks and their contents from
 * samples, which is what stretches or squeezes the picture. The result tells the caller whether to
 * fall back to the ordinary waveform.
 */
#include "desktop/timeline/TimelineWaveformBendPreview.h"

#include <algorithm>

namespace nolk::desktop
{

bool drawAudioClipBendWaveformPreview(juce::Graphics& g, juce::Rectangle<float> area,
                                      const TimelineWaveformBendPreview& bend,
                                      const std::vector<audio::WaveformPeak>& peaks, std::int64_t assetLengthSamples,
                                      const TimelineWaveformBendLook& look)
{
    if (assetLengthSamples <= 0 || bend.lengthTicks <= 0 || bend.sourceLengthSamples <= 0)
        return false;
    const auto mixed = look.colour.interpolatedWith(look.accent, 0.42f);
    const double total = static_cast<double>(assetLengthSamples);
    const auto n = static_cast<double>(bend.lengthTicks);
    const auto a = bend.sourceStartSample;
    const auto b = bend.sourceLengthSamples;
    // The pieces cannot outgrow the range. With 960 ticks, a split 240 in and a right length of
    // 960, the left takes 240 and the right is cut to 720, a quarter and three quarters of the
    // width.
    const auto leftTicks = std::clamp<std::int64_t>(bend.splitTick - bend.startTick, 0, bend.lengthTicks);
    const auto rightTicks = std::clamp<std::int64_t>(bend.rightLengthTicks, 0, bend.lengthTicks - leftTicks);
    const auto split = std::clamp<std::int64_t>(bend.splitSample, a, a + b);

    const auto drawPart = [&](juce::Rectangle<float> part, double from, double to) {
        TimelineWaveformPeakDrawRequest draw;
        // Only the repainted region is drawn, but waveformBounds stays the whole piece so that a
        // partial repaint keeps the same scale.
        draw.bounds = part.getIntersection(g.getClipBounds().toFloat());
        draw.clipBounds = area;
        draw.waveformBounds = part;
        draw.peaks = &peaks;
        draw.sourceStart = std::clamp(from / total, 0.0, 1.0);
        draw.sourceEnd = std::clamp(to / total, 0.0, 1.0);
        draw.reversed = look.reversed;
        draw.gainDecibels = look.gainDecibels;
        draw.fadeInLength = look.fadeInLength;
        draw.fadeOutLength = look.fadeOutLength;
        draw.clipLength = bend.lengthTicks;
        draw.colour = mixed;
        draw.columnStride = look.stride;
        drawTimelineWaveformPeaks(g, draw);
    };

    bool drew = false;
    const float leftWidth = static_cast<float>(static_cast<double>(leftTicks) / n) * area.getWidth();
    if (bend.splitTick > bend.startTick && a < split)
    {
        const auto part = juce::Rectangle<float>(area.getX(), area.getY(), leftWidth, area.getHeight()).getIntersection(area);
        if (part.getWidth() > 1.0f && part.getHeight() > 1.0f)
        {
            g.setColour(look.accent.withAlpha(0.1f));
            g.fillRect(part);
            if (part.getWidth() >= 14.0f)
            {
                // Hatching marks the part that is being bent.
                juce::Graphics::ScopedSaveState saved(g);
                // The diagonals reach past the piece, so they are clipped; the saved state lifts
                // this clip again before the peaks are drawn.
                g.reduceClipRegion(part.toNearestInt());
                g.setColour(look.accent.withAlpha(0.16f));
                const float h = part.getHeight();
                // Starting one height to the left lets the slanted lines reach the top left
                // corner.
                for (float s = part.getX() - h; s < part.getRight(); s += 9.0f)
                    g.drawLine(s, part.getBottom(), s + h, part.getY(), 1.0f);
            }
            drawPart(part, static_cast<double>(a), static_cast<double>(split));
        }
        // Set even when the piece is too thin to paint, so that the caller does not draw the
        // unbent waveform instead.
        drew = true;
    }
    if (rightTicks > 0 && split < a + b)
    {
        const float rightWidth = static_cast<float>(static_cast<double>(rightTicks) / n) * area.getWidth();
        const auto part = juce::Rectangle<float>(area.getX() + leftWidth, area.getY(), rightWidth, area.getHeight())
                              .getIntersection(area);
        if (part.getWidth() > 1.0f && part.getHeight() > 1.0f)
            drawPart(part, static_cast<double>(split), static_cast<double>(a + b));
        drew = true;
    }
    return drew;
}

} // namespace nolk::desktop
