/*
 * Ties each timeline row to the one automation lane it shows and lets that choice change. The
 * choice lives in activeAutomationParameterIds, keyed by target; the selector menu and
 * focusAutomationParameter both write to it and then ask for a repaint. A focus request may first
 * have to open a group and rebuild the rows, because its scrolling works from the bounds of the
 * target's row. The height-to-value mapping uses no view state, only the lane rectangle and the
 * descriptor.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

// Which lane each row shows in automation view: the target's state, the height-to-value mapping
// (its inverse lives with the painters), the selector box with its menu, what toggling the view
// resets, and the focus requests other workspaces send.
namespace nolk::desktop
{

namespace
{
// Lanes of this parameter use a fixed decibel scale instead of the range in their descriptor.
constexpr const char* levelParameter = "mix.levelDecibels";

// Space kept free above and below the curve: a fifth of the height, at most 10, and a flat 4 below
// a height of 20. A height of 40 gives 8; 50 and more give 10.
int laneMargin(int height)
{
    return height < 20 ? 4 : std::min(height / 5, 10);
}
} // namespace

const domain::AutomationState* TimelineTrackArea::automationStateForTarget(const AutomationTarget& target) const
{
    switch (target.kind)
    {
        case AutomationTarget::Kind::group: return session.automationStateForGroup(target.groupId);
        case AutomationTarget::Kind::pad: return session.automationStateForPad(target.padTrackId);
        case AutomationTarget::Kind::audioTrack: return session.automationStateForAudioTrack(target.trackId);
        default: return nullptr;
    }
}

double TimelineTrackArea::automationValueForY(juce::Rectangle<int> laneRect,
                                              const domain::AutomationParameterDescriptor& descriptor, int y)
{
    const int h = laneRect.getHeight();
    const int m = laneMargin(h);
    const int top = laneRect.getY() + m;
    // The inner max keeps the upper limit from dropping below top, since std::clamp needs ordered
    // limits. A lane 6 high has a margin of 4, so both limits meet at top and every y yields n =
    // 1.
    const int clamped = std::clamp(y, top, std::max(top, laneRect.getY() + h - m));
    const double n = std::min(1.0, 1.0 - static_cast<double>(clamped - top) / std::max(1, h - 2 * m));
    if (descriptor.parameterId == levelParameter)
    {
        // Two straight pieces meet at -50 dB: the upper 80 percent runs from 12 to -50, the rest
        // down to -96. In a lane 50 high starting at 0, y = 25 gives t = 15 / 30 = 0.5, hence 12 -
        // 0.625 * 62 = -26.75.
        const double t = std::clamp(1.0 - n, 0.0, 1.0);
        return t <= 0.8 ? 12.0 - t / 0.8 * 62.0 : -50.0 - (t - 0.8) / 0.2 * 46.0;
    }
    const double value = descriptor.minimumValue
                         + (descriptor.maximumValue - descriptor.minimumValue) * std::max(0.0, n);
    if (descriptor.valueType == domain::AutomationValueType::boolean)
        return value >= 0.5 ? 1.0 : 0.0;
    return value;
}

juce::Rectangle<int> TimelineTrackArea::automationSelectorBounds(int sidebarWidth, int rowTop, int rowHeight)
{
    const int inner = std::max(0, sidebarWidth - 44);
    const int c = std::min(inner, 118);
    // The box keeps its width of 118 and is centred on the space that is left, so a narrow sidebar
    // pushes it past the left edge. A width of 200 gives left = 46; a width of 120 leaves 76 and
    // gives 0 - 21 + 8 = -13.
    const int left = inner - c - (118 - c) / 2 + 8;
    const int height = rowHeight < 24 ? 16 : rowHeight < 32 ? rowHeight - 8 : 24;
    return { left, rowTop + (rowHeight - height) / 2, 118, height };
}

// Returns true only when a menu was opened, so a click in the box of a row without lanes counts as
// not handled.
bool TimelineTrackArea::handleAutomationSelectorClick(juce::Point<int> position)
{
    if (position.x < 0 || position.x >= trackListWidth || position.y < timelineHeaderBandHeight || rows.empty())
        return false;
    const auto hit = trackListRowAt(position);
    if (!hit)
        return false;
    const auto box = automationSelectorBounds(trackListWidth, hit->second.getY(), hit->second.getHeight());
    if (!box.contains(position))
        return false;
    return showAutomationSelectorMenu(rows[hit->first], hit->second);
}

bool TimelineTrackArea::showAutomationSelectorMenu(const TimelineRow& row, juce::Rectangle<int> sidebarRow)
{
    const auto target = automationTargetForRow(row);
    const auto* state = automationStateForTarget(target);
    if (menuOverlay == nullptr || state == nullptr || state->lanes.empty())
        return false;
    const auto shown = activeAutomationParameterForRow(row);
    std::vector<ui::DropdownMenuItem> items;
    std::vector<std::string> parameters;
    for (std::size_t index = 0; index < state->lanes.size(); ++index)
    {
        const auto& parameter = state->lanes[index].parameterId;
        ui::DropdownMenuItem item;
        // Ids are the lane index plus one, which lets the callback turn down anything below 1 and
        // subtract one to get back to the parameter.
        item.id = static_cast<int>(index) + 1;
        item.text = automationParameterLabel(target, parameter);
        item.ticked = parameter == shown;
        item.swatchColour = juce::Colours::transparentBlack;
        items.push_back(item);
        parameters.push_back(parameter);
    }
    menuAnchor.setBounds(automationSelectorBounds(sidebarRow.getWidth(), sidebarRow.getY(), sidebarRow.getHeight())
                             .translated(sidebarRow.getX(), 0));
    menuAnchor.toFront(false);
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    options.fixedWidth = 0;
    options.minWidth = 132;
    options.maxWidth = 260;
    options.gap = 6;
    // The callback runs later, when this component may be gone and the lanes may have changed. It
    // therefore holds a safe pointer, the target's key and its own list of parameter ids, and no
    // pointer into state.
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    // Choosing a lane is a view change only: no edit, no undo step.
    menuOverlay->showMenu(
        menuAnchor, std::move(items),
        [self, key = target.key(), parameters](int id) {
            if (self == nullptr || id < 1 || id > static_cast<int>(parameters.size()))
                return;
            self->activeAutomationParameterIds[key] = parameters[static_cast<std::size_t>(id - 1)];
            self->requestFullRepaint();
        },
        options);
    return true;
}

// Drops the running gesture, the cut preview and the selection, so none of them carries over into
// the other view. The lane chosen for each target is not reset here.
void TimelineTrackArea::automationModeChanged()
{
    // A gesture cut short closes the undo gesture it opened, storing nothing.
    cancelGesture();
    clearCutPreview();
    clearTimelineSelection();
    requestFullRepaint();
}

// Copies only the id that belongs to the requested kind. A request of kind none returns the target
// untouched, and focusAutomationParameter gives up on that.
TimelineTrackArea::AutomationTarget TimelineTrackArea::automationTargetForFocusRequest(
    const DesktopAutomationFocusRequest& request)
{
    AutomationTarget target;
    switch (request.kind)
    {
        case DesktopAutomationFocusRequest::Kind::group:
            target.kind = AutomationTarget::Kind::group;
            target.groupId = request.groupId;
            break;
        case DesktopAutomationFocusRequest::Kind::pad:
            target.kind = AutomationTarget::Kind::pad;
            target.padTrackId = request.padTrackId;
            break;
        case DesktopAutomationFocusRequest::Kind::audioTrack:
            target.kind = AutomationTarget::Kind::audioTrack;
            target.trackId = request.audioTrackId;
            break;
        case DesktopAutomationFocusRequest::Kind::none: break;
    }
    return target;
}

// Returns true once the lane is found and made the active one, even if its row has no bounds to
// scroll to. Without such a lane the previous choice stays in place.
bool TimelineTrackArea::focusAutomationParameter(const DesktopAutomationFocusRequest& request)
{
    if (!request.asksForLane())
        return false;
    const auto target = automationTargetForFocusRequest(request);
    if (target.kind == AutomationTarget::Kind::none)
        return false;
    // The pad's row exists only in an open group; it stays open even when the lane is missing.
    if (target.kind == AutomationTarget::Kind::pad)
    {
        const domain::GroupId group { static_cast<std::uint16_t>(target.padTrackId.groupNumber()) };
        if (expandedGroups.count(group) == 0)
        {
            expandedGroups.insert(group);
            // Must come before rowBoundsForAutomationTarget below, which can only find the pad
            // once its row exists.
            rebuildRows();
        }
    }
    const auto* state = automationStateForTarget(target);
    if (state == nullptr || state->laneForParameter(request.parameterId) == nullptr)
        return false;
    activeAutomationParameterIds[target.key()] = request.parameterId;

    const auto clipArea = timelineContentBounds();
    if (const auto rowRect = rowBoundsForAutomationTarget(target); rowRect && clipArea.getWidth() > 0)
    {
        const int full = getHeight() - std::min(getHeight(), timelineScrollBarThickness);
        const int head = std::min(full, timelineHeaderBandHeight);
        if (full - head > 0)
        {
            // A row above the header band is brought down to touch it. A row too low is raised
            // until its bottom meets the visible end: with head 60, full 400, scrollY 0 and a row
            // at 500 that is 80 high, scrollY becomes 500 - 60 - 260 = 180. A row taller than the
            // view is aligned by its top instead.
            if (rowRect->getY() < head)
                viewState.scrollY += rowRect->getY() - head;
            else if (rowRect->getBottom() > full)
                viewState.scrollY = rowRect->getY() + viewState.scrollY - head
                                    - std::max(0, (full - head) - rowRect->getHeight());
            clampScrollOffsets();
        }
    }
    notifyViewChanged();
    requestFullRepaint();
    return true;
}

} // namespace nolk::desktop
