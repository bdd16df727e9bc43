// The waveform editor's stretch timeline: a bar ruler and beat grid with the sample region as a
// block from S to E, whose handles set the length the region is to have.
#include "ui/padeditor/WaveformPreviewComponent.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/padeditor/WaveformPreviewHandleKinds.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;
using Handle = WaveformPreviewComponent::DragHandle;

constexpr float rulerHeight = 21.0f;
constexpr float handleReach = 24.0f;
// A sixteenth note, counted in quarter-note beats. It is the smallest distance a drag can leave
// between S and E, and it keeps the sample block from collapsing or turning inside out.
constexpr double minimumStretchBeats = 0.25;
} // namespace

// --- State ---------------------------------------------------------------------------------------------------

void WaveformPreviewComponent::setStretchTimeline(double sampleBeats, int numerator, int denominator)
{
    // The numerator is held to 1 to 16, and a denominator other than 8 counts as 4. A length that
    // is not finite becomes one beat before the clamp, because clamping would let a NaN through.
    stretchNumerator = std::clamp(numerator, 1, 16);
    stretchDenominator = denominator == 8 ? 8 : 4;
    const auto beats = std::clamp(std::isfinite(sampleBeats) ? sampleBeats : 1.0, 0.25, 512.0);
    // Only a changed length puts S and E back and reframes the view. A call that brings just a new
    // metre keeps the user's edit, though the bars still have to be redrawn.
    if (std::abs(stretchSampleBeats - beats) > 0.000001)
    {
        stretchSampleBeats = beats;
        stretchStartBeat = 0.0;
        stretchEndBeat = beats;
        // This has to follow the new S, E and sample length, since both timeline ends are worked
        // out from them. An 8-beat sample in 4/4 gives a timeline of 32 beats, so the view becomes
        // 0 to 0.25 and shows exactly the sample. The floor of 1/32 stops the view from getting
        // narrower than that.
        const auto length = std::max(stretchTimelineEndBeat() - stretchTimelineStartBeat(), 0.000001);
        viewStart = 0.0;
        viewEnd = std::max(1.0 / 32.0, std::clamp(beats / length, 0.0, 1.0));
        // A drag of S or E still in progress would go on from positions that have just been
        // replaced, so it ends here. Drags of other handles carry on.
        if (isStretchTimelineHandle(activeHandle))
            dropActiveHandle();
    }
    syncPlaybackOverlay();
    repaint();
}

void WaveformPreviewComponent::resetStretchTimelineEdit()
{
    // Puts the region back to its own length but leaves the view fractions alone. If the timeline
    // gets shorter as a result, the same fractions show other beats than before.
    stretchStartBeat = 0.0;
    stretchEndBeat = stretchSampleBeats;
    if (isStretchTimelineHandle(activeHandle))
        dropActiveHandle();
    syncPlaybackOverlay();
    repaint();
}

// --- Geometry ------------------------------------------------------------------------------------------------

double WaveformPreviewComponent::stretchBeatsPerBar() const
{
    // Beats are quarter notes whatever the metre, so 4/4 gives 4 beats to the bar, 6/8 gives 3 and
    // 7/8 gives 3.5. The result is never zero, which the divisions by it rely on.
    return std::clamp(stretchNumerator, 1, 16) * 4.0 / (stretchDenominator == 8 ? 8.0 : 4.0);
}

double WaveformPreviewComponent::stretchTimelineStartBeat() const
{
    const auto bar = stretchBeatsPerBar();
    // The timeline starts at beat 0 until S is dragged before it, then grows to the left by whole
    // bars. In 4/4, S at -1.5 gives floor(-0.375) = -1 bar, so the start is beat -4.
    return std::floor(std::min(stretchStartBeat, 0.0) / bar) * bar;
}

double WaveformPreviewComponent::stretchTimelineEndBeat() const
{
    const auto bar = stretchBeatsPerBar();
    // Leaves at least one bar free after E and room for four times the sample, then rounds up to a
    // whole bar. In 4/4 with a 2-beat sample and E at 10, the largest wish is 14 beats, which
    // becomes 16. The cap is 64 bars, or the sample itself if that is longer.
    const auto wanted = std::max({ bar, stretchEndBeat + bar, 4.0 * stretchSampleBeats, stretchSampleBeats });
    const auto cap = std::max(64.0 * bar, stretchSampleBeats);
    return std::ceil(std::min(wanted, cap) / bar) * bar;
}

