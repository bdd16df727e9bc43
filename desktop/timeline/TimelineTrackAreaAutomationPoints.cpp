#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/timeline/TimelineAutomationTicks.h"
#include "sequencer/realtime/SongTimelineGrid.h"

#include <algorithm>
#include <cmath>

// Editing the points of the lane a row shows in automation view: the hit test, a press that
// grabs or inserts a point, the snapped (or fine, with Shift) drag, the commit as one
// project-snapshot undo step, and the double click that resets a value to its default.
namespace nolk::desktop
{

namespace
{
constexpr int pointReach = 8;
constexpr double valueEpsilon = 0.000001;

// One point per beat: the other points sharing the edited point's beat give way to it, so a
// point snapped onto a taken beat replaces the value there instead of being dropped.
void keepEditedPointAlone(std::vector<domain::AutomationPoint>& points, std::size_t edited)
{
    const auto kept = points[edited];
    std::vector<domain::AutomationPoint> result;
    result.reserve(points.size());
    for (std::size_t index = 0; index < points.size(); ++index)
        if (index == edited
            || std::abs(points[index].beat - kept.beat) > domain::AutomationLane::minimumBeatSpacing)
            result.push_back(points[index]);
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.beat < b.beat; });
    points = std::move(result);
}
} // namespace

std::int64_t TimelineTrackArea::automationTickForPosition(juce::Point<int> position, juce::ModifierKeys modifiers) const
{
    const auto ticksPerBar = songTicksPerBar();
    const std::int64_t offset = std::max(0, position.x + viewState.scrollX - canvasBounds().getX());
    auto tick = offset * ticksPerBar / std::max(1, viewState.pixelsPerBar);
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), ticksPerBar);
    if (!modifiers.isCommandDown() && grid > 0)
        tick = tick + grid / 2 - ((tick + grid / 2) % grid);
    return std::clamp<std::int64_t>(tick, 0, totalSongTicks());
}

std::optional<TimelineTrackArea::AutomationPointHit> TimelineTrackArea::automationPointHitAt(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    if (!viewState.automationMode || !canvas.contains(position))
        return std::nullopt;
    int top = canvas.getY() - viewState.scrollY;
    for (const auto& row : rows)
    {
        const int bottom = top + row.height;
        if (position.y >= top && position.y < bottom)
        {
            const auto target = automationTargetForRow(row);
            const auto* lane = activeAutomationLaneForRow(row);
            if (lane == nullptr)
                return std::nullopt;
            const auto descriptor = automationDescriptorForTarget(target, lane->parameterId);
            if (!descriptor)
                return std::nullopt;
            const juce::Rectangle<int> laneRect(canvas.getX(), top, canvas.getWidth(), row.height);
            for (std::size_t index = 0; index < lane->points.size(); ++index)
            {
                const auto& point = lane->points[index];
                const int x = tickX(canvas, static_cast<double>(detail::tickOfBeat(point.beat)));
                const int y = automationYForValue(laneRect, *descriptor, point.value);
                if (std::abs(x - position.x) <= pointReach && std::abs(y - position.y) <= pointReach)
                    return AutomationPointHit { target,
                                                juce::String(timelineRowTargetLabel(row)),
                                                automationParameterLabel(target, lane->parameterId),
                                                lane->parameterId,
                                                static_cast<int>(index),
                                                laneRect,
                                                *lane };
            }
            return std::nullopt;
        }
        top = bottom;
    }
    return std::nullopt;
}

