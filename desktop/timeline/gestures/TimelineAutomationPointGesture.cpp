/*
 * Edits one automation point on a private copy of its lane and hands the lane back whole at the
 * end. The constructor copies points, curve and enabled flag from the hit; follow() turns the
 * pointer into a beat and value and overwrites the grabbed point in the copy. finish() removes
 * other points sharing its beat, sorts and stores the lane, then finishes or cancels the project
 * undo gesture opened in begin(), depending on whether the store succeeded.
 */
#include "desktop/timeline/gestures/TimelineAutomationPointGesture.h"

#include "desktop/timeline/TimelineAutomationTicks.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr double automationDragEpsilon = 0.000001;

// One point per beat: the other points sharing the edited point's beat give way to it, so a
// point snapped onto a taken beat replaces the value there instead of being dropped.
void keepEditedAutomationPointAlone(std::vector<domain::AutomationPoint>& points, std::size_t edited)
{
    const auto kept = points[edited];
    std::vector<domain::AutomationPoint> result;
    result.reserve(points.size());
    // The edited index is tested first because the point's distance to itself is zero and would
    // drop it too.
    for (std::size_t index = 0; index < points.size(); ++index)
        if (index == edited
            || std::abs(points[index].beat - kept.beat) > domain::AutomationLane::minimumBeatSpacing)
            result.push_back(points[index]);
    // A drag can carry the point past its neighbours, so beat order is restored here; the edited
    // index may no longer hold for the result.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.beat < b.beat; });
    points = std::move(result);
}
} // namespace

void TimelineAutomationPointGesture::begin(TimelineTrackArea& area, const TimelineTrackArea::AutomationPointHit& hit,
                                           juce::Point<int> press, bool inserted)
{
    auto& point = becomeLive(std::make_unique<TimelineAutomationPointGesture>(area, hit, press, inserted));
    if (area.onBeginProjectUndoGesture)
        area.onBeginProjectUndoGesture("Change automation " + hit.parameterLabel + " for " + hit.targetLabel);
    area.setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    if (inserted)
        point.repaintAll();
}

TimelineAutomationPointGesture::TimelineAutomationPointGesture(TimelineTrackArea& areaToEdit,
                                                               const TimelineTrackArea::AutomationPointHit& hit,
                                                               juce::Point<int> press, bool inserted)
    : TimelineTrackAreaGesture(areaToEdit),
      state { hit.target, hit.parameterId, hit.parameterLabel, hit.pointIndex, hit.lane.points },
      curve(hit.lane.curve),
      enabled(hit.lane.enabled),
      pressPosition(press),
      changed(inserted)
{
    const auto descriptor = area.automationDescriptorForTarget(hit.target, hit.parameterId);
    // Needed by the Shift drag, which scales travel from the point itself rather than from the
    // press.
    if (grabbedPointExists() && descriptor)
    {
        const auto& point = state.points[static_cast<std::size_t>(state.pointIndex)];
        pointStartPosition = { timelineXForTick(area.canvasBounds().getX(), view(), area.songTicksPerBar(),
                                                static_cast<double>(detail::tickOfBeat(point.beat))),
                               area.automationYForValue(hit.laneBounds, *descriptor, point.value) };
    }
}

void TimelineAutomationPointGesture::follow(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (!grabbedPointExists())
        return;
    // A pointer back at (or still on) its press point leaves the point where it is, so a grab
    // released unmoved records nothing even when the press was a few pixels off the point.
    if (position == pressPosition)
        return;
    const auto descriptor = area.automationDescriptorForTarget(state.target, state.parameterId);
    const auto rowRect = area.rowBoundsForAutomationTarget(state.target);
    if (!descriptor || !rowRect)
        return;
    auto working = position;
    if (modifiers.isShiftDown())
    {
        const auto moved = position - pressPosition;
        // With Shift, a pointer 10 pixels right of the press moves the point 2 pixels from where
        // it started, so a press slightly off the point causes no jump.
        working = pointStartPosition
                  + juce::Point<int>(static_cast<int>(std::lround(moved.x * 0.2)),
                                     static_cast<int>(std::lround(moved.y * 0.2)));
    }
    // There are 96 ticks to a beat: tick 144 becomes beat 1.5.
    const double beat = static_cast<double>(area.automationTickForPosition(working, modifiers)) / 96.0;
    const double value = TimelineTrackArea::automationValueForY(*rowRect, *descriptor, working.y);
    auto& point = state.points[static_cast<std::size_t>(state.pointIndex)];
    if (std::abs(point.beat - beat) > automationDragEpsilon || std::abs(point.value - value) > automationDragEpsilon)
    {
        // Points aren't re-sorted during the drag, so pointIndex keeps naming the grabbed one even
        // after it passes a neighbour.
        point = { beat, value };
        changed = true;
        repaintAll();
    }
}

void TimelineAutomationPointGesture::finish(juce::Point<int> position)
{
    bool stored = false;
    if (changed && grabbedPointExists())
    {
        // Curve and enabled flag were taken from the hit, so the new lane carries them over
        // unchanged.
        domain::AutomationLane lane;
        lane.parameterId = state.parameterId;
        lane.curve = curve;
        lane.enabled = enabled;
        lane.points = state.points;
        keepEditedAutomationPointAlone(lane.points, static_cast<std::size_t>(state.pointIndex));
        stored = area.setAutomationLaneForTarget(state.target, std::move(lane));
    }
    end();
    area.updateAutomationMouseCursor(position);
    if (stored)
    {
        if (area.onFinishProjectUndoGesture)
            area.onFinishProjectUndoGesture();
    }
    else if (area.onCancelProjectUndoGesture)
        area.onCancelProjectUndoGesture();
    repaintAll();
}

void TimelineAutomationPointGesture::cancel()
{
    // The edits lived only in state, so no lane has to be put back.
    end();
    if (area.onCancelProjectUndoGesture)
        area.onCancelProjectUndoGesture();
    repaintAll();
}

} // namespace nolk::desktop