double WaveformPreviewComponent::stretchNormalizedToBeat(double normalized) const
{
    // Here 0 to 1 spans the whole timeline, not the visible part. Because the ends depend on S and
    // E, the same fraction can mean another beat after a handle has moved.
    const auto start = stretchTimelineStartBeat();
    const auto length = std::max(stretchTimelineEndBeat() - start, 0.000001);
    return start + length * std::clamp(normalized, 0.0, 1.0);
}

double WaveformPreviewComponent::stretchBeatToNormalized(double beat) const
{
    const auto start = stretchTimelineStartBeat();
    const auto length = std::max(stretchTimelineEndBeat() - start, 0.000001);
    // Beats beyond the timeline collapse onto its ends instead of falling outside 0 to 1. A caller
    // that must not draw such beats has to test the beat itself, as the grid painting does.
    return std::clamp((beat - start) / length, 0.0, 1.0);
}

float WaveformPreviewComponent::stretchBeatToX(double beat) const
{
    const auto area = waveformArea();
    // The result is not limited to the area: a beat scrolled out of view gives an x left or right
    // of it. Hit testing and handle painting depend on this to tell how far outside a handle lies.
    return area.getX()
           + static_cast<float>(static_cast<double>(area.getWidth()) * (stretchBeatToNormalized(beat) - viewStart)
                                / visibleLength());
}

double WaveformPreviewComponent::xToStretchBeat(float x) const
{
    const auto area = waveformArea();
    if (area.getWidth() <= 0.0f)
        return stretchNormalizedToBeat(viewStart);
    // A pointer outside the waveform counts as being on its edge, so a drag can reach beats beyond
    // the view only once auto-pan has moved the view.
    const auto limited = std::clamp(x, area.getX(), area.getRight());
    const auto n = viewStart + visibleLength() * static_cast<double>(limited - area.getX()) / area.getWidth();
    return stretchNormalizedToBeat(n);
}

juce::Rectangle<float> WaveformPreviewComponent::stretchContentArea(juce::Rectangle<float> area)
{
    // Splits off the ruler at the top and a strip at the bottom. An area 100 high leaves content
    // from 23 to 86, a height of 63. One no taller than the ruler leaves a height of 0, never a
    // negative one.
    const auto ruler = std::min(area.getHeight(), rulerHeight);
    const auto rest = area.getHeight() - ruler;
    return { area.getX(), area.getY() + ruler + 2.0f, area.getWidth(),
             std::max(rest - std::min(rest, 12.0f) - 4.0f, 0.0f) };
}

juce::Rectangle<float> WaveformPreviewComponent::stretchSampleBounds(juce::Rectangle<float> area) const
{
    const auto content = stretchContentArea(area);
    const auto xs = stretchBeatToX(stretchStartBeat);
    const auto xe = stretchBeatToX(stretchEndBeat);
    // Both edges are held to the area, so a region scrolled fully out of view ends up with no
    // width, and the painting skips it on that account. The height stays at 12 or more even when
    // the content is lower than that.
    const auto left = std::clamp(std::min(xs, xe), area.getX(), area.getRight());
    const auto right = std::clamp(std::max(xs, xe), left, area.getRight());
    return { left, content.getY() + 7.0f, right - left, std::max(content.getHeight() - 14.0f, 12.0f) };
}

WaveformPreviewComponent::DragHandle WaveformPreviewComponent::stretchHandleAt(juce::Point<float> point) const
{
    if (! stretchTimelineVisible)
        return Handle::none;
    const auto area = waveformArea();
    const auto content = stretchContentArea(area);
    if (point.x < area.getX() - handleReach || point.x >= area.getRight() + handleReach
        || point.y < content.getY() - 8.0f || point.y >= content.getBottom() + 8.0f)
        return Handle::none;
    // These positions are not clamped, so a handle up to 24 pixels outside the waveform can still
    // be grabbed from near the edge. When both are within reach, the nearer one wins.
    const auto xs = stretchBeatToX(stretchStartBeat);
    const auto xe = stretchBeatToX(stretchEndBeat);
    const auto ds = std::abs(point.x - xs);
    const auto de = std::abs(point.x - xe);
    if (ds > handleReach && de > handleReach)
        return Handle::none;
    if (ds < de)
        return Handle::stretchStart;
    if (de < ds)
        return Handle::stretchEnd;
    // With equal distances the pointer is either midway between the handles, which picks S, or the
    // handles share one x. In that case the left side picks S and the right side picks E, so each
    // can be pulled outwards.
    return point.x <= (xs + xe) * 0.5f ? Handle::stretchStart : Handle::stretchEnd;
}

