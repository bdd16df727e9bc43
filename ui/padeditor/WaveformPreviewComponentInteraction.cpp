// Geometry, hit testing, dragging and publishing of the waveform editor's handles.
#include "ui/padeditor/WaveformPreviewComponent.h"

#include "ui/padeditor/WaveformPreviewHandleKinds.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using Handle = WaveformPreviewComponent::DragHandle;

bool isAdsrHandle(Handle h)
{
    return h == Handle::attack || h == Handle::decaySustain || h == Handle::release;
}

bool isRegionHandle(Handle h)
{
    return h == Handle::regionStart || h == Handle::regionEnd;
}

bool isInside(juce::Rectangle<float> area, juce::Point<float> p)
{
    // Left and top edges count as inside, right and bottom edges do not, so an empty area contains
    // no point.
    return p.x >= area.getX() && p.x < area.getRight() && p.y >= area.getY() && p.y < area.getBottom();
}
} // namespace

// --- Geometry --------------------------------------------------------------------------------------------

juce::Rectangle<float> WaveformPreviewComponent::waveformArea() const
{
    const auto b = getLocalBounds().toFloat();
    // Leaves an 8 px margin on each side. A component 10 px wide gets a width of 0 instead of -6.
    return { b.getX() + 8.0f, b.getY() + 8.0f, std::max(b.getWidth() - 16.0f, 0.0f),
             std::max(b.getHeight() - 16.0f, 0.0f) };
}

float WaveformPreviewComponent::normalizedToX(double normalized) const
{
    const auto area = waveformArea();
    // With the view at 0.25..0.75 and an area 400 px wide starting at x 8, the value 0.5 lands at
    // 8 + 400 * 0.25 / 0.5 = 208. Only the value is clamped, not the result: 0.0 gives -192, left
    // of the area, so callers must expect positions outside it.
    return area.getX()
           + static_cast<float>(static_cast<double>(area.getWidth()) * (std::clamp(normalized, 0.0, 1.0) - viewStart)
                                / visibleLength());
}

double WaveformPreviewComponent::xToNormalized(float x) const
{
    const auto area = waveformArea();
    if (area.getWidth() <= 0.0f)
        return viewStart;
    // Unlike normalizedToX(), this limits x to the area, so a pointer beyond the edge yields the
    // edge of the view. A drag gets past that edge only when the view itself pans.
    const auto clampedX = std::clamp(x, area.getX(), area.getRight());
    return std::clamp(viewStart + visibleLength() * static_cast<double>(clampedX - area.getX()) / area.getWidth(),
                      0.0, 1.0);
}

juce::Point<float> WaveformPreviewComponent::loopHandlePoint(double value) const
{
    return { normalizedToX(value), waveformArea().getY() + 13.0f };
}

double WaveformPreviewComponent::regionLength() const
{
    // The floor keeps the division by this length in applyHandleDrag() away from zero.
    return std::max(region.endNormalized - region.startNormalized, 0.000001);
}

float WaveformPreviewComponent::adsrLevelToY(double level) const
{
    const auto area = waveformArea();
    // Level 0 sits 12 % of the height above the bottom and level 1 sits 16 % below the top. For an
    // area from y 8 to 108 that is 96 and 24, so level 0.5 is at 60. applyHandleDrag() inverts
    // this with the same factors, so change both together.
    const auto yBottom = area.getBottom() - 0.12f * area.getHeight();
    const auto yTop = area.getY() + 0.16f * area.getHeight();
    return yBottom - static_cast<float>(level) * (yBottom - yTop);
}

double WaveformPreviewComponent::displayedAdsrDecaySustainFraction() const
{
    // With no decay the handle would lie exactly on the attack handle, so it is shown a tenth of
    // the region later. Attack 0.2 and release 0.3 put it at 0.3; attack 0.65 limits it to 0.7,
    // where the release begins.
    if (adsr.decayFraction > 0.000001)
        return adsr.attackFraction + adsr.decayFraction;
    // Taking at least the attack fraction keeps the clamp limits in order when attack and release
    // together fill the region.
    const auto upper = std::max(1.0 - adsr.releaseFraction, adsr.attackFraction);
    return std::clamp(adsr.attackFraction + 0.1, adsr.attackFraction, upper);
}

