// Presses and releases on the cells, and the bookkeeping that pairs each release with its press.
#include "ui/pads/PadGridComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/pads/PadChordsMapper.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadNotesMapper.h"
#include "ui/pads/PadSlicesMapper.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

// Each mode owns 16 ids from its base: NOTES 1 to 16, LEVELS 101 to 116, CHORDS 201 to 216, while
// PADS uses 0. Overlapping ranges would let a release in one mode end another mode's press.
// chordsPlaybackCellFor repeats the chord range as literals.
constexpr int notesTriggerBase = 1;
constexpr int levelsTriggerBase = 101;
constexpr int chordsTriggerBase = 201;

// The pad and trigger id alone identify the press being ended; note, velocity and chord fields
// keep their defaults.
PadAuditionRequest releaseRequest(const domain::PadTrackId& padTrackId, int triggerId)
{
    PadAuditionRequest request;
    request.padTrackId = padTrackId;
    request.gesture = PadAuditionGesture::release;
    request.triggerId = triggerId;
    return request;
}

} // namespace

void PadGridComponent::handlePadPressed(std::size_t cellIndex, const juce::MouseEvent& event)
{
    switch (padMode)
    {
        case PadMode::pads:
            handlePadsModePress(cellIndex, event);
            break;
        case PadMode::notes:
            requestNotesAudition(cellIndex, PadAuditionGesture::press);
            break;
        case PadMode::chords:
            requestChordsAudition(cellIndex, PadAuditionGesture::press);
            break;
        case PadMode::levels:
            requestLevelsAudition(cellIndex, PadAuditionGesture::press);
            break;
        case PadMode::slices:
            requestSliceTrigger(cellIndex);
            break;
    }
}

// The mode at release time picks the route. SLICES has nothing to do because requestSliceTrigger
// records no pressed entry.
void PadGridComponent::handlePadReleased(std::size_t cellIndex, const juce::MouseEvent& event)
{
    switch (padMode)
    {
        case PadMode::pads:
            handlePadsModeRelease(cellIndex, event);
            break;
        case PadMode::notes:
            requestNotesAudition(cellIndex, PadAuditionGesture::release);
            break;
        case PadMode::chords:
            requestChordsAudition(cellIndex, PadAuditionGesture::release);
            break;
        case PadMode::levels:
            requestLevelsAudition(cellIndex, PadAuditionGesture::release);
            break;
        case PadMode::slices:
            break;
    }
}

void PadGridComponent::handlePadsModePress(std::size_t cellIndex, const juce::MouseEvent& event)
{
    const auto* pad = padAt(cellIndex);
    if (pad == nullptr)
        return;
    // The id is copied because selecting may rebuild the cells and leave the pointer stale; pad is
    // not used after this line.
    const auto id = pad->id();
    const auto result
        = resolvePadInteraction({ platform, virtualShiftActive, event.mods.isShiftDown(), false });
    if (result.selectPad)
    {
        if (onPadSelected)
            onPadSelected(id);
        session.selectPadTrack(id);
    }
    // Set even when the pad below cannot start a drag, so a copy press without movement still asks
    // for the context on release.
    pressArmedCopyDrag = result.armCopyDrag;
    pressDragged = false;
    if (result.armCopyDrag)
    {
        // Selecting may have rebuilt the cells: look the pad up again by its id.
        const auto* current = session.findPadTrack(id);
        if (current != nullptr && canStartCopyDrag(*current))
        {
            copyDrag.sourcePadTrackId = id;
            copyDrag.hoveredTarget.reset();
            copyDrag.armed = true;
            copyDrag.active = false;
        }
        return;
    }
    if (result.audition && onPadAuditionRequested)
    {
        PadAuditionRequest press;
        press.padTrackId = id;
        sendAudition(press);
        // PADS entries all share trigger 0, so the pad id alone tells them apart.
        markAuditionPressed(id, 0);
    }
}

void PadGridComponent::handlePadsModeRelease(std::size_t cellIndex, const juce::MouseEvent& event)
{
    const auto* pad = padAt(cellIndex);
    if (pad == nullptr)
        return;
    const auto id = pad->id();
    // An active drag is finished at the pointer, converted to the grid's own coordinates, and then
    // neither plays nor asks for the context.
    if (copyDrag.active)
    {
        finishCopyDragAtPosition(event.getEventRelativeTo(this).getPosition());
        clearCopyGesture();
        return;
    }
    clearCopyDragState(true);
    if (pressArmedCopyDrag)
    {
        // Read before clearCopyGesture resets it; the context request goes out only for a press
        // that was not dragged.
        const auto dragged = pressDragged;
        clearCopyGesture();
        if (! dragged && onPadContextRequested)
            onPadContextRequested({ id });
        return;
    }
    if (! onPadAuditionRequested)
        return;
    // True means the matching press was found and its release sent, which is the normal end of a
    // click.
    if (releaseAuditionPressed(id, 0))
        return;
    // The press reached another pad (the group or the row order changed meanwhile): sound the
    // pad under the pointer once so the release is never silent.
    PadAuditionRequest press;
    press.padTrackId = id;
    sendAudition(press);
    sendAudition(releaseRequest(id, 0));
}

void PadGridComponent::requestNotesAudition(std::size_t cellIndex, PadAuditionGesture gesture)
{
    requestModeAudition(cellIndex, gesture, notesTriggerBase, activeNotesPadIndex, session.selectedPadTrack());
}

void PadGridComponent::requestChordsAudition(std::size_t cellIndex, PadAuditionGesture gesture)
{
    requestModeAudition(cellIndex, gesture, chordsTriggerBase, activeChordsPadIndex, findSourcePad(chordsSourcePad));
}

