// How the waveform editor draws itself: frame, peaks, the overlays of the shown mode, labels,
// handles and the busy overlay. Painting reads the editor's state and never changes it.
#include "ui/padeditor/WaveformPreviewComponent.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;

// Rounds position and size separately, so the right edge can land a pixel away from the rounded
// true edge: x 1.4 with width 10.4 gives 1 and 10, ending at 11 although the true edge is 11.8.
juce::Rectangle<int> roundedRect(juce::Rectangle<float> r)
{
    return { juce::roundToInt(r.getX()), juce::roundToInt(r.getY()), juce::roundToInt(r.getWidth()),
             juce::roundToInt(r.getHeight()) };
}

// The chip's text box: its position rounded to the nearest pixel, its size kept.
juce::Rectangle<int> chipTextRect(juce::Rectangle<float> chip)
{
    // The casts drop any fraction of the size, so a width of 36.9 becomes 36, unlike roundedRect,
    // which would give 37.
    return { juce::roundToInt(chip.getX()), juce::roundToInt(chip.getY()), static_cast<int>(chip.getWidth()),
             static_cast<int>(chip.getHeight()) };
}

juce::String notReadyText(audio::WaveformPreviewState state)
{
    switch (state)
    {
        case audio::WaveformPreviewState::empty: return "NO AUDIO SAMPLE";
        case audio::WaveformPreviewState::failed: return "WAVEFORM UNAVAILABLE";
        case audio::WaveformPreviewState::missing: return "AUDIO ASSET MISSING";
        // Every other state has no message, so paint shows just the frame and, if an operation is
        // running or has failed, its overlay.
        default: return {};
    }
}
} // namespace