juce::Point<float> WaveformPreviewComponent::adsrPoint(DragHandle handle) const
{
    const auto start = region.startNormalized;
    switch (handle)
    {
        case Handle::attack:
            return { normalizedToX(start + regionLength() * adsr.attackFraction), adsrLevelToY(adsr.attackLevel) };
        case Handle::decaySustain:
            return { normalizedToX(start + regionLength() * displayedAdsrDecaySustainFraction()),
                     adsrLevelToY(adsr.sustainLevel) };
        case Handle::release:
            return { normalizedToX(region.endNormalized - regionLength() * adsr.releaseFraction),
                     adsrLevelToY(adsr.sustainLevel) };
        default: return {};
    }
}

bool WaveformPreviewComponent::isLoopReleaseMarkerVisible() const
{
    // The marker stays visible while dragged, even when it comes close to the loop end and would
    // otherwise vanish under the pointer.
    if (activeHandle == Handle::loopRelease)
        return true;
    // The distance is in pixels, so zooming in can reveal the marker. At 400 px unzoomed, a gap of
    // 0.05 is 20 px and hidden; at four times zoom it is 80 px and shown.
    return std::abs(normalizedToX(loopRelease) - normalizedToX(loopEnd)) >= 40.0f;
}

juce::Rectangle<float> WaveformPreviewComponent::loopCrossfadeLineBounds() const
{
    const auto area = waveformArea();
    const auto xS = normalizedToX(loopStart);
    const auto xE = normalizedToX(loopEnd);
    const auto f = loopCrossfadeMaximumSeconds > 0.0
                       ? std::clamp(loopCrossfadeSeconds / loopCrossfadeMaximumSeconds, 0.0, 1.0)
                       : 0.0;
    // The line rises from 36 px above the bottom at no crossfade to 60 px at the maximum. Its
    // height is 0, so hit testing has to add its own band around it. The min and abs cope with a
    // loop start beyond the loop end.
    return { std::min(xS, xE), area.getBottom() - 36.0f - 24.0f * static_cast<float>(f), std::abs(xS - xE), 0.0f };
}

juce::Rectangle<float> WaveformPreviewComponent::loopActiveButtonBounds() const
{
    const auto area = waveformArea();
    return { area.getCentreX() - 28.0f, area.getBottom() - 31.0f, 56.0f, 15.0f };
}

juce::Rectangle<float> WaveformPreviewComponent::loopLabelChipBounds(juce::Rectangle<float> area, float x) const
{
    // The lower limit wins on a component narrower than a chip.
    const auto left = std::max(1.0f, std::min(x - 12.0f, static_cast<float>(getWidth()) - 25.0f));
    return { left, area.getY() + 4.0f, 24.0f, 18.0f };
}

juce::Rectangle<float> WaveformPreviewComponent::chopCueChipBounds(juce::Rectangle<float> area, float x) const
{
    return { x - 12.0f, area.getY() + 4.0f, 24.0f, 18.0f };
}

// --- Hit testing -----------------------------------------------------------------------------------------

