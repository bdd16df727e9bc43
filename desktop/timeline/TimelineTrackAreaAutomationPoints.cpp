/*
 * Turns presses on the automation canvas into point edits. A press first looks for a point within
 * reach and drags it; otherwise it inserts a new point into a copy of the lane and hands that copy
 * to the same gesture. The hit test and the insertion walk the rows in the same way, from the
 * canvas top less the scroll offset, so both must agree with how rows are laid out. The reset to
 * default bypasses the gesture and writes the lane to the session itself, inside its own undo
 * step.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/timeline/TimelineAutomationTicks.h"
#include "desktop/timeline/gestures/TimelineAutomationPointGesture.h"
#include "sequencer/realtime/SongTimelineGrid.h"

#include <algorithm>
#include <cmath>

// Editing the points of the lane a row shows in automation view: the hit test, a press that
// grabs or inserts a point (its drag and commit in gestures/TimelineAutomationPointGesture),
// and the double click that resets a value to its default.
namespace nolk::desktop
{

namespace
{
// Reach in pixels along each axis on its own, so the target is a square around the point, larger
// than the dot drawn there.
constexpr int pointReach = 8;
constexpr double valueEpsilon = 0.000001;

} // namespace

// Maps x to a song tick and snaps it to the grid unless the command modifier is held. A grid of 0
// also means no snapping.
std::int64_t TimelineTrackArea::automationTickForPosition(juce::Point<int> position, juce::ModifierKeys modifiers) const
{
    const auto ticksPerBar = songTicksPerBar();
    // Kept in 64 bits because it is multiplied by the ticks per bar before the division. Positions
    // left of the song's start count as 0.
    const std::int64_t offset = std::max(0, position.x + viewState.scrollX - canvasBounds().getX());
    auto tick = offset * ticksPerBar / std::max(1, viewState.pixelsPerBar);
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), ticksPerBar);
    // Rounds to the nearest grid line, with a tie going up: for a grid of 96, tick 143 becomes 96
    // and tick 144 becomes 192.
    if (!modifiers.isCommandDown() && grid > 0)
        tick = tick + grid / 2 - ((tick + grid / 2) % grid);
    // Clamping follows snapping, as the nearest grid line can lie past the end of the song.
    return std::clamp<std::int64_t>(tick, 0, totalSongTicks());
}

// Finds the point under the position in the lane its row shows. When several points are within
// reach, the first in the lane's order wins, not the nearest.
std::optional<TimelineTrackArea::AutomationPointHit> TimelineTrackArea::automationPointHitAt(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    if (!viewState.automationMode || !canvas.contains(position))
        return std::nullopt;
    int top = canvas.getY() - viewState.scrollY;
    for (const auto& row : rows)
    {
        const int bottom = top + row.height;
        // The bottom edge is excluded, so a position on the border of two rows belongs to the
        // lower one.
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
            // No other row covers this y, so the search can end here.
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
    // The hand marks a point that a press would grab. The crosshair covers the rest of the canvas,
    // including rows that show no lane.
    if (automationPointHitAt(position))
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    else if (canvasBounds().contains(position))
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

// Adds the point, sorts the lane by beat and returns the point's index after sorting. The list is
// never empty here, so the result is at least 0.
int TimelineTrackArea::insertAutomationPoint(domain::AutomationLane& lane, domain::AutomationPoint point)
{
    lane.points.push_back(point);
    std::stable_sort(lane.points.begin(), lane.points.end(), [](const auto& a, const auto& b) { return a.beat < b.beat; });
    int nearest = -1;
    double best = 0.0;
    for (std::size_t index = 0; index < lane.points.size(); ++index)
    {
        const double distance = std::abs(lane.points[index].beat - point.beat);
        // Accepting equal distances picks the last point on that beat, which is the new one, since
        // the stable sort keeps it behind older points. Adding beat 4 to 0, 4, 8 gives 0, 4, 4, 8
        // and index 2.
        if (nearest < 0 || distance <= best)
        {
            nearest = static_cast<int>(index);
            best = distance;
        }
    }
    return nearest;
}

// Returns true when the press started a gesture, and false outside the canvas, below the last row
// or on a row with no usable lane.
bool TimelineTrackArea::handleAutomationCanvasMouseDown(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    const auto canvas = canvasBounds();
    if (!canvas.contains(position))
        return false;
    // Existing points go first; otherwise a press on a point would put a second one on top of it.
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
            // The new point goes into a copy, so the session's lane is still unchanged when the
            // gesture takes over.
            auto copy = *lane;
            const juce::Rectangle<int> laneRect(canvas.getX(), top, canvas.getWidth(), row.height);
            // Ticks become beats at 96 to the beat, so tick 144 is stored as 1.5.
            const domain::AutomationPoint point { static_cast<double>(automationTickForPosition(position, modifiers)) / 96.0,
                                                  automationValueForY(laneRect, *descriptor, position.y) };
            const int index = insertAutomationPoint(copy, point);
            TimelineAutomationPointGesture::begin(*this,
                                                  { target, juce::String(timelineRowTargetLabel(row)),
                                                    automationParameterLabel(target, lane->parameterId),
                                                    lane->parameterId, index, laneRect, copy },
                                                  position, true);
            return true;
        }
        top = bottom;
    }
    return false;
}

// The writing counterpart of automationStateForTarget. It passes on the session's answer, and a
// target of any other kind is refused.
bool TimelineTrackArea::setAutomationLaneForTarget(const AutomationTarget& target, domain::AutomationLane lane)
{
    switch (target.kind)
    {
        case AutomationTarget::Kind::group: return session.setGroupAutomationLane(target.groupId, std::move(lane));
        case AutomationTarget::Kind::pad: return session.setPadAutomationLane(target.padTrackId, std::move(lane));
        case AutomationTarget::Kind::audioTrack:
            return session.setAudioTrackAutomationLane(target.trackId, std::move(lane));
        default: return false;
    }
}

// Writes back the whole lane held in the hit, so the hit must be fresh: changes made to the lane
// since then would be overwritten.
void TimelineTrackArea::resetAutomationPointToDefault(const AutomationPointHit& hit, juce::Point<int> position)
{
    const auto descriptor = automationDescriptorForTarget(hit.target, hit.parameterId);
    if (!descriptor || hit.pointIndex < 0 || hit.pointIndex >= static_cast<int>(hit.lane.points.size()))
        return;
    // The two bounds are put in order first because std::clamp requires low not to exceed high.
    const double low = std::min(descriptor->minimumValue, descriptor->maximumValue);
    const double high = std::max(descriptor->minimumValue, descriptor->maximumValue);
    double target = std::clamp(descriptor->defaultValue, low, high);
    if (descriptor->valueType == domain::AutomationValueType::boolean)
        target = target >= 0.5 ? 1.0 : 0.0;
    auto copy = hit.lane;
    auto& point = copy.points[static_cast<std::size_t>(hit.pointIndex)];
    // Leaves before the undo gesture is opened, so resetting a point already at its default adds
    // no undo step.
    if (std::abs(point.value - target) <= valueEpsilon)
        return;
    point.value = target;
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Reset automation " + hit.parameterLabel + " for " + hit.targetLabel);
    // The gesture opened above must be closed either way: finished if the session took the lane,
    // cancelled if it refused.
    if (setAutomationLaneForTarget(hit.target, std::move(copy)))
    {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
    }
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
    // The point has moved vertically and may no longer be under the pointer.
    updateAutomationMouseCursor(position);
    requestFullRepaint();
}

} // namespace nolk::desktop