// Paints back to front: background, border, peaks, the overlay of one mode, scrollbar, operation
// overlay. The order of the tests sets which mode wins when several flags are on: stretch
// timeline, then chop, then a region that cannot be edited, then loop, then ADSR, and last the
// plain region handles. The early returns each call paintOperationOverlay first, so the busy state
// shows whatever else is missing.
void WaveformPreviewComponent::paint(juce::Graphics& g)
{
    // Notes the number of passes and the clip of the latest one. No drawing decision below depends
    // on either.
    ++paintCalls;
    lastPaintClip = g.getClipBounds();
    const auto bounds = getLocalBounds();
    // Inset by half a pixel so that a 1 px stroke, which is centred on its path, fills whole
    // pixels: a width of 200 gives edges at 0.5 and 199.5, and the stroke covers columns 0 and
    // 199. The max keeps the size from going negative on an empty component.
    const juce::Rectangle<float> frame(static_cast<float>(bounds.getX()) + 0.5f,
                                       static_cast<float>(bounds.getY()) + 0.5f,
                                       static_cast<float>(std::max(bounds.getWidth() - 1, 0)),
                                       static_cast<float>(std::max(bounds.getHeight() - 1, 0)));
    const auto accent = theme.colour(Role::accent);

    g.setColour(theme.colour(Role::timelineBackground));
    g.fillRoundedRectangle(frame, 5.0f);
    if (fileDropTarget)
    {
        g.setColour(accent);
        g.drawRoundedRectangle(frame, 5.0f, 1.5f);
        // A second outline 2.5 px further in gives the drop target a double border. Its size is
        // held at zero or more, since a tiny frame is smaller than the 5 px taken off.
        g.drawRoundedRectangle({ frame.getX() + 2.5f, frame.getY() + 2.5f, std::max(frame.getWidth() - 5.0f, 0.0f),
                                 std::max(frame.getHeight() - 5.0f, 0.0f) },
                               4.0f, 1.5f);
    }
    else
    {
        g.setColour(theme.colour(Role::timelineBorder));
        g.drawRoundedRectangle(frame, 5.0f, 1.0f);
    }

    const auto state = previewModel.state();
    // Peaks are not read until the model is ready. The message is drawn before the operation
    // overlay, which then dims it.
    if (state != audio::WaveformPreviewState::ready)
    {
        g.setColour(theme.colour(Role::secondaryText));
        drawCentredSpacedText(g, notReadyText(state),
                              { bounds.getX() + 10, bounds.getY(), std::max(bounds.getWidth() - 20, 0),
                                std::max(bounds.getHeight(), 0) },
                              boldMono(11.0f), 1.0f);
        paintOperationOverlay(g);
        return;
    }

    const auto peaks = previewModel.peaks();
    // A ready model can still hold no peaks. This return is also what lets paintPeaks assume at
    // least one entry.
    if (peaks.empty())
    {
        paintOperationOverlay(g);
        return;
    }

    const auto area = waveformArea();
    if (stretchTimelineVisible)
    {
        paintStretchTimeline(g, area, peaks);
        paintScrollbar(g);
        paintOperationOverlay(g);
        return;
    }

    // Clips to the area for everything that follows, without saving the state.
    paintPeaks(g, area, peaks);

    // Tested ahead of regionEditable, so the chop overlay is drawn even when the region cannot be
    // edited.
    if (chopEditorVisible)
    {
        {
            juce::Graphics::ScopedSaveState keep(g);
            g.reduceClipRegion(area.toNearestInt());
            paintChopActiveSliceOverlay(g, area);
            paintChopMarkers(g, area);
        }
        paintChopLabels(g, area);
    }
    else if (! regionEditable)
    {
        // Without region editing there are no handles or mode overlays to draw, and this path
        // skips the scrollbar too.
        paintOperationOverlay(g);
        return;
    }
    else if (loopEditorVisible)
    {
        {
            juce::Graphics::ScopedSaveState keep(g);
            g.reduceClipRegion(area.toNearestInt());
            paintLoopOverlay(g, area);
            paintLoopCrossfadeLine(g, area);
            paintLoopMarkers(g, area);
        }
        paintLoopLabels(g, area);
        {
            // The button comes after the labels so that it lies on top of any chip it overlaps.
            juce::Graphics::ScopedSaveState keep(g);
            g.reduceClipRegion(area.toNearestInt());
            paintLoopActiveButton(g, area);
        }
    }
    else if (adsrOverlayVisible)
    {
        {
            juce::Graphics::ScopedSaveState keep(g);
            g.reduceClipRegion(area.toNearestInt());
            paintAdsrOverlay(g, area);
        }
        paintAdsrLabels(g, area);
    }
    else
    {
        g.reduceClipRegion(area.toNearestInt());
        paintHandle(g, area, DragHandle::regionStart, normalizedToX(region.startNormalized));
        paintHandle(g, area, DragHandle::regionEnd, normalizedToX(region.endNormalized));
    }

    paintScrollbar(g);
    paintOperationOverlay(g);
}

