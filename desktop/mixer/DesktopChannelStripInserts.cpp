// The INSERTS list of a channel strip: clicks, the X buttons, the context menu, the scroll
// bar, and insert drags out of and onto the strip.
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "platform/UnicodeText.h"

#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace strip = channelstrip;
using Role = ui::ThemeColourRole;

// The mouse handlers below pass in raw offsets that may be negative or too large and rely on this
// clamp. maximumInsertScroll never goes below 0, so the clamp limits stay in order even for an
// empty list.
void DesktopChannelStripComponent::setScrollOffset(int offset)
{
    const auto clamped
        = std::clamp(offset, 0, strip::maximumInsertScroll(insertCount(), stored.insertList.getHeight(), isCompact()));
    if (clamped == scrollOffset)
        return;
    scrollOffset = clamped;
    repaint(stored.insertList);
}

// Forgets a press on a row or an X, with -1 meaning none. A scroll drag and an external hover are
// left alone; insertMouseUp and clearDropHover end those.
void DesktopChannelStripComponent::resetInsertPress()
{
    pressedInsertRow = -1;
    pressedRemoveRow = -1;
    dragSourceRow = -1;
    dropIndex = -1;
    insertDragThresholdPassed = false;
    insertDragStarted = false;
}

// Starts one of three gestures, tested in this order: scroll bar, X button, row. insertMouseDrag
// and insertMouseUp branch on the field set here. False means that the press hit none of them.
bool DesktopChannelStripComponent::insertMouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto compact = isCompact();
    const auto list = stored.insertList;
    const auto n = insertCount();

    const auto thumb = strip::insertThumbBounds(list, n, scrollOffset, compact);
    if (!thumb.isEmpty() && strip::insertScrollColumn(list).contains(point))
    {
        scrollDragActive = true;
        // A press on the thumb, with 2 px of slack, leaves the list where it is. Elsewhere in the
        // column the list jumps to centre the thumb on the pointer.
        if (point.y < thumb.getY() - 2 || point.y > thumb.getBottom() + 2)
        {
            const auto visible = std::max(0, list.getHeight() - 4);
            const auto maximum = strip::maximumInsertScroll(n, list.getHeight(), compact);
            // Inverts the thumb position formula of insertThumbBounds. With 5 normal rows in a
            // list 64 px high, maximum is 42, visible 60 and the thumb 35, so a press 40 px below
            // the list's top gives 42 * (40 - 17.5 - 2) / 25 = 34.44, hence offset 34. The lower
            // limit of 1 prevents a division by zero.
            const auto jump = std::lround(static_cast<double>(maximum) * (point.y - list.getY() - thumb.getHeight() / 2.0 - 2.0)
                                          / std::max(1, visible - thumb.getHeight()));
            setScrollOffset(static_cast<int>(jump));
        }
        // Recorded after the jump, so that a drag carries on from the new offset.
        scrollDragStartY = point.y;
        scrollOffsetAtDragStart = scrollOffset;
        return true;
    }

    const auto row = strip::insertRowAt(list, n, scrollOffset, point, compact);
    if (row < 0)
        return false;
    // The X lies inside its row, so it must be tested before the row press, or pressing it would
    // arm an insert drag.
    if (strip::insertRemoveButton(strip::insertRowBounds(list, row, scrollOffset, compact), compact).contains(point))
    {
        pressedRemoveRow = row;
        return true;
    }
    pressedInsertRow = row;
    dragSourceRow = row;
    dropIndex = row;
    insertPressPosition = point;
    insertDragThresholdPassed = false;
    insertDragStarted = false;
    return true;
}

bool DesktopChannelStripComponent::insertMouseDrag(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (scrollDragActive)
    {
        const auto list = stored.insertList;
        const auto compact = isCompact();
        const auto visible = std::max(0, list.getHeight() - 4);
        const auto thumb = strip::insertThumbBounds(list, insertCount(), scrollOffset, compact);
        const auto maximum = strip::maximumInsertScroll(insertCount(), list.getHeight(), compact);
        // Measured from the press and not from the previous event, so rounding errors do not add
        // up. With maximum 42 and 25 px of thumb travel, moving 10 px scrolls by 16.8, rounded to
        // 17.
        const auto moved = std::lround(static_cast<double>(maximum) * (point.y - scrollDragStartY)
                                       / std::max(1, visible - thumb.getHeight()));
        setScrollOffset(scrollOffsetAtDragStart + static_cast<int>(moved));
        return true;
    }
    // A press on an X swallows the movement, so it cannot turn into a row drag.
    if (pressedRemoveRow >= 0)
        return true;
    if (pressedInsertRow < 0)
        return false;

    if (!insertDragThresholdPassed)
    {
        // Up to 3 px on both axes still counts as a click.
        if (std::abs(point.x - insertPressPosition.x) <= 3 && std::abs(point.y - insertPressPosition.y) <= 3)
            return true;
        // Set before the attempt, so startInsertDrag runs once per press even when it gives up.
        insertDragThresholdPassed = true;
        startInsertDrag(event);
        if (insertDragStarted)
        {
            // From here on updateInsertDropTarget supplies the index, so the one left by the press
            // is discarded.
            dropIndex = -1;
            repaint(stored.insertList);
            return true;
        }
    }
    if (!insertDragStarted)
    {
        // No container drag is running, so the index follows the mouse events directly.
        dropIndex = strip::insertDropIndexAt(stored.insertList, insertCount(), scrollOffset, point, isCompact());
        repaint(stored.insertList);
    }
    return true;
}