void WaveformPreviewComponent::applyStretchTimelineDrag(float x)
{
    // Pans first, so that the beat read from x below belongs to the view as it is after the pan.
    autoPanForHandle(x);
    const auto limit = 64.0 * stretchBeatsPerBar();
    const auto beat = std::clamp(xToStretchBeat(x), -limit, limit);
    if (activeHandle == Handle::stretchEnd)
    {
        // The lower limit wins: E stays a sixteenth after S.
        const auto end = std::max(std::min(beat, limit), stretchStartBeat + minimumStretchBeats);
        if (end == stretchEndBeat)
            return;
        stretchEndBeat = end;
    }
    else if (activeHandle == Handle::stretchStart)
    {
        // S may go before beat 0, down to minus 64 bars, but stays a sixteenth before E. With E at
        // 4, a pointer at beat 3.9 leaves S at 3.75.
        const auto start = std::max(std::min(beat, stretchEndBeat - minimumStretchBeats), -limit);
        if (start == stretchStartBeat)
            return;
        stretchStartBeat = start;
    }
    else
    {
        return;
    }
    syncPlaybackOverlay();
    repaint();
}

// --- Painting ------------------------------------------------------------------------------------------------

void WaveformPreviewComponent::paintStretchTimeline(juce::Graphics& g, juce::Rectangle<float> area,
                                                    const std::vector<audio::WaveformPeak>& peaks)
{
    const auto timelineBackground = theme.colour(Role::timelineBackground);
    const auto border = theme.colour(Role::timelineBorder);
    const auto primary = theme.colour(Role::primaryText);
    const auto secondary = theme.colour(Role::secondaryText);
    const auto accent = theme.colour(Role::accent);

    g.setColour(timelineBackground.interpolatedWith(primary, 0.04f).withMultipliedAlpha(0.78f));
    g.fillRect(area.withHeight(rulerHeight));
    g.setColour(border.withMultipliedAlpha(0.75f));
    g.drawLine(area.getX(), area.getY() + rulerHeight, area.getRight(), area.getY() + rulerHeight, 1.0f);

    const auto t0 = stretchTimelineStartBeat();
    const auto t1 = stretchTimelineEndBeat();
    const auto length = std::max(t1 - t0, 0.000001);
    const auto bar = stretchBeatsPerBar();
    // The visible part of the timeline in beats. A view of 0.25 to 0.5 on a 32-beat timeline
    // starting at 0 runs from beat 8 to beat 16.
    const auto b0 = t0 + viewStart * length;
    const auto b1 = t0 + viewEnd * length;
    const auto bars = std::max(1, static_cast<int>(std::ceil(length / bar)));
    // The beat is tested as well as x, because beats past the timeline are mapped onto its ends
    // and would otherwise pile up as extra lines there.
    const auto inside = [&](double beat, float x) {
        return beat >= t0 && beat <= t1 && x >= area.getX() && x <= area.getRight();
    };

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(area.toNearestInt());
        const auto gridBottom = area.getBottom() - 11.0f;
        // Counts sixteenths as whole numbers, so no rounding error builds up along the grid. One
        // more is tried on each side of the view, and the test inside the loop drops those that do
        // not fit. Every fourth line is a full beat and drawn stronger.
        for (auto i = static_cast<long long>(std::floor(4.0 * b0)) - 1; i <= static_cast<long long>(std::ceil(4.0 * b1)) + 1;
             ++i)
        {
            const auto beat = static_cast<double>(i) * 0.25;
            const auto x = stretchBeatToX(beat);
            if (! inside(beat, x))
                continue;
            g.setColour(border.withMultipliedAlpha(i % 4 == 0 ? 0.38f : 0.18f));
            g.drawLine(x, area.getY() + rulerHeight, x, gridBottom, 1.0f);
        }
        // Bars come after the beat lines so that they lie on top. The bar beginning at beat 0 is
        // labelled 1, and bars before it read 0, -1 and so on.
        for (auto j = static_cast<long long>(std::floor(b0 / bar)) - 1; j <= static_cast<long long>(std::ceil(b1 / bar)) + 1;
             ++j)
        {
            const auto beat = static_cast<double>(j) * bar;
            const auto x = stretchBeatToX(beat);
            if (! inside(beat, x))
                continue;
            g.setColour(primary.withMultipliedAlpha(0.54f));
            g.drawLine(x, area.getY() + 1.0f, x, gridBottom, 1.25f);
            g.setColour(secondary.withMultipliedAlpha(0.86f));
            drawLeftSpacedText(g, juce::String(j + 1),
                               { juce::roundToInt(x + 4.0f), juce::roundToInt(area.getY() + 2.0f), 38, 17 },
                               boldMono(9.0f), 1.0f);
        }
    }

    g.setColour(secondary.withMultipliedAlpha(0.82f));
    drawRightSpacedText(g, "BARS " + juce::String(bars),
                        juce::Rectangle<float>(area.getX() + 6.0f, area.getY() + 1.0f,
                                               std::max(area.getWidth() - 12.0f, 0.0f), 19.0f)
                            .toNearestInt(),
                        boldMono(8.5f), 1.0f);

    const auto content = stretchContentArea(area);
    const auto block = stretchSampleBounds(area);
    if (block.getWidth() > 0.5f && block.getHeight() > 2.0f)
    {
        juce::Graphics::ScopedSaveState state(g);
        // The block has a minimum height and can be taller than the content, so it is clipped to
        // it. The scope ends before the handles, whose chips may reach past the edge.
        g.reduceClipRegion(content.toNearestInt());
        g.setColour(accent.withMultipliedAlpha(0.14f));
        g.fillRoundedRectangle(block, 4.0f);
        g.setColour(accent.withMultipliedAlpha(0.45f));
        g.drawRoundedRectangle(block.getX() + 0.5f, block.getY() + 0.5f, std::max(block.getWidth() - 1.0f, 0.0f),
                               std::max(block.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
        g.setColour(accent.withMultipliedAlpha(0.95f));
        const auto centre = block.getY() + block.getHeight() * 0.5f;
        const auto scale = block.getHeight() * 0.42f;
        const auto count = static_cast<double>(peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i)
        {
            // Each peak sits in the middle of an equal share of the region: four peaks from S = 0
            // to E = 8 fall on beats 1, 3, 5 and 7. Stretching therefore only moves the lines
            // apart. Without peaks the loop does not run, so the count is never divided by as
            // zero.
            const auto beat = stretchStartBeat + (stretchEndBeat - stretchStartBeat) * (static_cast<double>(i) + 0.5) / count;
            if (beat < b0 || beat > b1)
                continue;
            const auto x = stretchBeatToX(beat);
            if (x < area.getX() || x > area.getRight())
                continue;
            g.drawVerticalLine(juce::roundToInt(x), centre - peaks[i].max * scale, centre - peaks[i].min * scale);
        }
    }

    const auto paintHandle = [&](double beat, const juce::String& label, bool active, bool pointsRight) {
        const auto x = stretchBeatToX(beat);
        // A handle just outside the view is pinned to the edge, using the same reach as the hit
        // test, so one that can be grabbed there is also seen. Further out it is not drawn.
        if (x < content.getX() - handleReach || x > content.getRight() + handleReach)
            return;
        const auto xc = std::clamp(x, content.getX(), content.getRight());
        g.setColour(timelineBackground.withMultipliedAlpha(0.78f));
        g.drawLine(xc, content.getY(), xc, content.getBottom(), active ? 4.0f : 3.0f);
        const auto colour = accent.withMultipliedAlpha(active ? 1.0f : 0.88f);
        g.setColour(colour);
        g.drawLine(xc, content.getY(), xc, content.getBottom(), active ? 1.8f : 1.2f);
        juce::Path flag;
        flag.addTriangle(xc, content.getY() + 5.0f, xc + (pointsRight ? 14.0f : -14.0f), content.getY() + 13.0f, xc,
                         content.getY() + 21.0f);
        g.fillPath(flag);
        auto chipX = xc - 16.0f;
        // Keeps the 32-pixel chip a pixel inside the component on either side, so the label stays
        // readable when its handle is at the edge.
        chipX = chipX < 1.0f ? 1.0f : std::min(chipX, static_cast<float>(getWidth() - 33));
        const juce::Rectangle<float> chip(chipX, content.getY() + 2.0f, 32.0f, 16.0f);
        g.setColour(timelineBackground.withMultipliedAlpha(0.9f));
        g.fillRoundedRectangle(chip, 4.0f);
        const auto outline = accent.withMultipliedAlpha(active ? 1.0f : 0.78f);
        g.setColour(outline);
        g.drawRoundedRectangle(chip, 4.0f, 1.0f);
        drawCentredSpacedText(g, label, chip.toNearestInt(), boldMono(9.0f), 1.0f);
    };
    paintHandle(stretchStartBeat, "S", activeHandle == Handle::stretchStart, true);
    paintHandle(stretchEndBeat, "E", activeHandle == Handle::stretchEnd, false);
}

} // namespace nolk::ui