// Draws one vertical line per peak in view, mapping each peak's middle from sample position to a
// pixel column. Needs a non-empty vector: with n at 0 the clamps to n - 1 would have their limits
// reversed, which std::clamp does not allow. Leaves the clip reduced to the area when it returns.
void WaveformPreviewComponent::paintPeaks(juce::Graphics& g, juce::Rectangle<float> area,
                                          const std::vector<audio::WaveformPeak>& peaks)
{
    // The start is clamped first because it is the lower limit for the end, so the end cannot fall
    // before it. The tiny minimum span keeps the division below from dividing by zero when both
    // meet.
    const auto vs = std::clamp(viewStart, 0.0, 1.0);
    const auto ve = std::clamp(viewEnd, vs, 1.0);
    const auto span = std::max(ve - vs, 0.000001);
    const auto n = static_cast<int>(peaks.size());
    // Rounds outward so that peaks cut by the view's edges are included. With 1000 peaks and a
    // view of 0.25 to 0.5 this gives 250 to 500. The upper clamp is needed because a view end of
    // 1.0 would give index 1000.
    const auto first = std::clamp(static_cast<int>(std::floor(vs * n)), 0, n - 1);
    const auto last = std::clamp(static_cast<int>(std::ceil(ve * n)), 0, n - 1);
    g.reduceClipRegion(area.toNearestInt());
    if (first > last)
        return;

    const auto centre = area.getY() + area.getHeight() * 0.5f;
    // Slightly less than half the height, which leaves a margin at full scale: in an area 100 px
    // high, a peak from -1 to 1 runs from 98 up to 2.
    const auto scale = area.getHeight() * 0.48f;
    const auto inside = theme.colour(Role::accent);
    const auto outside = inside.withMultipliedAlpha(0.34f);
    // Chop mode and a region that cannot be edited show the whole waveform at full strength, so
    // the region does not dim anything there.
    const auto allFull = ! regionEditable || chopEditorVisible;
    // Only the columns the clip lets through are drawn: a playhead strip costs a few lines.
    const auto clip = g.getClipBounds();
    for (int i = first; i <= last; ++i)
    {
        // Uses the middle of the peak's slot, not its left edge. With 1000 peaks, a view of 0.25
        // to 0.5 and an area 800 px wide starting at 0, peak 250 has p = 0.2505 and lands at 1.6,
        // so column 2.
        const auto p = (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        const auto x = juce::roundToInt(static_cast<double>(area.getX())
                                        + static_cast<double>(area.getWidth()) * (p - vs) / span);
        // The right edge is exclusive, as a column x covers the pixels from x to x + 1. When there
        // are more peaks than columns, several share an x and their lines overlap, so together
        // they show the widest range.
        if (x < clip.getX() || x >= clip.getRight())
            continue;
        const auto inRegion = region.startNormalized <= p && p <= region.endNormalized;
        g.setColour(inRegion || allFull ? inside : outside);
        // Screen y grows downwards, so the maximum is subtracted to give the upper end of the line
        // and the minimum the lower end.
        const auto& peak = peaks[static_cast<std::size_t>(i)];
        g.drawVerticalLine(x, centre - peak.max * scale, centre - peak.min * scale);
    }
}

// Shared by the chop and loop markers. Draws a wide background-coloured line first and a thin
// accent line over it, so the marker stands out from the peaks behind it.
void WaveformPreviewComponent::paintLoopGuideLine(juce::Graphics& g, juce::Rectangle<float> area, double position)
{
    // The line begins 24 px below the top of the area and stops 1 px above its bottom. An area 25
    // px high or less leaves no room, and nothing is drawn.
    const auto top = area.getY() + 24.0f;
    const auto bottom = area.getBottom() - 1.0f;
    if (top >= bottom)
        return;
    const auto x = normalizedToX(position);
    // A marker outside the zoomed view is dropped, not clamped, as clamping would pile hidden
    // markers up on the edge at a wrong position.
    if (x < area.getX() || x > area.getRight())
        return;
    g.setColour(theme.colour(Role::timelineBackground).withMultipliedAlpha(0.68f));
    g.drawLine(x, top, x, bottom, 3.0f);
    g.setColour(theme.colour(Role::accent).withMultipliedAlpha(0.94f));
    g.drawLine(x, top, x, bottom, 1.2f);
}

// Common look of the chop, loop and ADSR labels. The fill is nearly opaque so the text stays
// readable over peaks and lines.
void WaveformPreviewComponent::paintChip(juce::Graphics& g, juce::Rectangle<float> chip, const juce::String& text)
{
    const auto accent = theme.colour(Role::accent);
    g.setColour(theme.colour(Role::timelineBackground).withMultipliedAlpha(0.9f));
    g.fillRoundedRectangle(chip, 5.0f);
    g.setColour(accent.withMultipliedAlpha(0.94f));
    g.drawRoundedRectangle(chip, 5.0f, 1.0f);
    g.setColour(accent);
    drawCentredSpacedText(g, text, chipTextRect(chip), boldMono(11.0f), 1.0f);
}

// Tints the active slice and shades the rest of the area. A slice runs from its cue to the next
// one, and the last runs to 1.0. With cues 0, 0.25 and 0.6, index 1 gives 0.25 to 0.6 and index 2
// gives 0.6 to 1.0. Cues are expected in ascending order.
void WaveformPreviewComponent::paintChopActiveSliceOverlay(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (! chopActiveSliceIndex.has_value() || chopCuePoints.empty())
        return;
    const auto count = static_cast<int>(chopCuePoints.size());
    // An index past the cues falls back to the last slice; with three cues, 9 becomes 2. The check
    // for an empty list above must come first, or the upper limit would be -1.
    const auto k = std::clamp(*chopActiveSliceIndex, 0, count - 1);
    const auto s = chopCuePoints[static_cast<std::size_t>(k)];
    const auto e = k + 1 < count ? chopCuePoints[static_cast<std::size_t>(k + 1)] : 1.0;
    const auto left = std::clamp(normalizedToX(s), area.getX(), area.getRight());
    // Using left as the lower limit keeps the width from going negative. A slice wholly outside
    // the view collapses to zero width at one edge, so the shading covers the whole area and the
    // tint is skipped.
    const auto right = std::clamp(normalizedToX(e), left, area.getRight());
    const auto shade = theme.colour(Role::timelineBackground)
                           .interpolatedWith(theme.colour(Role::primaryText), 0.08f)
                           .withMultipliedAlpha(0.36f);
    g.setColour(shade);
    if (area.getX() < left)
        g.fillRect(juce::Rectangle<float>(area.getX(), area.getY(), left - area.getX(), area.getHeight()));
    if (right < area.getRight())
        g.fillRect(juce::Rectangle<float>(right, area.getY(), area.getRight() - right, area.getHeight()));
    if (left < right)
    {
        const auto accent = theme.colour(Role::accent);
        g.setColour(accent.withMultipliedAlpha(0.19f));
        g.fillRect(juce::Rectangle<float>(left, area.getY(), right - left, area.getHeight()));
        g.setColour(accent.withMultipliedAlpha(0.34f));
        g.drawRoundedRectangle({ left, area.getY() + 1.0f, right - left, area.getHeight() - 2.0f }, 3.0f, 1.2f);
    }
}

void WaveformPreviewComponent::paintChopMarkers(juce::Graphics& g, juce::Rectangle<float> area)
{
    for (const auto cue : chopCuePoints)
        paintLoopGuideLine(g, area, cue);
}

void WaveformPreviewComponent::paintChopLabels(juce::Graphics& g, juce::Rectangle<float> area)
{
    for (std::size_t i = 0; i < chopCuePoints.size(); ++i)
    {
        const auto x = normalizedToX(chopCuePoints[i]);
        if (x < area.getX() || x > area.getRight())
            continue;
        // The number comes from the position in the full list, starting at 1, so cues keep their
        // numbers when earlier ones are scrolled out of view.
        paintChip(g, chopCueChipBounds(area, x), juce::String(static_cast<int>(i) + 1));
    }
}

// Shades what lies outside the loop and its release, then tints the loop body and the release tail
// with different strengths. If start, end and release fall at x 200, 400 and 600 in an area from 0
// to 800, the shade covers 0 to 200 and 600 to 800, the body 200 to 400 and the tail 400 to 600.
void WaveformPreviewComponent::paintLoopOverlay(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Accepts its two ends in either order and limits them to the area, so the result has left <=
    // right and may be empty. The width tests below depend on this.
    const auto span = [&area](float a, float b) {
        const auto left = std::clamp(std::min(a, b), area.getX(), area.getRight());
        const auto right = std::clamp(std::max(a, b), left, area.getRight());
        return std::pair { left, right };
    };
    const auto xS = normalizedToX(loopStart);
    const auto xE = normalizedToX(loopEnd);
    const auto xR = normalizedToX(loopRelease);
    const auto [l1, r1] = span(xS, xR);
    const auto [l0, r0] = span(xS, xE);
    const auto [l2, r2] = span(xE, xR);
    const auto accent = theme.colour(Role::accent);
    const auto background = theme.colour(Role::timelineBackground);

    g.setColour(background.interpolatedWith(theme.colour(Role::primaryText), 0.08f).withMultipliedAlpha(0.36f));
    if (area.getX() < l1)
        g.fillRect(juce::Rectangle<float>(area.getX(), area.getY(), l1 - area.getX(), area.getHeight()));
    if (r1 < area.getRight())
        g.fillRect(juce::Rectangle<float>(r1, area.getY(), area.getRight() - r1, area.getHeight()));
    if (l0 < r0)
    {
        g.setColour(accent.withMultipliedAlpha(loopActive ? 0.19f : 0.13f));
        g.fillRect(juce::Rectangle<float>(l0, area.getY(), r0 - l0, area.getHeight()));
    }
    // When release and end coincide the tail is empty and this tint is left out.
    if (l2 < r2)
    {
        g.setColour(accent.interpolatedWith(background, 0.36f).withMultipliedAlpha(loopActive ? 0.13f : 0.09f));
        g.fillRect(juce::Rectangle<float>(l2, area.getY(), r2 - l2, area.getHeight()));
    }
    if (r1 > l1)
    {
        g.setColour(accent.withMultipliedAlpha(0.28f));
        g.drawRoundedRectangle({ l1, area.getY() + 1.0f, r1 - l1, area.getHeight() - 2.0f }, 4.0f, 1.0f);
    }
    // Drawn after the outline of the full range and inset 1 px more at top and bottom, so the two
    // borders stay apart where they share an edge.
    if (r0 > l0)
    {
        g.setColour(accent.withMultipliedAlpha(loopActive ? 0.34f : 0.24f));
        g.drawRoundedRectangle({ l0, area.getY() + 2.0f, r0 - l0, area.getHeight() - 4.0f }, 3.0f, 1.2f);
    }
}

// Draws the crossfade as a horizontal line with a 6 px dot centred on each end. Takes the left,
// top and width of loopCrossfadeLineBounds and ignores its height. While the handle is dragged,
// the line turns fully opaque and a chip shows the length in milliseconds.
void WaveformPreviewComponent::paintLoopCrossfadeLine(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto line = loopCrossfadeLineBounds();
    const auto lx = line.getX();
    const auto ly = line.getY();
    const auto lw = line.getWidth();
    const auto dragging = activeHandle == DragHandle::loopCrossfade;
    const auto accent = theme.colour(Role::accent);
    const auto background = theme.colour(Role::timelineBackground);

    g.setColour(background.withMultipliedAlpha(0.85f));
    g.drawLine(lx, ly, lx + lw, ly, 3.6f);
    const auto lineColour = accent.withMultipliedAlpha(dragging ? 1.0f : 0.8f);
    g.setColour(lineColour);
    g.drawLine(lx, ly, lx + lw, ly, 2.0f);
    g.fillEllipse(lx - 3.0f, ly - 3.0f, 6.0f, 6.0f);
    g.fillEllipse(lx + lw - 3.0f, ly - 3.0f, 6.0f, 6.0f);
    if (! dragging)
        return;

    // The lower limit wins when the area is narrower than the chip.
    const auto chipX = std::max(area.getX(), std::min(lx + lw / 2.0f - 34.0f, area.getRight() - 68.0f));
    const juce::Rectangle<float> chip(chipX, ly - 20.0f, 68.0f, 16.0f);
    g.setColour(background.withMultipliedAlpha(0.85f).withMultipliedAlpha(0.94f));
    g.fillRoundedRectangle(chip, 4.0f);
    g.setColour(accent);
    g.drawRoundedRectangle(chip, 4.0f, 1.0f);
    // Converts seconds to whole milliseconds, so 0.025 reads "XF 25 ms".
    const auto text = "XF " + juce::String(juce::roundToInt(loopCrossfadeSeconds * 1000.0)) + " ms";
    drawCentredSpacedText(g, text, roundedRect(chip), boldMono(10.0f), 1.0f);
}

// The release line uses the same visibility test as its label in paintLoopLabels. Keep the two in
// step, or a chip could appear without its line.
void WaveformPreviewComponent::paintLoopMarkers(juce::Graphics& g, juce::Rectangle<float> area)
{
    paintLoopGuideLine(g, area, loopStart);
    paintLoopGuideLine(g, area, loopEnd);
    if (isLoopReleaseMarkerVisible())
        paintLoopGuideLine(g, area, loopRelease);
}

void WaveformPreviewComponent::paintLoopLabels(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto label = [&](double position, const char* text) {
        const auto x = normalizedToX(position);
        // Same limits as in paintLoopGuideLine, so a label disappears together with its marker
        // when scrolled out of view.
        if (x < area.getX() || x > area.getRight())
            return;
        paintChip(g, loopLabelChipBounds(area, x), text);
    };
    label(loopStart, "LS");
    label(loopEnd, "LE");
    if (isLoopReleaseMarkerVisible())
        label(loopRelease, "LR");
}

// Takes its place from loopActiveButtonBounds, so the area argument is left unnamed. The text
// colour is chosen in the branches but set after them, because the fill and border change the
// current colour.
void WaveformPreviewComponent::paintLoopActiveButton(juce::Graphics& g, juce::Rectangle<float>)
{
    const auto button = loopActiveButtonBounds();
    const auto accent = theme.colour(Role::accent);
    juce::Colour text;
    if (loopActive)
    {
        g.setColour(accent.withMultipliedAlpha(0.85f));
        g.fillRoundedRectangle(button, 4.0f);
        g.setColour(accent);
        g.drawRoundedRectangle(button, 4.0f, 1.2f);
        text = theme.colour(Role::primaryText);
    }
    else
    {
        g.setColour(theme.colour(Role::timelineBackground).withMultipliedAlpha(0.92f));
        g.fillRoundedRectangle(button, 4.0f);
        g.setColour(accent.withMultipliedAlpha(0.5f));
        g.drawRoundedRectangle(button, 4.0f, 1.0f);
        text = accent.withMultipliedAlpha(0.75f);
    }
    g.setColour(text);
    drawCentredSpacedText(g, "ACTIVE", roundedRect(button), boldMono(8.5f), 1.0f);
}

// Draws the envelope from region start to region end through the points that adsrPoint gives for
// attack, decay/sustain and release. The path keeps its true coordinates even beyond the view, so
// that slopes stay correct when zoomed; the caller's clip cuts off the excess.
void WaveformPreviewComponent::paintAdsrOverlay(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto accent = theme.colour(Role::accent);
    const auto xS = normalizedToX(region.startNormalized);
    const auto xE = normalizedToX(region.endNormalized);
    const auto attack = adsrPoint(DragHandle::attack);
    const auto decay = adsrPoint(DragHandle::decaySustain);
    const auto release = adsrPoint(DragHandle::release);
    // The curve starts and ends 12 % of the height above the bottom, at y 88 in an area from 0 to
    // 100.
    const auto yB = area.getBottom() - 0.12f * area.getHeight();

    // Unlike the path, the region tint is limited to the area, and right cannot fall before left,
    // so its width is zero or more.
    const auto left = std::clamp(xS, area.getX(), area.getRight());
    const auto right = std::clamp(xE, left, area.getRight());
    g.setColour(accent.withMultipliedAlpha(0.12f));
    g.fillRect(juce::Rectangle<float>(left, area.getY(), right - left, area.getHeight()));

    g.setColour(accent.withMultipliedAlpha(0.92f));
    for (const auto x : { attack.x, decay.x, release.x })
        g.drawLine(x, area.getY() + 1.0f, x, area.getBottom() - 1.0f, 1.2f);

    juce::Path envelope;
    envelope.startNewSubPath(xS, yB);
    envelope.lineTo(attack);
    envelope.lineTo(decay);
    envelope.lineTo(release);
    envelope.lineTo(xE, yB);
    // The fill works on a copy that is closed along the bottom of the area. The original stays
    // open, so stroking it draws no line along the bottom or down the sides.
    auto under = envelope;
    under.lineTo(xE, area.getBottom());
    under.lineTo(xS, area.getBottom());
    under.closeSubPath();
    g.setColour(accent.withMultipliedAlpha(0.13f));
    g.fillPath(under);
    // The wider background stroke must come before the accent one, as it forms a dark edge on both
    // sides of the curve.
    g.setColour(theme.colour(Role::timelineBackground).withMultipliedAlpha(0.78f));
    g.strokePath(envelope, juce::PathStrokeType(4.6f));
    g.setColour(accent.withMultipliedAlpha(0.96f));
    g.strokePath(envelope, juce::PathStrokeType(1.9f));
}

void WaveformPreviewComponent::paintAdsrLabels(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto width = static_cast<float>(getWidth());
    // Centres an 18 px high chip on the point, then limits it. In a component 400 px wide, a 36 px
    // chip for a point at x 395 would start at 377 and is moved to 363, which leaves 1 px free on
    // the right.
    const auto chipAt = [&](juce::Point<float> p, float w, const char* text) {
        // The lower limits win when the room is too small.
        const auto x = std::max(1.0f, std::min(p.x - w / 2.0f, width - w - 1.0f));
        const auto y = std::max(area.getY() - 10.0f, std::min(p.y - 9.0f, area.getBottom() - 8.0f));
        paintChip(g, { x, y, w, 18.0f }, text);
    };
    chipAt(adsrPoint(DragHandle::attack), 28.0f, "A");
    chipAt(adsrPoint(DragHandle::decaySustain), 36.0f, "D/S");
    // The release label takes x from its point but sits at mid-height, whatever the point's own y
    // is.
    chipAt({ adsrPoint(DragHandle::release).x, area.getY() + area.getHeight() * 0.5f }, 28.0f, "R");
}

// Draws a region edge as a vertical line with a triangular flag at its top. The outline of both
// parts is drawn before their fill, otherwise it would cover them.
void WaveformPreviewComponent::paintHandle(juce::Graphics& g, juce::Rectangle<float> area, DragHandle handle, float x)
{
    const auto line = theme.colour(Role::primaryText);
    const auto outline = theme.colour(Role::timelineBackground).withMultipliedAlpha(0.86f);
    // Flags point into the region: the start flag to the right, and any other handle's to the
    // left.
    const auto tipX = handle == DragHandle::regionStart ? x + 13.0f : x - 13.0f;
    juce::Path flag;
    flag.addTriangle(x, area.getY() + 7.0f, x, area.getY() + 21.0f, tipX, area.getY() + 14.0f);

    g.setColour(outline);
    g.drawLine(x, area.getY() + 21.0f, x, area.getBottom(), 3.6f);
    g.strokePath(flag, juce::PathStrokeType(3.4f));
    g.setColour(line);
    g.drawLine(x, area.getY() + 21.0f, x, area.getBottom(), 1.6f);
    g.fillPath(flag);
}

// Nothing is drawn unless the view is zoomed. The corner radius of half the height gives track and
// thumb round ends, and the thumb is more opaque while dragged.
void WaveformPreviewComponent::paintScrollbar(juce::Graphics& g)
{
    if (! isZoomed())
        return;
    const auto track = scrollbarTrackBounds();
    g.setColour(theme.colour(Role::timelineBorder).withMultipliedAlpha(0.7f));
    g.fillRoundedRectangle(track, track.getHeight() * 0.5f);
    const auto thumb = scrollbarThumbBounds();
    g.setColour(theme.colour(Role::primaryText).withMultipliedAlpha(scrollbarDragging ? 0.95f : 0.78f));
    g.fillRoundedRectangle(thumb, thumb.getHeight() * 0.5f);
}

// Covers the whole frame with a nearly opaque background, so it has to be painted last. The frame
// matches the one in paint, which keeps the rounded corners aligned. A failed operation uses the
// same layout with a weaker border and accent-coloured text.
void WaveformPreviewComponent::paintOperationOverlay(juce::Graphics& g)
{
    if (operationState == OperationState::none)
        return;
    const auto bounds = getLocalBounds();
    const juce::Rectangle<float> frame(static_cast<float>(bounds.getX()) + 0.5f,
                                       static_cast<float>(bounds.getY()) + 0.5f,
                                       static_cast<float>(std::max(bounds.getWidth() - 1, 0)),
                                       static_cast<float>(std::max(bounds.getHeight() - 1, 0)));
    const auto accent = theme.colour(Role::accent);
    const auto background = theme.colour(Role::timelineBackground);
    const auto failed = operationState == OperationState::failed;

    g.setColour(background.withMultipliedAlpha(0.88f));
    g.fillRoundedRectangle(frame, 5.0f);
    g.setColour(accent.withMultipliedAlpha(failed ? 0.58f : 0.78f));
    g.drawRoundedRectangle({ frame.getX() + 1.0f, frame.getY() + 1.0f, std::max(frame.getWidth() - 2.0f, 0.0f),
                             std::max(frame.getHeight() - 2.0f, 0.0f) },
                           4.0f, 1.2f);

    const auto label = operationOverlayLabel();
    // With no label the dimmed frame and border still show, but no chip is drawn.
    if (label.isEmpty())
        return;
    const auto chip = operationOverlayChipBounds();
    g.setColour(background.interpolatedWith(theme.colour(Role::primaryText), 0.08f).withMultipliedAlpha(0.92f));
    g.fillRoundedRectangle(chip, 5.0f);
    g.setColour(accent.withMultipliedAlpha(0.9f));
    g.drawRoundedRectangle(chip, 5.0f, 1.0f);
    g.setColour(failed ? accent.withMultipliedAlpha(0.86f) : theme.colour(Role::primaryText));
    drawCentredSpacedText(g, label,
                          { juce::roundToInt(chip.getX()), juce::roundToInt(chip.getY()),
                            juce::roundToInt(chip.getWidth()), 22 },
                          boldMono(11.0f), 1.0f);
}

// Centres the chip in the frame, with a width that follows the frame between 64 and 136 px. A
// component 200 px wide has a frame of 199 px, so the width is 136 and x is 32.
juce::Rectangle<float> WaveformPreviewComponent::operationOverlayChipBounds() const
{
    const auto bounds = getLocalBounds();
    const juce::Rectangle<float> frame(static_cast<float>(bounds.getX()) + 0.5f,
                                       static_cast<float>(bounds.getY()) + 0.5f,
                                       static_cast<float>(std::max(bounds.getWidth() - 1, 0)),
                                       static_cast<float>(std::max(bounds.getHeight() - 1, 0)));
    const auto w = std::clamp(frame.getWidth() - 16.0f, 64.0f, 136.0f);
    auto x = frame.getX() + frame.getWidth() / 2.0f - w / 2.0f;
    // Keeps 8 px free on the left, which takes priority in a narrow component. At a width of 50
    // the chip keeps its minimum of 64 px, the centred x of -7 becomes 8.5, and the chip runs past
    // the right edge.
    if (x < frame.getX() + 8.0f)
        x = frame.getX() + 8.0f;
    else
        x = std::min(x, frame.getX() + frame.getWidth() - w - 8.0f);
    return { x, frame.getY() + frame.getHeight() / 2.0f - 11.0f, w, 22.0f };
}

} // namespace nolk::ui