void PadGridComponent::requestLevelsAudition(std::size_t cellIndex, PadAuditionGesture gesture)
{
    requestModeAudition(cellIndex, gesture, levelsTriggerBase, activeLevelsPadIndex, findSourcePad(levelsSourcePad));
}

// Shared path for NOTES, CHORDS and LEVELS: triggerBase selects both the id range and which
// request fields the cell fills. A release ends the recorded press; a press moves the highlight,
// checks the pad, sends the request and records it.
void PadGridComponent::requestModeAudition(std::size_t cellIndex, PadAuditionGesture gesture, int triggerBase,
                                           std::optional<std::size_t>& activeCell,
                                           const domain::PadTrackModel* played)
{
    // Cell 3 in LEVELS gives 104.
    const auto triggerId = static_cast<int>(cellIndex) + triggerBase;
    if (gesture == PadAuditionGesture::release)
    {
        // Matched by trigger id alone, because the source or selected pad may have changed since
        // the press. The release must go to the pad that was pressed, and an unrecorded trigger
        // sends nothing.
        const auto entry = std::find_if(pressedAuditions.begin(), pressedAuditions.end(),
                                        [triggerId](const PressedAudition& a) { return a.triggerId == triggerId; });
        if (entry != pressedAuditions.end())
        {
            // Copied out because releaseAuditionPressed erases the entry it lives in.
            const auto padTrackId = entry->padTrackId;
            releaseAuditionPressed(padTrackId, triggerId);
        }
        return;
    }

    // Runs before the playable check below, so on desktop the highlight moves even if nothing can
    // sound.
    if (platform == PadInteractionPlatform::desktop && activeCell != std::optional { cellIndex })
    {
        activeCell = cellIndex;
        refreshPads();
        // The refresh may have rebuilt the model pointers: find the played pad again.
        played = triggerBase == notesTriggerBase    ? session.selectedPadTrack()
                 : triggerBase == chordsTriggerBase ? findSourcePad(chordsSourcePad)
                                                    : findSourcePad(levelsSourcePad);
    }
    if (played == nullptr || ! isPlayablePadSource(*played) || ! onPadAuditionRequested)
        return;

    PadAuditionRequest request;
    request.padTrackId = played->id();
    request.triggerId = triggerId;
    if (triggerBase == notesTriggerBase)
        request.semitoneOffset = semitoneOffsetForPadIndex(cellIndex, notesOctaveForCells());
    else if (triggerBase == levelsTriggerBase)
        request.velocity = velocityForPadIndex(cellIndex);
    else
    {
        request.semitoneOffset = 12 * chordsOctaveOffset;
        const auto chord = chordForPadIndex(cellIndex);
        // Limits the copy to what the request's array can hold; further intervals are dropped.
        const auto count = std::min<std::size_t>(chord.intervalCount, request.chordIntervals.size());
        std::copy_n(chord.intervals.begin(), count, request.chordIntervals.begin());
        request.chordIntervalCount = static_cast<int>(count);
    }
    const auto padTrackId = request.padTrackId;
    sendAudition(request);
    markAuditionPressed(padTrackId, triggerId);
}

void PadGridComponent::requestSliceTrigger(std::size_t cellIndex)
{
    if (! chopSourcePad.has_value() || ! onChopSliceTriggerRequested)
        return;
    // padIndexForCell is applied here as in refreshSliceCells, so a cell triggers the number it
    // shows. The number is not compared with the cue count, so a cell past the last slice also
    // sends its request.
    onChopSliceTriggerRequested(
        { *chopSourcePad, PadAuditionGesture::press, sliceNumberForPadIndex(padIndexForCell(cellIndex), slicePage) });
}

void PadGridComponent::sendAudition(const PadAuditionRequest& request)
{
    if (onPadAuditionRequested)
        onPadAuditionRequested(request);
}

void PadGridComponent::markAuditionPressed(const domain::PadTrackId& padTrackId, int triggerId)
{
    // One entry per pad and trigger, so a repeated press still needs only one release to clear it.
    if (! isAuditionPressed(padTrackId, triggerId))
        pressedAuditions.push_back({ padTrackId, triggerId });
}

bool PadGridComponent::releaseAuditionPressed(const domain::PadTrackId& padTrackId, int triggerId)
{
    const auto entry = std::find_if(pressedAuditions.begin(), pressedAuditions.end(), [&](const PressedAudition& a) {
        return a.triggerId == triggerId && a.padTrackId.value() == padTrackId.value();
    });
    if (entry == pressedAuditions.end())
        return false;
    // Copied, then erased before the callback runs, so a callback that releases this press again
    // finds it gone.
    const auto released = *entry;
    pressedAuditions.erase(entry);
    sendAudition(releaseRequest(released.padTrackId, released.triggerId));
    return true;
}

void PadGridComponent::releaseAllAuditionPressed()
{
    // The list is moved aside before the callbacks run, so one that presses or releases a pad
    // cannot disturb the loop. The clear is needed because a moved-from container has no
    // guaranteed content. With no callback set the entries are simply dropped.
    const auto pressed = std::move(pressedAuditions);
    pressedAuditions.clear();
    if (onPadAuditionRequested)
        for (const auto& entry : pressed)
            sendAudition(releaseRequest(entry.padTrackId, entry.triggerId));
}

bool PadGridComponent::isAuditionPressed(const domain::PadTrackId& padTrackId, int triggerId) const
{
    return std::any_of(pressedAuditions.begin(), pressedAuditions.end(), [&](const PressedAudition& a) {
        return a.triggerId == triggerId && a.padTrackId.value() == padTrackId.value();
    });
}

// Resets the two press flags only; copyDrag keeps its state.
void PadGridComponent::clearCopyGesture()
{
    pressArmedCopyDrag = false;
    pressDragged = false;
}

} // namespace nolk::ui