WaveformPreviewComponent::DragHandle WaveformPreviewComponent::handleAt(juce::Point<float> point) const
{
    const auto area = waveformArea();
    const auto radius = static_cast<float>(grabRadius);

    // The chop editor is asked first, then the loop editor, then the envelope or region. The first
    // visible one decides alone, so a miss there does not fall through to a handle of another
    // editor.
    if (chopEditorVisible)
    {
        const auto count = static_cast<int>(chopCuePoints.size());
        // Cue 0 has no handle, and an index left over from a longer cue list is rejected before it
        // is used.
        if (! chopActiveSliceIndex.has_value() || *chopActiveSliceIndex < 1 || *chopActiveSliceIndex >= count)
            return Handle::none;
        if (! isInside(area.expanded(radius, 6.0f), point))
            return Handle::none;
        const auto cueX = normalizedToX(chopCuePoints[static_cast<std::size_t>(*chopActiveSliceIndex)]);
        return std::abs(point.x - cueX) <= radius ? Handle::chopCue : Handle::none;
    }

    if (loopEditorVisible)
    {
        if (! isInside(area.expanded(radius, 46.0f), point))
            return Handle::none;
        const auto dS = point.getDistanceFrom(loopHandlePoint(loopStart));
        const auto dE = point.getDistanceFrom(loopHandlePoint(loopEnd));
        // Starts at no more than the grab radius, so a handle farther away cannot win. The end is
        // compared with <=, so when both loop handles lie on the same spot the end is taken.
        auto best = std::min(dS, radius);
        auto result = Handle::none;
        if (dE <= best)
            result = Handle::loopEnd;
        else if (dS <= radius)
            result = Handle::loopStart;
        if (result == Handle::loopEnd)
            best = dE;
        if (isLoopReleaseMarkerVisible())
        {
            const auto dR = point.getDistanceFrom(loopHandlePoint(loopRelease));
            // The release marker wins ties against both loop handles. Since best never exceeds the
            // radius, this also checks the marker's own reach.
            if (dR <= std::min(dE, best))
                return Handle::loopRelease;
        }
        if (result != Handle::none)
            return result;
        // Tested last, so the handles win where their reach overlaps the line. The 10 px above and
        // below make up for its zero height.
        const auto line = loopCrossfadeLineBounds();
        if (point.x >= line.getX() && point.x < line.getRight() && point.y >= line.getY() - 10.0f
            && point.y < line.getY() + 10.0f)
            return Handle::loopCrossfade;
        return Handle::none;
    }

    const auto r = adsrOverlayVisible ? radius : 6.0f;
    if (! isInside(area.expanded(radius, r), point))
        return Handle::none;

    if (! adsrOverlayVisible)
    {
        const auto xS = normalizedToX(region.startNormalized);
        const auto xE = normalizedToX(region.endNormalized);
        // Only the horizontal distance counts, so a region handle can be grabbed at any height of
        // the area.
        const auto dS = std::abs(point.x - xS);
        const auto dE = std::abs(point.x - xE);
        if (dS > radius && dE > radius)
            return Handle::none;
        if (dS < dE)
            return Handle::regionStart;
        if (dE < dS)
            return Handle::regionEnd;
        // Equal distances matter most when both handles share one x. With both at 100, a press at
        // 90 takes the start and one at 110 takes the end, so a collapsed region can be pulled
        // open in either direction.
        return point.x <= (xS + xE) * 0.5f ? Handle::regionStart : Handle::regionEnd;
    }

    const auto a = point.getDistanceFrom(adsrPoint(Handle::attack));
    const auto ds = point.getDistanceFrom(adsrPoint(Handle::decaySustain));
    // The release handle is grabbed at half the area's height, not at the sustain level where
    // adsrPoint() puts it. Only its x is taken from there.
    const juce::Point<float> releaseGrab { adsrPoint(Handle::release).x, area.getY() + area.getHeight() * 0.5f };
    const auto rl = point.getDistanceFrom(releaseGrab);
    auto best = std::min(a, radius);
    auto result = a <= radius ? Handle::attack : Handle::none;
    // Using <= here and for the release lets the later handle win a tie: release over decay, decay
    // over attack.
    if (ds <= best)
    {
        result = Handle::decaySustain;
        best = ds;
    }
    if (rl <= best)
        result = Handle::release;
    return result;
}