bool DesktopChannelStripComponent::insertMouseUp(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (scrollDragActive)
    {
        scrollDragActive = false;
        return true;
    }
    if (pressedRemoveRow >= 0)
    {
        // Copied first, because resetInsertPress clears the field.
        const auto row = pressedRemoveRow;
        resetInsertPress();
        const auto hit = strip::insertRowAt(stored.insertList, insertCount(), scrollOffset, point, isCompact());
        // The X acts on release, and only if the pointer was not dragged and is still over the X
        // of the same row.
        if (!event.mouseWasDraggedSinceMouseDown() && hit == row
            && strip::insertRemoveButton(strip::insertRowBounds(stored.insertList, row, scrollOffset, isCompact()), isCompact())
                   .contains(point)
            && onInsertRemoveClicked)
            onInsertRemoveClicked(row);
        return true;
    }
    if (pressedInsertRow < 0)
        return false;
    const auto row = pressedInsertRow;
    // Must be worked out before the reset below, which clears the threshold flag.
    const auto clicked = !insertDragThresholdPassed
                         && strip::insertRowAt(stored.insertList, insertCount(), scrollOffset, point, isCompact()) == row;
    resetInsertPress();
    repaint(stored.insertList);
    // Called last, with the press state already cleared, so a callback that changes the list meets
    // no half-finished press.
    if (clicked && onInsertClicked)
        onInsertClicked(row);
    return true;
}

namespace
{
// The insert context menu's item ids.
enum InsertContextMenuItem : int
{
    // showInsertContextMenu dispatches on these ids and not on list positions, so the entries can
    // be reordered without touching it.
    insertBypassItem = 1,
    insertRemoveItem = 2,
    insertChangeItem = 3,
};
} // namespace

std::vector<ui::DropdownMenuItem> DesktopChannelStripComponent::insertContextMenuItems(bool bypassed)
{
    std::vector<ui::DropdownMenuItem> items(3);
    items[0].id = insertBypassItem;
    items[0].text = "BYPASS";
    items[0].ticked = bypassed;
    items[1].id = insertRemoveItem;
    items[1].text = "REMOVE";
    items[2].id = insertChangeItem;
    items[2].text = "CHANGE";
    return items;
}

void DesktopChannelStripComponent::showInsertContextMenu(int row, juce::Point<int> point)
{
    if (menuOverlay == nullptr || row < 0 || row >= insertCount())
        return;
    // The strip may be deleted while the menu is open; the pointer then becomes null and the
    // choice is ignored. The row is captured as an index, so it means the position at the time of
    // opening.
    juce::Component::SafePointer<DesktopChannelStripComponent> self(this);
    showMenu(point, insertContextMenuItems(rows[static_cast<std::size_t>(row)].bypassed), [self, row](int id) {
        if (self == nullptr)
            return;
        // Hides the namespace alias of the same name for the rest of the lambda.
        auto& strip = *self;
        if (id == insertBypassItem && strip.onInsertBypassToggled)
            strip.onInsertBypassToggled(row);
        else if (id == insertRemoveItem && strip.onInsertRemoveClicked)
            strip.onInsertRemoveClicked(row);
        else if (id == insertChangeItem && strip.onInsertChangeClicked)
            strip.onInsertChangeClicked(row);
    });
}

// Hands the pressed row to the enclosing drag container. Each early return leaves
// insertDragStarted false, which makes insertMouseDrag track the pointer itself.
void DesktopChannelStripComponent::startInsertDrag(const juce::MouseEvent& event)
{
    if (dragSourceRow < 0 || dragSourceRow >= insertCount() || !target.has_value()
        || rows[static_cast<std::size_t>(dragSourceRow)].effectId.empty())
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    const juce::Point<int> imageOffset(12, 12);
    container->startDragging(insertDragDescriptionFor(dragSourceRow), this,
                             juce::ScaledImage(createInsertDragImage(dragSourceRow), 1.0), false, &imageOffset,
                             &event.source);
    // startDragging returns nothing, so the container is asked whether a drag is now running.
    insertDragStarted = container->isDragAndDropActive();
}

