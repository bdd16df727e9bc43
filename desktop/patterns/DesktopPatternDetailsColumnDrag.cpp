/*
 * Lets the pattern be dragged from its preview card. The flags dragArmed and dragStarted carry the
 * state from one mouse event to the next: the press decides whether a drag may start, the moves
 * start it and the release clears both. The image and the description are made from the edited
 * pattern when the drag starts, not at the press.
 */
#include "desktop/patterns/DesktopPatternDetailsColumn.h"

#include "desktop/patterns/PatternDragCard.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/patterns/StepsPageLayout.h"
#include "sequencer/Pattern.h"

// The preview card is the drag source of the pattern: a press on it arms the drag, a move of
// 5 px starts it once.

namespace nolk::desktop
{

void DesktopPatternDetailsColumn::mouseDown(const juce::MouseEvent& event)
{
    dragStarted = false;
    // Without events no card is drawn, so a press on the empty area must not arm a drag.
    dragArmed = patternDragPressHits(previewArea, event.getPosition()) && host.getAuditionEngine() != nullptr
                && editedPattern() != nullptr && patternHasEvents();
}

void DesktopPatternDetailsColumn::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragArmed || dragStarted || event.getDistanceFromDragStart() < 5)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&page);
    // dragStarted is still false here, so the next move tries again.
    if (container == nullptr)
        return;
    const auto area = patternDragImageArea(previewArea);
    const auto image = createPatternDragImage(area);
    // The offset runs from the pointer to the image's top left corner. With the image at x 600 and
    // the pointer at 640 it is -40, which keeps the picture where the card was gripped.
    const auto offset = juce::Point<int>(area.getX() - event.getPosition().x, area.getY() - event.getPosition().y);
    container->startDragging(patternDragDescription(), &page, juce::ScaledImage(image, 1.0), false, &offset,
                             &event.source);
    dragStarted = true;
}

void DesktopPatternDetailsColumn::mouseUp(const juce::MouseEvent&)
{
    dragArmed = false;
    dragStarted = false;
}

juce::Image DesktopPatternDetailsColumn::createPatternDragImage(juce::Rectangle<int> area) const
{
    const auto* pattern = editedPattern();
    // An empty area cannot hold an image, so the result is a null one.
    if (pattern == nullptr || area.isEmpty())
        return {};
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g(image);
    // The image has its own origin, so the card is drawn into the image's bounds and not at
    // `area`.
    drawPatternDragCard(g, image.getBounds(), patternTitleText(), pattern->bars, pattern->signatureNumerator,
                        pattern->signatureDenominator, pattern->groupIndex, patternPreviewNotesForPattern(*pattern),
                        theme, true, std::nullopt);
    return image;
}

juce::var DesktopPatternDetailsColumn::patternDragDescription() const
{
    const auto* pattern = editedPattern();
    // The caller gets a description in either case, an empty one if the pattern is gone.
    return pattern != nullptr ? makePatternDragDescription(*pattern, patternTitleText())
                              : makeEmptyPatternDragDescription();
}

} // namespace nolk::desktop
