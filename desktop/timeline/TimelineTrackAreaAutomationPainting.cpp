/*
 * Paints the active automation lane of each visible row and, last of all, the label of the point
 * being dragged, so that no lane covers it. Stored points come from the row's active lane, but
 * while a point gesture runs, the lane it edits is drawn from the gesture's preview. Beats become
 * x through ticks, and values become y through the row's rectangle and the parameter's descriptor.
 * Nothing here changes a lane; the painters only read the rows, the view state and the preview.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "desktop/timeline/TimelineAutomationTicks.h"
#include "desktop/timeline/TimelineCanvasRows.h"
#include "desktop/timeline/gestures/TimelineAutomationPointGesture.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

// The automation lanes of the automation view, drawn above every clip, and the value label that
// follows a dragged point.
namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;
} // namespace

// Clips to the canvas for the whole pass, because the painters below draw past its edges on
// purpose. The saved state gives the caller its old clip region back.
void TimelineTrackArea::drawAutomationLanes(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    if (!viewState.automationMode)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(canvas);
    forEachRowOnCanvas(rows, viewState.scrollY, canvas, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
        drawAutomationLaneForRow(g, canvas, rowRect, row);
    });
    drawAutomationPointDragLabel(g, canvas);
}

void TimelineTrackArea::drawAutomationLaneForRow(juce::Graphics& g, juce::Rectangle<int> canvas,
                                                 juce::Rectangle<int> laneRect, const TimelineRow& row)
{
    const auto target = automationTargetForRow(row);
    const auto* lane = activeAutomationLaneForRow(row);
    if (lane == nullptr)
        return;
    // A running point drag shows its own copy of the points.
    const auto* drag = gesturePreview<TimelineAutomationPointGesture>();
    // Target and parameter must both match, since other rows, and other lanes of the same target,
    // still show their stored points. Only the points come from the drag; the curve type and the
    // enabled flag are still read from the stored lane.
    const auto& points = drag != nullptr && drag->target.key() == target.key() && drag->parameterId == lane->parameterId
                             ? drag->points
                             : lane->points;
    const auto descriptor = automationDescriptorForTarget(target, lane->parameterId);
    if (points.empty() || !descriptor)
        return;

    const auto accent = theme.colour(Role::accent);
    g.setColour(accent.withAlpha(0.08f));
    g.fillRect(laneRect);

    std::vector<juce::Point<float>> positions;
    positions.reserve(points.size());
    for (const auto& point : points)
        positions.emplace_back(static_cast<float>(tickX(canvas, static_cast<double>(detail::tickOfBeat(point.beat)))),
                               static_cast<float>(automationYForValue(laneRect, *descriptor, point.value)));

    // A boolean has nothing between its two values, so its lane is stepped whatever curve it
    // stores. Any curve other than step is drawn with straight segments.
    const bool stepped = descriptor->valueType == domain::AutomationValueType::boolean
                         || lane->curve == domain::AutomationCurve::step;
    juce::Path curve;
    // The path begins at the first point, so nothing is drawn to the left of it. Points outside
    // the canvas stay in the path, or segments that cross an edge would go missing.
    curve.startNewSubPath(positions.front());
    for (std::size_t index = 1; index < positions.size(); ++index)
    {
        if (stepped)
        {
            // Holds the previous value up to the new point's x and then jumps: from (10, 40) to
            // (50, 20) the line passes through (50, 40).
            curve.lineTo(positions[index].x, positions[index - 1].y);
            curve.lineTo(positions[index]);
        }
        else
        {
            curve.lineTo(positions[index]);
        }
    }
    // The last value is held to 12 pixels past the right edge, where the clip region hides the
    // rounded line end.
    const float end = static_cast<float>(canvas.getRight() + 12);
    if (positions.back().x < end)
        curve.lineTo(end, positions.back().y);
    g.setColour(accent.withAlpha(lane->enabled ? 0.96f : 0.36f));
    g.strokePath(curve, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (const auto& position : positions)
    {
        // The largest disc has a radius of 5.5, so a point more than 10 pixels outside the canvas
        // has no visible part.
        if (position.x < static_cast<float>(canvas.getX() - 10) || position.x > static_cast<float>(canvas.getRight() + 10))
            continue;
        g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.94f));
        // The background disc is 3 pixels wider than the dot, which leaves a ring of 1.5 pixels
        // that parts the dot from the curve.
        g.fillEllipse(juce::Rectangle<float>(11.0f, 11.0f).withCentre(position));
        g.setColour(accent.withAlpha(lane->enabled ? 1.0f : 0.45f));
        g.fillEllipse(juce::Rectangle<float>(8.0f, 8.0f).withCentre(position));
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.62f));
        g.drawEllipse(juce::Rectangle<float>(8.0f, 8.0f).withCentre(position), 1.0f);
    }
}

// Shows the value beside the dragged point. The index is checked against the preview's points
// first, and nothing is drawn when the target has no descriptor or no row.
void TimelineTrackArea::drawAutomationPointDragLabel(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    const auto* live = gesturePreview<TimelineAutomationPointGesture>();
    if (live == nullptr || live->pointIndex < 0 || live->pointIndex >= static_cast<int>(live->points.size()))
        return;
    const auto& drag = *live;
    const auto descriptor = automationDescriptorForTarget(drag.target, drag.parameterId);
    const auto rowRect = rowBoundsForAutomationTarget(drag.target);
    if (!descriptor || !rowRect)
        return;
    const auto& point = drag.points[static_cast<std::size_t>(drag.pointIndex)];
    const int x = tickX(canvas, static_cast<double>(detail::tickOfBeat(point.beat)));
    const int y = automationYForValue(*rowRect, *descriptor, point.value);
    if (x < canvas.getX() - 24 || x > canvas.getRight() + 24)
        return;
    const auto text = drag.parameterLabel + "  " + automationValueText(*descriptor, point.value);
    const auto font = monoFont(10.0f, 1);
    const int t = static_cast<int>(std::lround(spacedTextWidth(font, text, 1.0f)));
    // The width follows the text between 72 and 220: a text of 100 gives 118, and from 202 on the
    // box stops growing.
    const int bw = t < 54 ? 72 : std::min(t, 202) + 18;
    // The box sits to the right of the point unless it would come within 8 pixels of the canvas
    // edge. With the edge at 1000, x = 900 and bw = 118, the right side would end at 1034, so the
    // box moves left to 766.
    int bx = x + bw + 16 <= canvas.getRight() - 8 ? x + 16 : x - bw - 16;
    int by = y - 27;
    bx = std::max(canvas.getX() + 6, std::min(bx, canvas.getRight() - bw - 6));
    by = std::max(rowRect->getY() + 4, std::min(by, rowRect->getBottom() - 26));
    const juce::Rectangle<int> box(bx, by, bw, 22);
    g.setColour(theme.colour(Role::modalBackground).withAlpha(0.94f));
    g.fillRoundedRectangle(box.toFloat(), 4.0f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.86f));
    // The half-pixel shift puts the one-pixel outline on pixel centres, inside the filled box.
    g.drawRoundedRectangle(static_cast<float>(bx) + 0.5f, static_cast<float>(by) + 0.5f, static_cast<float>(bw - 1), 21.0f,
                           4.0f, 1.0f);
    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, text, { bx + 8, by, bw - 16, 22 }, font, 1.0f);
}

} // namespace nolk::desktop
