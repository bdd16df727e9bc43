// The POOL page's pointer: pressing a card, dragging it out as a description, drag-scrolling
// a column or the sequence list, and the wheel.
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "desktop/pool/PoolWorkspaceGeometry.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

// Returns the pointer to idle, ending a card press as well as a drag-scroll. An id or sequence
// number of 0 and a group of -1 stand for "none", and the other handlers test exactly these
// values.
void DesktopPoolWorkspace::clearPressState()
{
    pressedPatternId = 0;
    pressedSequence = 0;
    pressedGroup = -1;
    pressedCardBounds = {};
    dragStarted = false;
    dragScrollGroup = -1;
    dragScrollingSequences = false;
    dragScrollStartY = 0;
    dragScrollStartOffset = 0;
}

void DesktopPoolWorkspace::mouseDown(const juce::MouseEvent& event)
{
    clearPressState();
    const auto point = event.getPosition();
    lastPointer = point;

    // The hit test reads patternCards, so the list is rebuilt first. A card scrolled partly out of
    // its column answers only where the viewport shows it.
    rebuildPatternItems();
    for (const auto& item : patternCards)
        if (item.bounds.contains(point) && groupViewportBounds(item.groupIndex).contains(point))
        {
            pressedPatternId = item.patternId;
            pressedGroup = item.groupIndex;
            pressedCardBounds = item.bounds;
            repaint();
            return;
        }

    rebuildSequenceItems();
    for (const auto& item : sequenceCards)
        if (item.bounds.contains(point) && sequenceViewportBounds().contains(point))
        {
            pressedSequence = item.sequenceNumber;
            pressedCardBounds = item.bounds;
            repaint();
            return;
        }

    // Reached only when no card was hit, so a press on the free space of a column or of the list
    // starts a drag-scroll. The offset at the press is kept as the fixed origin for the whole
    // gesture.
    for (int group = 0; group < 8; ++group)
        if (groupContentBounds(group).contains(point))
        {
            dragScrollGroup = group;
            dragScrollStartY = point.y;
            dragScrollStartOffset = groupScrollOffset(group);
            return;
        }
    if (sequenceContentBounds().contains(point))
    {
        dragScrollingSequences = true;
        dragScrollStartY = point.y;
        dragScrollStartOffset = sequenceScroll;
    }
}

void DesktopPoolWorkspace::mouseDrag(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (pressedPatternId != 0 || pressedSequence != 0)
    {
        lastPointer = point;
        // While startCardDrag gives up early, dragStarted stays false, so the next move tries
        // again and the floating copy keeps following the pointer.
        if (!dragStarted && event.getMouseDownPosition().getDistanceFrom(point) >= poolDragStartDistance)
            startCardDrag(event);
        repaint();
        return;
    }
    if (dragScrollGroup >= 0)
    {
        // Measured from the press, not from the last move: pressed at y 300 with offset 40, a
        // pointer at y 260 asks for 40 + 40 = 80, so the content follows the hand.
        scrollGroupTo(dragScrollGroup, dragScrollStartOffset + (dragScrollStartY - point.y));
        return;
    }
    if (dragScrollingSequences)
        scrollSequencesTo(dragScrollStartOffset + (dragScrollStartY - point.y));
}

void DesktopPoolWorkspace::startCardDrag(const juce::MouseEvent& event)
{
    auto* container = dragAndDropContainer();
    if (container == nullptr)
        return;
    const bool pattern = pressedPatternId != 0;
    const auto image = pattern ? createPatternDragImage(pressedPatternId, pressedGroup, pressedCardBounds)
                               : createSequenceDragImage(pressedSequence, pressedCardBounds);
    if (!image.isValid())
        return;
    const auto description = pattern ? patternDragDescription(pressedPatternId) : sequenceDragDescription(pressedSequence);
    // Places the image's corner relative to the pointer: a card at (100, 200) with the pointer at
    // (130, 215) gives (-30, -15), so the image begins exactly over the card.
    const auto offset = pressedCardBounds.getPosition() - event.getPosition();
    container->startDragging(description, this, juce::ScaledImage(image, 1.0), false, &offset, &event.source);
    // From here paint leaves out the floating copy, because the container shows the drag image
    // instead.
    dragStarted = true;
}

juce::DragAndDropContainer* DesktopPoolWorkspace::dragAndDropContainer() const
{
    return juce::DragAndDropContainer::findParentDragContainerFor(const_cast<DesktopPoolWorkspace*>(this));
}

void DesktopPoolWorkspace::mouseUp(const juce::MouseEvent&)
{
    clearPressState();
    repaint();
}

void DesktopPoolWorkspace::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto point = event.getPosition();
    // Positive wheel movement gives a positive step, which is subtracted below and so moves
    // towards the start of the content.
    const int step = static_cast<int>(std::lround(wheel.deltaY * static_cast<float>(poolWheelStep)));
    for (int group = 0; group < 8; ++group)
        if (groupContentBounds(group).contains(point))
        {
            scrollGroupTo(group, groupScrollOffset(group) - step);
            return;
        }
    if (sequenceContentBounds().contains(point))
        scrollSequencesTo(sequenceScroll - step);
}

} // namespace nolk::desktop