void TimelineTrackArea::updateAutomationMouseCursor(juce::Point<int> position)
{
    if (!viewState.automationMode)
    {
        updateTimelineMouseCursor(position);
        return;
    }
    if (automationPointHitAt(position))
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    else if (canvasBounds().contains(position))
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

int TimelineTrackArea::insertAutomationPoint(domain::AutomationLane& lane, domain::AutomationPoint point)
{
    lane.points.push_back(point);
    std::stable_sort(lane.points.begin(), lane.points.end(), [](const auto& a, const auto& b) { return a.beat < b.beat; });
    int nearest = -1;
    double best = 0.0;
    for (std::size_t index = 0; index < lane.points.size(); ++index)
    {
        const double distance = std::abs(lane.points[index].beat - point.beat);
        if (nearest < 0 || distance <= best)
        {
            nearest = static_cast<int>(index);
            best = distance;
        }
    }
    return nearest;
}

bool TimelineTrackArea::handleAutomationCanvasMouseDown(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    const auto canvas = canvasBounds();
    if (!canvas.contains(position))
        return false;
    if (const auto hit = automationPointHitAt(position))
    {
        beginAutomationPointDrag(*hit, position);
        return true;
    }
    int top = canvas.getY() - viewState.scrollY;
    for (const auto& row : rows)
    {
        const int bottom = top + row.height;
        if (position.y >= top && position.y < bottom)
        {
            const auto target = automationTargetForRow(row);
            const auto* lane = activeAutomationLaneForRow(row);
            if (lane == nullptr)
                return false;
            const auto descriptor = automationDescriptorForTarget(target, lane->parameterId);
            if (!descriptor)
                return false;
            auto copy = *lane;
            const juce::Rectangle<int> laneRect(canvas.getX(), top, canvas.getWidth(), row.height);
            const domain::AutomationPoint point { static_cast<double>(automationTickForPosition(position, modifiers)) / 96.0,
                                                  automationValueForY(laneRect, *descriptor, position.y) };
            const int index = insertAutomationPoint(copy, point);
            beginAutomationPointDrag({ target, juce::String(timelineRowTargetLabel(row)),
                                       automationParameterLabel(target, lane->parameterId), lane->parameterId, index,
                                       laneRect, copy },
                                     position);
            // The new point is stored at the release even without movement.
            automationPointDrag.changed = true;
            requestFullRepaint();
            return true;
        }
        top = bottom;
    }
    return false;
}

void TimelineTrackArea::beginAutomationPointDrag(const AutomationPointHit& hit, juce::Point<int> position)
{
    auto& drag = automationPointDrag;
    drag = {};
    drag.active = true;
    drag.changed = false;
    drag.target = hit.target;
    drag.targetLabel = hit.targetLabel;
    drag.parameterLabel = hit.parameterLabel;
    drag.parameterId = hit.parameterId;
    drag.pointIndex = hit.pointIndex;
    drag.curve = hit.lane.curve;
    drag.enabled = hit.lane.enabled;
    drag.points = hit.lane.points;
    drag.mouseDownPosition = position;
    const auto descriptor = automationDescriptorForTarget(hit.target, hit.parameterId);
    if (hit.pointIndex >= 0 && hit.pointIndex < static_cast<int>(hit.lane.points.size()) && descriptor)
    {
        const auto& point = hit.lane.points[static_cast<std::size_t>(hit.pointIndex)];
        drag.pointStartPosition = { tickX(canvasBounds(), static_cast<double>(detail::tickOfBeat(point.beat))),
                                    automationYForValue(hit.laneBounds, *descriptor, point.value) };
    }
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Change automation " + hit.parameterLabel + " for " + hit.targetLabel);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void TimelineTrackArea::updateAutomationPointDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    auto& drag = automationPointDrag;
    if (!drag.active || drag.pointIndex < 0 || drag.pointIndex >= static_cast<int>(drag.points.size()))
        return;
    // A pointer back at (or still on) its press point leaves the point where it is, so a grab
    // released unmoved records nothing even when the press was a few pixels off the point.
    if (position == drag.mouseDownPosition)
        return;
    const auto descriptor = automationDescriptorForTarget(drag.target, drag.parameterId);
    const auto rowRect = rowBoundsForAutomationTarget(drag.target);
    if (!descriptor || !rowRect)
        return;
    auto working = position;
    if (modifiers.isShiftDown())
    {
        const auto moved = position - drag.mouseDownPosition;
        working = drag.pointStartPosition
                  + juce::Point<int>(static_cast<int>(std::lround(moved.x * 0.2)),
                                     static_cast<int>(std::lround(moved.y * 0.2)));
    }
    const double beat = static_cast<double>(automationTickForPosition(working, modifiers)) / 96.0;
    const double value = automationValueForY(*rowRect, *descriptor, working.y);
    auto& point = drag.points[static_cast<std::size_t>(drag.pointIndex)];
    if (std::abs(point.beat - beat) > valueEpsilon || std::abs(point.value - value) > valueEpsilon)
    {
        point = { beat, value };
        drag.changed = true;
        requestFullRepaint();
    }
}

void TimelineTrackArea::finishAutomationPointDrag(juce::Point<int> position)
{
    const auto drag = automationPointDrag;
    bool stored = false;
    if (drag.changed && drag.pointIndex >= 0 && drag.pointIndex < static_cast<int>(drag.points.size()))
    {
        domain::AutomationLane lane;
        lane.parameterId = drag.parameterId;
        lane.curve = drag.curve;
        lane.enabled = drag.enabled;
        lane.points = drag.points;
        keepEditedPointAlone(lane.points, static_cast<std::size_t>(drag.pointIndex));
        stored = setAutomationLaneForTarget(drag.target, std::move(lane));
    }
    automationPointDrag = {};
    updateAutomationMouseCursor(position);
    if (stored)
    {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
    }
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
    requestFullRepaint();
}

bool TimelineTrackArea::setAutomationLaneForTarget(const AutomationTarget& target, domain::AutomationLane lane)
{
    switch (target.kind)
    {
        case 1: return session.setGroupAutomationLane(target.groupId, std::move(lane));
        case 2: return session.setPadAutomationLane(target.padTrackId, std::move(lane));
        case 3: return session.setAudioTrackAutomationLane(target.trackId, std::move(lane));
        default: return false;
    }
}

void TimelineTrackArea::resetAutomationPointToDefault(const AutomationPointHit& hit, juce::Point<int> position)
{
    const auto descriptor = automationDescriptorForTarget(hit.target, hit.parameterId);
    if (!descriptor || hit.pointIndex < 0 || hit.pointIndex >= static_cast<int>(hit.lane.points.size()))
        return;
    const double low = std::min(descriptor->minimumValue, descriptor->maximumValue);
    const double high = std::max(descriptor->minimumValue, descriptor->maximumValue);
    double target = std::clamp(descriptor->defaultValue, low, high);
    if (descriptor->valueType == domain::AutomationValueType::boolean)
        target = target >= 0.5 ? 1.0 : 0.0;
    auto copy = hit.lane;
    auto& point = copy.points[static_cast<std::size_t>(hit.pointIndex)];
    if (std::abs(point.value - target) <= valueEpsilon)
        return;
    point.value = target;
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Reset automation " + hit.parameterLabel + " for " + hit.targetLabel);
    if (setAutomationLaneForTarget(hit.target, std::move(copy)))
    {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
    }
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
    updateAutomationMouseCursor(position);
    requestFullRepaint();
}

} // namespace nolk::desktop