std::optional<int> WaveformPreviewComponent::chopCueIndexAt(juce::Point<float> point) const
{
    if (! chopEditorVisible || chopCuePoints.empty())
        return std::nullopt;
    const auto radius = static_cast<float>(grabRadius);
    if (! isInside(waveformArea().expanded(radius, 6.0f), point))
        return std::nullopt;
    std::optional<int> best;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < chopCuePoints.size(); ++i)
    {
        const auto d = std::abs(point.x - normalizedToX(chopCuePoints[i]));
        // The strict comparison keeps the lower index when two cues are equally near. Cue 0 can be
        // found here although handleAt() never offers it, because it can still be selected.
        if (d <= radius && (! best.has_value() || d < bestDistance))
        {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// --- Mouse -------------------------------------------------------------------------------------------------

void WaveformPreviewComponent::grab(DragHandle handle)
{
    activeHandle = handle;
    // Zero lets the first live edit of this drag go out at once, without waiting for the publish
    // interval.
    lastPublishTime = 0.0;
    // Set before the callback, so if the owner reacts with a setter that drops the handle, the
    // gesture is still ended.
    dragGestureOpen = true;
    if (onDragGestureBegin)
        onDragGestureBegin();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void WaveformPreviewComponent::dropActiveHandle()
{
    activeHandle = Handle::none;
    if (! dragGestureOpen)
        return;
    // Cleared before the callback, so a nested drop caused by the owner cannot end the same
    // gesture twice.
    dragGestureOpen = false;
    if (onDragGestureEnd)
        onDragGestureEnd();
}

void WaveformPreviewComponent::mouseDown(const juce::MouseEvent& event)
{
    if (isOperationOverlayVisible() || updatePinchGesture())
        return;
    const auto point = event.position;
    // Comes before the check for an editable region, so the menu is also asked for when the
    // handles are locked.
    if (event.mods.isPopupMenu())
    {
        showAutomationMenuForPosition(point);
        return;
    }
    // Shift arms a drag of the pad itself. It needs a loaded waveform but not an editable region,
    // and it starts only once the pointer has moved far enough in mouseDrag().
    if (event.mods.isShiftDown() && isModelReady() && isInside(waveformArea(), point))
    {
        padDragPending = true;
        return;
    }
    padDragPending = false;
    if (! regionEditable || ! isModelReady())
        return;

    // Tested before the handles, so a press within 7 px above or below the track scrolls instead
    // of grabbing one.
    if (isZoomed() && scrollbarTrackBounds().expanded(0.0f, 7.0f).contains(point))
    {
        beginScrollbarDrag(point.x);
        return;
    }

    // The stretch timeline takes the press even when it hits no handle, so nothing below can react
    // to it.
    if (stretchTimelineVisible)
    {
        const auto handle = stretchHandleAt(point);
        if (handle != Handle::none)
            grab(handle);
        return;
    }

    if (loopEditorVisible)
    {
        const auto button = loopActiveButtonBounds();
        // The button reaches 6 px further to the left, right and top, but not downwards. The
        // toggle is stored and reported at once and opens no drag gesture.
        if (point.x >= button.getX() - 6.0f && point.x < button.getRight() + 6.0f && point.y >= button.getY() - 6.0f
            && point.y < button.getBottom())
        {
            loopActive = ! loopActive;
            repaint();
            if (onLoopActiveChanged)
                onLoopActiveChanged(loopActive);
            return;
        }
    }

    // The press selects the slice before any drag starts. The callback counts slices from 1, so
    // cue 2 is reported as slice 3. It runs before grab(), because a setChopActiveSliceIndex()
    // call with a different index during a cue drag would drop the handle.
    if (const auto cue = chopCueIndexAt(point))
    {
        chopActiveSliceIndex = *cue;
        repaint();
        if (onChopSliceSelected)
            onChopSliceSelected(*cue + 1);
        // The first cue can be selected but not moved.
        if (*cue == 0)
        {
            activeHandle = Handle::none;
            return;
        }
        grab(Handle::chopCue);
        return;
    }

    const auto handle = handleAt(point);
    if (handle != Handle::none)
        grab(handle);
}

void WaveformPreviewComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (isOperationOverlayVisible() || updatePinchGesture())
        return;
    if (padDragPending)
    {
        if (event.getDistanceFromDragStart() >= padDragDistance && onPadDragStart)
        {
            // Cleared before the callback, so one press starts at most one pad drag.
            padDragPending = false;
            onPadDragStart(event);
        }
        return;
    }
    if (scrollbarDragging)
    {
        applyScrollbarDrag(event.position.x);
        return;
    }
    if (activeHandle == Handle::none)
        return;
    if (isStretchTimelineHandle(activeHandle))
    {
        // Showing the envelope, loop or chop editor hides the timeline without dropping a grabbed
        // stretch handle, so visibility is checked again here.
        if (stretchTimelineVisible)
            applyStretchTimelineDrag(event.position.x);
        return;
    }
    applyHandleDrag(event.position.x, event.position.y);
}

void WaveformPreviewComponent::mouseUp(const juce::MouseEvent&)
{
    // Nothing is left open by returning here, as beginning or finishing an overlay already dropped
    // the interaction.
    if (isOperationOverlayVisible())
        return;
    // Copied because a callback during publishing may drop the active handle. In that case the
    // gesture is already closed and the check below does not end it a second time.
    const auto released = activeHandle;
    // The final value goes out before the gesture ends, so the owner receives it inside the
    // gesture. A click that moves nothing publishes the current value as well.
    publishHandleChange(released, true);
    activeHandle = Handle::none;
    if (released != Handle::none && dragGestureOpen)
    {
        dragGestureOpen = false;
        if (onDragGestureEnd)
            onDragGestureEnd();
    }
    resetPinchGesture();
    scrollbarDragging = false;
    padDragPending = false;
    scrollbarGrabOffset = 0.0f;
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

// --- Dragging ------------------------------------------------------------------------------------------------

void WaveformPreviewComponent::applyHandleDrag(float x, float y)
{
    // Must come first, because panning changes the view that xToNormalized() reads.
    autoPanForHandle(x);
    const auto n = xToNormalized(x);
    const auto area = waveformArea();

    switch (activeHandle)
    {
        case Handle::regionStart:
        case Handle::regionEnd:
        {
            // Each edge stops at the minimum length from the other: with the end at 0.5 and a
            // minimum of 0.1, the start goes no further than 0.4. An invalid or unchanged region
            // is neither drawn nor published.
            auto candidate = region;
            if (activeHandle == Handle::regionStart)
                candidate.startNormalized = n < 0.0 ? 0.0
                                                    : std::min(n, std::max(region.endNormalized - minimumRegionLength,
                                                                           0.0));
            else
                candidate.endNormalized = std::max(std::min(n, 1.0),
                                                   std::min(region.startNormalized + minimumRegionLength, 1.0));
            if (! candidate.isValid() || candidate == region)
                return;
            region = candidate;
            break;
        }
        case Handle::loopStart:
        case Handle::loopEnd:
        {
            auto start = loopStart;
            auto end = loopEnd;
            // The loop stays inside the region and keeps the minimum length. The inner max and min
            // keep the clamp limits in order when there is no room: with region start and loop end
            // both at 0.2, the start simply stays at 0.2.
            if (activeHandle == Handle::loopStart)
                start = std::clamp(n, region.startNormalized,
                                   std::max(loopEnd - minimumRegionLength, region.startNormalized));
            else
            {
                const auto lower = std::min(loopStart + minimumRegionLength, region.endNormalized);
                end = std::clamp(n, lower, std::max(lower, region.endNormalized));
            }
            if (start == loopStart && end == loopEnd)
                return;
            loopStart = start;
            loopEnd = end;
            break;
        }
        case Handle::loopRelease:
        {
            // The release point lies between the loop end and the region end; a loop end beyond
            // the region pins it to the loop end.
            const auto value = std::clamp(n, loopEnd, std::max(region.endNormalized, loopEnd));
            if (value == loopRelease)
                return;
            loopRelease = value;
            break;
        }
        case Handle::loopCrossfade:
        {
            // Only the height counts. With the bottom at 292 and the pointer at 244, the result is
            // 12 / 24 = 0.5, so a maximum of 0.2 s gives 0.1 s. The 36 and 24 px must match
            // loopCrossfadeLineBounds().
            const auto f = std::clamp(static_cast<double>(area.getBottom() - 36.0f - y) / 24.0, 0.0, 1.0);
            const auto value = loopCrossfadeMaximumSeconds > 0.0 ? f * loopCrossfadeMaximumSeconds : 0.0;
            if (value == loopCrossfadeSeconds)
                return;
            loopCrossfadeSeconds = value;
            break;
        }
        case Handle::chopCue:
        {
            const auto count = static_cast<int>(chopCuePoints.size());
            // Checked on each move, because setChopCuePoints() can replace the list during a drag
            // without dropping the handle.
            if (! chopActiveSliceIndex.has_value() || *chopActiveSliceIndex < 1 || *chopActiveSliceIndex >= count)
                return;
            const auto i = static_cast<std::size_t>(*chopActiveSliceIndex);
            // A cue stays the minimum spacing away from its neighbours, or from 1.0 if it is the
            // last. Between cues at 0 and 0.6 with spacing 0.01 it moves within 0.01..0.59. When
            // the neighbours leave no room, it takes the lower limit, since std::clamp must not
            // get reversed limits.
            const auto lower = chopCuePoints[i - 1] + chopMinimumSpacing;
            const auto upper = (i + 1 < chopCuePoints.size() ? chopCuePoints[i + 1] : 1.0) - chopMinimumSpacing;
            const auto value = upper < lower ? lower : std::clamp(n, lower, upper);
            if (value == chopCuePoints[i])
                return;
            chopCuePoints[i] = value;
            break;
        }
        case Handle::attack:
        case Handle::decaySustain:
        case Handle::release:
        {
            const auto u = std::clamp((n - region.startNormalized) / regionLength(), 0.0, 1.0);
            // Keeps neighbouring envelope handles about 18 px apart when the region fills the
            // view: 400 px give 0.045. On a 100 px area the 0.18 is cut to 0.08.
            const auto gap = std::clamp(18.0 / std::max(static_cast<double>(area.getWidth()), 1.0), 0.001, 0.08);
            const auto yBottom = static_cast<double>(area.getBottom() - 0.12f * area.getHeight());
            const auto yTop = static_cast<double>(area.getY() + 0.16f * area.getHeight());
            const auto level = (yBottom - std::clamp(static_cast<double>(y), yTop, yBottom)) / (yBottom - yTop);
            auto next = adsr;
            if (activeHandle == Handle::attack)
            {
                // The decay fraction is kept, so the decay handle travels along with the attack.
                // Decay 0.2, release 0.3 and a gap of 0.045 allow an attack of at most 0.455.
                next.attackFraction = std::min(u, std::max(1.0 - adsr.decayFraction - adsr.releaseFraction - gap, 0.0));
                next.attackLevel = level < 0.0 ? 0.0 : std::min(level, 1.0);
                // A zero decay is shown a tenth of the region after the attack: store what was shown.
                if (adsr.decayFraction <= 0.000001)
                    next.decayFraction = std::min(0.1, std::max(0.0, 1.0 - next.attackFraction - adsr.releaseFraction));
            }
            else if (activeHandle == Handle::decaySustain)
            {
                // Here p is a position within the region, while decay is stored as a length after
                // the attack. With attack 0.2 and a pointer at 0.5, the decay becomes 0.3.
                const auto p = std::clamp(u, adsr.attackFraction + gap,
                                          std::max(1.0 - adsr.releaseFraction - gap, adsr.attackFraction + gap));
                next.decayFraction = std::max(p - adsr.attackFraction, 0.0);
                next.sustainLevel = std::clamp(level, 0.0, 1.0);
            }
            else
            {
                // The release is measured back from the region's end, so a pointer at 0.8 gives
                // 0.2.
                next.releaseFraction = std::clamp(1.0 - u, 0.0,
                                                  std::max(1.0 - adsr.attackFraction - adsr.decayFraction - gap, 0.0));
            }
            // Applies the same limits as setAdsr(), so a dragged envelope obeys the rules of a
            // pushed one.
            next = clampedAdsr(next);
            if (next == adsr)
                return;
            adsr = next;
            break;
        }
        default: return;
    }
    repaint();
    publishHandleChange(activeHandle, false);
}

void WaveformPreviewComponent::publishHandleChange(DragHandle handle, bool commit)
{
    const auto now = clock();
    if (handle == Handle::none)
        return;
    if (isRegionHandle(handle))
    {
        // Region changes reach the owner only on release; during the drag just the display copy
        // moves.
        if (! commit)
            return;
        lastPublishTime = now;
        if (onRegionChanged)
            onRegionChanged(region);
        return;
    }
    // The reported length is at least a quarter beat: handles at beats 2.0 and 2.1 ask for 0.25.
    if (isStretchTimelineHandle(handle))
    {
        // Only the release tells the pad editor the new length.
        if (commit && onStretchTimelineEdit)
            onStretchTimelineEdit({ std::max(stretchEndBeat - stretchStartBeat, 0.25) });
        return;
    }

    // With live edits at 1000, 1030 and 1050 ms, the first and third go out and the second is held
    // back. Its value is not lost, because it is already in the display copy that the next publish
    // or the release sends.
    if (! commit && lastPublishTime > 0.0 && now - lastPublishTime < livePublishIntervalMilliseconds)
        return;
    lastPublishTime = now;
    if (isAdsrHandle(handle))
    {
        if (onAdsrChanged)
            onAdsrChanged(adsr);
    }
    else if (handle == Handle::loopStart || handle == Handle::loopEnd)
    {
        if (onLoopRegionChanged)
            onLoopRegionChanged(loopStart, loopEnd);
    }
    else if (handle == Handle::loopRelease)
    {
        if (onLoopReleaseChanged)
            onLoopReleaseChanged(loopRelease);
    }
    else if (handle == Handle::loopCrossfade)
    {
        if (onLoopCrossfadeChanged)
            onLoopCrossfadeChanged(loopCrossfadeSeconds);
    }
    else if (handle == Handle::chopCue)
    {
        // The cue list may have been replaced since the grab, so the index is checked again before
        // it is used.
        const auto count = static_cast<int>(chopCuePoints.size());
        if (chopActiveSliceIndex.has_value() && *chopActiveSliceIndex >= 0 && *chopActiveSliceIndex < count
            && onChopCueMoved)
            onChopCueMoved(*chopActiveSliceIndex, chopCuePoints[static_cast<std::size_t>(*chopActiveSliceIndex)]);
    }
}

} // namespace nolk::ui
