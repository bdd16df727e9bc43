// Copying a pad onto another by dragging it with the copy modifier, and handing a sample pad
// pulled out of the page to the song timeline as an ordinary drag.
#include "ui/pads/PadGridComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/padeditor/PadTimelineRenderDragDescription.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

// Both limits are inclusive: a desktop drag starts at 7 pixels, not 6, and a touch drag at 420
// milliseconds.
constexpr int desktopDragStartDistance = 7;
constexpr int touchDragStartMilliseconds = 420;

juce::String twoDigitPadNumber(int number)
{
    return juce::String(number).paddedLeft('0', 2);
}

// "GROUP B PAD 05": group 1 is A.
juce::String padCopyLabel(const domain::PadTrackId& id)
{
    // Character 65 is A, so group 2 gives 64 + 2 = 66, which is B. Letters come out only for
    // groups 1 to 26.
    return "GROUP " + juce::String::charToString(static_cast<juce::juce_wchar>(64 + id.groupNumber())) + " PAD "
           + twoDigitPadNumber(id.padNumber());
}

} // namespace

bool PadGridComponent::canStartCopyDrag(const domain::PadTrackModel& pad)
{
    // A sample needs both its asset id and its package path. A MIDI instrument qualifies even
    // without an output, which isPlayablePadSource would refuse.
    if (const auto* sample = pad.audioSampleSource())
        return ! sample->asset.assetId.empty() && ! sample->asset.packageRelativeAssetPath.empty();
    return pad.instrumentPluginSource() != nullptr || pad.midiInstrumentSource() != nullptr;
}

void PadGridComponent::clearCopyDragState(bool notify)
{
    // Read before the reset wipes it. The state is already clear when the owner is called, so a
    // nested call does not notify again.
    const auto wasRunning = copyDrag.armed || copyDrag.active;
    copyDrag = {};
    if (notify && wasRunning && onCopyDragEnded)
        onCopyDragEnded();
    updateCopyDragFeedback();
}

// Takes an armed drag to active once the threshold is passed, then follows the pointer until
// release or until the timeline drag takes over.
void PadGridComponent::handlePadDragged(std::size_t, const juce::MouseEvent& event)
{
    if (padMode != PadMode::pads || ! (copyDrag.armed || copyDrag.active))
        return;
    // Looked up again on every event, because the pad can vanish or lose its source during the
    // drag.
    const auto* source = session.findPadTrack(copyDrag.sourcePadTrackId);
    if (source == nullptr || ! canStartCopyDrag(*source))
    {
        clearCopyDragState(true);
        return;
    }
    if (! copyDrag.active)
    {
        // On touch only the length of the press counts, not the distance, and it is checked when a
        // drag event arrives.
        const auto started = platform == PadInteractionPlatform::desktop
                                 ? event.getDistanceFromDragStart() >= desktopDragStartDistance
                                 : event.getLengthOfMousePress() >= touchDragStartMilliseconds;
        if (! started)
            return;
        copyDrag.active = true;
        pressDragged = true;
    }
    // The event is relative to the pressed cell, while hit testing needs grid coordinates.
    const auto position = event.getEventRelativeTo(this).getPosition();
    updateHoveredCopyTarget(position);
    // Called on every move of an active drag, even over a pad. Without a callback the pointer
    // counts as off the page, so leaving the grid is enough to try the timeline drag.
    const auto overPage = onCopyDragMoved ? onCopyDragMoved(position) : false;
    if (! copyDrag.hoveredTarget.has_value() && ! getLocalBounds().contains(position) && ! overPage
        && startPadTimelineRenderDrag(event))
        return;
    updateCopyDragFeedback();
}

void PadGridComponent::updateHoveredCopyTarget(juce::Point<int> gridPosition)
{
    // Reset first, so that moving into a gap, off the grid or back onto the source leaves no stale
    // target.
    copyDrag.hoveredTarget.reset();
    const auto cellIndex = padIndexAtGridPosition(gridPosition);
    if (! cellIndex.has_value())
        return;
    const auto* pad = padAt(*cellIndex);
    if (pad != nullptr && pad->id().value() != copyDrag.sourcePadTrackId.value())
        copyDrag.hoveredTarget = pad->id();
}