// An invalid row yields a fully transparent image of the usual size. A bypassed insert gets a
// fainter background and secondary text.
juce::Image DesktopChannelStripComponent::createInsertDragImage(int row) const
{
    juce::Image image(juce::Image::ARGB, 190, 34, true);
    if (row < 0 || row >= insertCount())
        return image;
    const auto& state = rows[static_cast<std::size_t>(row)];
    juce::Graphics g(image);
    const juce::Rectangle<float> bounds(0.0f, 0.0f, 190.0f, 34.0f);
    g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(state.bypassed ? 0.64f : 0.92f));
    g.fillRoundedRectangle(bounds.reduced(1.0f), 3.0f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.88f));
    // The 1 px stroke is centred 1.5 px in, so it covers the outermost pixel of the fill, which
    // starts at 1 px.
    g.drawRoundedRectangle(bounds.reduced(1.5f), 3.0f, 1.0f);
    g.setColour(theme.colour(state.bypassed ? Role::secondaryText : Role::primaryText));
    ui::drawFittedLine(g, platform::upperCaseText(state.name), { 10, 0, 170, 34 }, monoFont(10.0f, juce::Font::bold), 1.0f,
                       juce::Justification::centredLeft);
    return image;
}

// JUCE sends the item callbacks below only to targets that return true here, so a strip without a
// target, or a foreign description, gets no hover.
bool DesktopChannelStripComponent::isInterestedInDragSource(const SourceDetails& details)
{
    return target.has_value() && insertDragPayloadFromDescription(details.description).has_value();
}

void DesktopChannelStripComponent::itemDragEnter(const SourceDetails& details)
{
    updateInsertDropTarget(details.localPosition);
}

void DesktopChannelStripComponent::itemDragMove(const SourceDetails& details)
{
    updateInsertDropTarget(details.localPosition);
}

void DesktopChannelStripComponent::updateInsertDropTarget(juce::Point<int> point)
{
    if (stored.insertList.contains(point))
    {
        const auto index = strip::insertDropIndexAt(stored.insertList, insertCount(), scrollOffset, point, isCompact());
        // Skips needless repaints while the pointer stays in one slot. dropIndex alone would not
        // do, as a row press sets it too.
        if (externalDropHover && dropIndex == index)
            return;
        externalDropHover = true;
        dropIndex = index;
        repaint(stored.insertList.expanded(3));
        return;
    }
    // Over the strip but outside the list counts as leaving.
    clearDropHover();
}

void DesktopChannelStripComponent::clearDropHover()
{
    if (!externalDropHover && dropIndex < 0)
        return;
    externalDropHover = false;
    dropIndex = -1;
    repaint(stored.insertList.expanded(3));
}

void DesktopChannelStripComponent::itemDragExit(const SourceDetails&)
{
    clearDropHover();
}

// Kinds must match first; pads, groups and audio tracks must then match by id as well. For the
// sends and the master the kind alone identifies the chain.
bool DesktopChannelStripComponent::isOwnChain(const runtime::MixerInsertTarget& source) const
{
    using Kind = runtime::MixerInsertTarget::Kind;
    if (!target.has_value() || source.kind != target->kind)
        return false;
    switch (source.kind)
    {
        case Kind::Pad:
            return source.padTrackId == target->padTrackId;
        case Kind::Group:
            return source.groupId == target->groupId;
        case Kind::AudioTrack:
            return source.audioTrackId == target->audioTrackId;
        case Kind::SendA:
        case Kind::SendB:
        case Kind::Master:
            return true;
    }
    return true;
}

// Reorders within the strip's own chain, or passes an insert from another chain to
// onInsertDropped.
void DesktopChannelStripComponent::itemDropped(const SourceDetails& details)
{
    const auto payload = insertDragPayloadFromDescription(details.description);
    const auto index = strip::insertDropIndexAt(stored.insertList, insertCount(), scrollOffset, details.localPosition,
                                                isCompact());
    // Cleared before the checks, so a rejected drop leaves no hover behind either.
    externalDropHover = false;
    dropIndex = -1;
    repaint(stored.insertList.expanded(3));
    if (!payload.has_value() || index < 0 || !target.has_value())
        return;
    if (isOwnChain(payload->sourceTarget))
    {
        // Indices are slots between rows, counted with the dragged insert still in place. For
        // insert 2, slots 2 and 3 both leave it where it is, while moving insert 0 behind insert 2
        // reports slot 3.
        if (index == payload->sourceIndex || index == payload->sourceIndex + 1)
            return;
        if (onInsertMoved)
            onInsertMoved(payload->sourceIndex, index);
        return;
    }
    if (onInsertDropped)
        onInsertDropped(*payload, index);
}

} // namespace nolk::desktop
