// The page's half of a pad copy-drag: resting on another group's tab for half a second shows
// that group so a pad can be copied across groups, and a release anywhere on the page (or
// letting go of the copy modifier) finishes the drag at the last position.
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/pads/PadsWorkspaceComponentButtons.h"

#include "domain/GroupModel.h"

namespace nolk::ui
{

namespace
{

// Compared with copyDragNowMs(), so it is in milliseconds of whichever clock is in use.
constexpr double groupHoverSwitchMs = 500.0;

// Two empty values count as the same group; an empty and a set one do not. The has_value test
// keeps the dereference from touching an empty optional.
bool sameGroup(const std::optional<domain::GroupId>& a, const std::optional<domain::GroupId>& b)
{
    return a.has_value() == b.has_value() && (! a.has_value() || *a == *b);
}

} // namespace

void PadsWorkspaceComponent::setCopyDragClock(UiClock clock)
{
    copyDragClock = std::move(clock);
}

void PadsWorkspaceComponent::setCopyDragModifierReader(std::function<bool()> reader)
{
    copyDragModifierReader = std::move(reader);
}

// An installed clock replaces the system time. Only differences between two readings matter, so
// its starting point is free.
double PadsWorkspaceComponent::copyDragNowMs() const
{
    return copyDragClock ? copyDragClock() : static_cast<double>(juce::Time::currentTimeMillis());
}

// Compact layouts use the on-page shift state. The desktop asks the installed reader first and
// otherwise the real keyboard, read in real time because no key event need reach the page during a
// drag.
bool PadsWorkspaceComponent::isCopyDragModifierHeld() const
{
    if (layout != LayoutMode::desktop)
        return virtualShiftActive;
    if (copyDragModifierReader)
        return copyDragModifierReader();
    return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
}

// Takes a position in grid coordinates, and returns whether the pointer is still on the page while
// a copy-drag is running. It records the position and the hovered group; the actual switch happens
// in tickCopyDrag once the pointer has rested long enough.
bool PadsWorkspaceComponent::handleCopyDragMoved(juce::Point<int> gridPosition)
{
    if (currentMode != PadMode::pads || ! padGrid.copyDragState().active)
    {
        stopCopyDragTracking();
        return false;
    }
    // Kept in page coordinates because the tabs, the grid and the later finish each convert from
    // there.
    lastCopyDragPosition = getLocalPoint(&padGrid, gridPosition);
    updateTimerState();
    const auto group = copyDragGroupIdAtPosition(lastCopyDragPosition);
    std::optional<domain::GroupId> hover;
    // The group already on show is no target, so resting on its tab starts no countdown.
    if (group.has_value() && *group != session.getSelection().groupId)
        hover = group;
    // The start time is written only when the hovered group changes, so small movements inside one
    // tab do not restart the half second.
    if (! sameGroup(hover, copyDragHoveredGroup))
    {
        copyDragHoveredGroup = hover;
        setCopyDragHoveredGroup(hover);
        if (hover.has_value())
            copyDragHoverStartMs = static_cast<std::int64_t>(copyDragNowMs());
    }
    return getLocalBounds().contains(lastCopyDragPosition);
}

std::optional<domain::GroupId> PadsWorkspaceComponent::copyDragGroupIdAtPosition(juce::Point<int> pagePosition) const
{
    if (layout == LayoutMode::desktop)
        return groupSelector.groupIdAtPosition(groupSelector.getLocalPoint(this, pagePosition));
    if (modeControlButtons.size() < 4)
        return std::nullopt;
    const auto& groups = session.getProject().groups();
    for (std::size_t k = 0; k < 4; ++k)
    {
        const auto& button = modeControlButtons[k];
        if (button == nullptr || k >= groups.size())
            continue;
        // Compact buttons are the page's own children here, so their bounds compare directly with
        // a page position; the desktop branch has to convert first.
        if (button->isVisible() && button->isEnabled() && button->getBounds().contains(pagePosition))
            return groups[k].id();
    }
    return std::nullopt;
}

void PadsWorkspaceComponent::setCopyDragHoveredGroup(std::optional<domain::GroupId> group)
{
    if (layout == LayoutMode::desktop)
    {
        groupSelector.setCopyDragHoveredGroup(group);
        return;
    }
    const auto& groups = session.getProject().groups();
    for (std::size_t k = 0; k < modeControlButtons.size(); ++k)
    {
        const auto marked = group.has_value() && k < groups.size() && groups[k].id() == *group;
        auto& button = *modeControlButtons[k];
        // Repaints only the buttons whose mark changes, at most the old and the new one when the
        // hover moves.
        if (button.copyDragHovered == marked)
            continue;
        button.copyDragHovered = marked;
        button.repaint();
    }
}

void PadsWorkspaceComponent::clearCopyDragBankHover()
{
    copyDragHoverStartMs = 0;
    if (copyDragHoveredGroup.has_value())
    {
        copyDragHoveredGroup.reset();
        setCopyDragHoveredGroup(std::nullopt);
    }
}

// Drops the hover before the timer is reconsidered, so updateTimerState sees the cleared state.
void PadsWorkspaceComponent::stopCopyDragTracking()
{
    clearCopyDragBankHover();
    updateTimerState();
}

void PadsWorkspaceComponent::mouseUp(const juce::MouseEvent& event)
{
    if (! padGrid.copyDragState().active)
        return;
    // The event may come from another component, so its position is converted to the page before
    // it is stored.
    lastCopyDragPosition = event.getEventRelativeTo(this).getPosition();
    finishCopyDragAtLastPosition();
}

void PadsWorkspaceComponent::finishCopyDragAtLastPosition()
{
    if (! padGrid.copyDragState().active)
        return;
    padGrid.finishCopyDragAtPosition(padGrid.getLocalPoint(this, lastCopyDragPosition));
    stopCopyDragTracking();
}

// Advances a running drag without mouse movement: it ends the drag when the modifier is released
// and switches group when the hover has lasted long enough.
void PadsWorkspaceComponent::tickCopyDrag()
{
    if (! padGrid.copyDragState().active)
    {
        stopCopyDragTracking();
        return;
    }
    if (! isCopyDragModifierHeld())
    {
        finishCopyDragAtLastPosition();
        stopCopyDragTracking();
        return;
    }
    if (! copyDragHoveredGroup.has_value())
        return;
    const auto hovered = *copyDragHoveredGroup;
    // The layout or groups may have changed since the last move, so the tab under the stored
    // position is looked up again; if it differs, the hover is just cleared.
    const auto still = copyDragGroupIdAtPosition(lastCopyDragPosition);
    if (still.has_value() && *still == hovered)
    {
        // With a hover begun at 1000 ms, a tick at 1499 waits and one at 1500 goes on to select
        // the group.
        if (copyDragNowMs() - static_cast<double>(copyDragHoverStartMs) < groupHoverSwitchMs)
            return;
        if (session.getSelection().groupId == hovered)
            return;
        session.selectGroup(hovered);
    }
    clearCopyDragBankHover();
}

} // namespace nolk::ui