void PadGridComponent::updateHoveredCopyTarget(const juce::MouseEvent& event)
{
    updateHoveredCopyTarget(event.getEventRelativeTo(this).getPosition());
}

void PadGridComponent::finishCopyDragAtPosition(juce::Point<int> gridPosition)
{
    if (! copyDrag.active)
        return;
    updateHoveredCopyTarget(gridPosition);
    // Source and target are copied out because the clearing below resets both. Clearing before the
    // copy means that a pad change reported during it finds no drag left to end.
    const auto source = copyDrag.sourcePadTrackId;
    const auto target = copyDrag.hoveredTarget;
    clearCopyDragState(true);
    if (target.has_value() && target->value() != source.value())
        performCopy(source, *target);
}

void PadGridComponent::finishCopyDrag(const juce::MouseEvent& event)
{
    finishCopyDragAtPosition(event.getEventRelativeTo(this).getPosition());
}

void PadGridComponent::performCopy(domain::PadTrackId source, domain::PadTrackId target)
{
    if (onProjectGestureBegin)
        onProjectGestureBegin("Copy pad from " + padCopyLabel(source) + " to " + padCopyLabel(target));
    // Read after the begin callback, so a generation change made there is already included.
    // Whatever the copy returns, the gesture is closed by finish or by cancel.
    const auto generation = session.getModelGeneration();
    const auto changed = session.copyPadSourceAndSettings(source, target, generation, generation);
    if (changed)
    {
        if (onProjectGestureFinish)
            onProjectGestureFinish();
    }
    else if (onProjectGestureCancel)
        onProjectGestureCancel();
}

bool PadGridComponent::startPadTimelineRenderDrag(const juce::MouseEvent& event)
{
    // All the refusals come before anything is changed, so on false the copy drag is intact and
    // the caller carries on with it.
    if (platform != PadInteractionPlatform::desktop)
        return false;
    const auto* pad = session.findPadTrack(copyDrag.sourcePadTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return false;
    const auto description = padTimelineRenderDragDescription(pad->id(), padTimelineRenderDragLabel(*pad));
    const auto image = createPadTimelineRenderDragImage(*pad);
    // Puts the pointer 12 pixels inside the image's top left corner instead of at its centre.
    const juce::Point<int> offset { -12, -12 };
    container->startDragging(description, this, juce::ScaledImage(image, 1.0), true, &offset, &event.source);
    // Ends the copy drag so that releasing the button cannot also copy the pad; the owner is told
    // through onCopyDragEnded.
    clearCopyDragState(true);
    pressDragged = true;
    return true;
}

juce::Image PadGridComponent::createPadTimelineRenderDragImage(const domain::PadTrackModel& pad) const
{
    juce::Image image(juce::Image::ARGB, 168, 40, true);
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat();
    const auto accent = theme.colour(ThemeColourRole::accent);
    g.setColour(accent.withAlpha(0.24f));
    g.fillRoundedRectangle(bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max(bounds.getWidth() - 2.0f, 0.0f),
                           std::max(bounds.getHeight() - 2.0f, 0.0f), 3.0f);
    g.setColour(accent.withAlpha(0.95f));
    // The 1.2 wide line is centred on its path, so an inset of 1.5 puts its outer edge at 1.5 -
    // 0.6 = 0.9, inside the image and not cut off.
    g.drawRoundedRectangle(bounds.getX() + 1.5f, bounds.getY() + 1.5f, std::max(bounds.getWidth() - 3.0f, 0.0f),
                           std::max(bounds.getHeight() - 3.0f, 0.0f), 3.0f, 1.2f);
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    const auto area = image.getBounds();
    drawLeftSpacedText(g, "PAD " + twoDigitPadNumber(pad.id().padNumber()) + " -> SONG",
                       { area.getX() + 8, area.getY(), std::max(area.getWidth() - 16, 0), area.getHeight() },
                       monoFont(10.0f, 1), 1.0f);
    return image;
}

} // namespace nolk::ui
