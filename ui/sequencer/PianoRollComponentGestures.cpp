// The mouse gestures of the five tools and the two scroll bars, and when each callback fires.
#include "ui/sequencer/PianoRollComponent.h"

#include <algorithm>
#include <cstdlib>

namespace nolk::ui::sequencer
{

// True for the modes whose drag functions write to the note list. Erase is left out because it
// reports each note immediately and previews nothing.
bool PianoRollComponent::hasActivePreviewDrag() const noexcept
{
    return dragMode == DragMode::singleMove || dragMode == DragMode::groupMove || dragMode == DragMode::drawLength
           || dragMode == DragMode::lengthStart || dragMode == DragMode::lengthEnd;
}

// Turns the pointer position into a note length for both drawing and dragging the end edge. The
// result is at least 1, even when the pointer is left of the start.
std::int64_t PianoRollComponent::endDragLength(std::int64_t start, int x) const
{
    auto length = std::min(lengthTicks, tickAtX(x)) - start;
    // Rounds to the nearest multiple of the snap, with one step as the minimum. With snap 24, a
    // raw length of 35 gives 24 and 40 gives 48; a negative one gives 24.
    if (snapTicks > 0)
        length = snapTicks * std::max<std::int64_t>(1, (length + snapTicks / 2) / snapTicks);
    if (length <= 0)
        return 1;
    // The rounding can pass the end of the range, so the length is cut there and need not be a
    // multiple of the snap. A start of 760 in 768 ticks leaves 8.
    return std::min(length, std::max<std::int64_t>(1, lengthTicks - start));
}

int PianoRollComponent::moveRowAtY(int y) const
{
    // Keeps the pointer within the grid's height, so a drag above or below it stays on the
    // outermost visible row. The last grid pixel is at height - 27, just above the scroll bar; the
    // inner max keeps the clamp limits in order in a very low component.
    return noteAtY(std::clamp(y, headerHeight, std::max(headerHeight, getHeight() - 27)));
}

void PianoRollComponent::mouseDown(const juce::MouseEvent& event)
{
    // A press that starts nothing must leave the mode at none, so that the following drag and
    // release do nothing.
    dragMode = DragMode::none;
    downPosition = event.getPosition();
    const int x = downPosition.x;
    const int y = downPosition.y;
    const int w = getWidth();
    const int h = getHeight();

    // The scroll bars are tested before the grid and work with every tool. The corner where they
    // would meet belongs to neither.
    if (x >= keyColumnWidth && x < w - scrollBarSize && y >= h - std::min(h, scrollBarSize) && y < h)
    {
        dragMode = DragMode::horizontalScroll;
        scrollTickAtDown = scrollTick;
        return;
    }
    if (x >= w - std::min(w, scrollBarSize) && x < w && y >= headerHeight && y < h - scrollBarSize)
    {
        dragMode = DragMode::verticalScroll;
        scrollRowAtDown = scrollRow;
        return;
    }
    if (!(x >= keyColumnWidth && x < w - scrollBarSize && y >= headerHeight && y < h - scrollBarSize))
        return;

    switch (tool)
    {
        case Tool::DRAW: pressDraw(downPosition); break;
        case Tool::ERASE: pressErase(downPosition); break;
        case Tool::SELECT: pressSelect(downPosition); break;
        case Tool::MOVE: pressMove(downPosition); break;
        case Tool::LENGTH: pressLength(downPosition); break;
    }
}

void PianoRollComponent::pressDraw(juce::Point<int> point)
{
    // Pressing an existing note starts no edit, so no bracket is opened.
    if (noteAt(point) != nullptr)
        return;
    const auto tick = snapTick(tickAtX(point.x));
    if (tick < 0 || tick >= lengthTicks)
        return;
    const int note = noteAtY(point.y);
    // Moves a late start back so that one snap step fits: with 768 ticks and snap 24 the latest
    // start is 744.
    const auto start = std::min(tick, std::max<std::int64_t>(0, lengthTicks - effectiveSnap()));
    if (onEditBegin)
        onEditBegin();
    const std::uint64_t id = onAddNote ? onAddNote(start, note) : 0;
    // Without a new note the mode stays none and the release would not call onEditEnd, so the
    // bracket has to be closed here.
    if (id == 0)
    {
        if (onEditEnd)
            onEditEnd();
        return;
    }
    // Nothing is added to the widget's own list here. The length drag takes effect once the owner
    // has supplied a list containing this id.
    dragMode = DragMode::drawLength;
    draggedNoteId = id;
    drawStart = start;
}

void PianoRollComponent::pressErase(juce::Point<int> point)
{
    // Set even when the press hits no note, so a stroke may begin on empty ground and erase the
    // notes it crosses. The whole stroke shares one edit bracket.
    dragMode = DragMode::erase;
    if (onEditBegin)
        onEditBegin();
    if (const auto* note = noteAt(point); note != nullptr && onEraseNote)
        onEraseNote(note->id);
}

void PianoRollComponent::pressSelect(juce::Point<int> point)
{
    if (const auto* note = noteAt(point))
    {
        // Adds to the existing selection, and the drag goes on adding the notes it passes.
        dragMode = DragMode::select;
        addToSelection(note->id);
        return;
    }
    // The mode stays none here, so a drag that begins on empty ground selects nothing.
    clearSelection();
}

void PianoRollComponent::pressMove(juce::Point<int> point)
{
    const auto* note = noteAt(point);
    if (note == nullptr)
        return;
    draggedNoteId = note->id;
    // For a note starting at 96 pressed at tick 110 this is 14; with the pointer later at 158 the
    // start becomes 144 before snapping.
    grabOffset = tickAtX(point.x) - note->startTick;
    // Grabbing one of several selected notes moves them all. Grabbing any other note makes it the
    // only selection and moves it alone.
    if (isSelected(note->id) && selectionCount > 1)
    {
        dragMode = DragMode::groupMove;
        anchorStart = note->startTick;
        anchorNote = note->note;
        appliedDeltaTicks = 0;
        appliedDeltaNotes = 0;
        // The limits start at the opposite extremes so that the first selected note replaces them.
        boundsSmallestStart = lengthTicks;
        boundsLargestEnd = 0;
        boundsLowestNote = 127;
        boundsHighestNote = 0;
        for (const auto& candidate : notes)
        {
            if (!isSelected(candidate.id))
                continue;
            boundsSmallestStart = std::min(boundsSmallestStart, candidate.startTick);
            boundsLargestEnd = std::max(boundsLargestEnd, candidate.startTick + candidate.lengthTicks);
            boundsLowestNote = std::min(boundsLowestNote, candidate.note);
            boundsHighestNote = std::max(boundsHighestNote, candidate.note);
        }
    }
    else
    {
        const auto id = note->id;
        clearSelection();
        addToSelection(id);
        dragMode = DragMode::singleMove;
    }
    if (onEditBegin)
        onEditBegin();
    repaint();
}

void PianoRollComponent::pressLength(juce::Point<int> point)
{
    // The edges can be grabbed only when exactly one note is selected, so a first press selects
    // the note and a second one can resize it.
    if (selectionCount == 1)
    {
        if (const auto* note = findNote(selection[0]))
        {
            const auto r = noteRectangle(*note);
            if (point.y >= r.getY() - 6 && point.y <= r.getBottom() + 6)
            {
                // The start edge is tested first and wins where both zones overlap. On a note 20
                // pixels wide, a press up to 14 pixels from the left takes the start, and one
                // further right takes the end.
                if (std::abs(point.x - r.getX()) <= 14)
                {
                    dragMode = DragMode::lengthStart;
                    draggedNoteId = note->id;
                    // The end is held while the start moves, and is cut to the range if the note
                    // runs past it.
                    fixedEnd = std::min(note->startTick + note->lengthTicks, lengthTicks);
                    if (onEditBegin)
                        onEditBegin();
                    return;
                }
                if (std::abs(r.getRight() - point.x) <= 14)
                {
                    dragMode = DragMode::lengthEnd;
                    draggedNoteId = note->id;
                    drawStart = note->startTick;
                    if (onEditBegin)
                        onEditBegin();
                    return;
                }
            }
        }
    }
    // Away from the edges the press only replaces the selection and opens no edit. With no note
    // under the pointer the id is 0.
    const auto* under = noteAt(point);
    const auto id = under != nullptr ? under->id : 0;
    selectionCount = 0;
    addToSelection(id);
    repaint();
}

void PianoRollComponent::mouseDrag(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    switch (dragMode)
    {
        case DragMode::horizontalScroll:
        {
            const int w = getWidth();
            // Measured from the scroll position at the press, so rounding does not build up over
            // many events. At width 458 and 768 ticks, 10 pixels scroll 10 * 768 / 384 = 20 ticks.
            // The width test keeps the divisor above zero.
            scrollTick = w < 75 ? 0
                                : scrollTickAtDown
                                      + static_cast<std::int64_t>(point.x - downPosition.x) * lengthTicks / (w - 74);
            clampScroll();
            notifyViewChanged();
            repaint();
            break;
        }
        case DragMode::verticalScroll:
        {
            const int h = getHeight();
            const int rows = highestNote - lowestNote + 1;
            // The same scheme in rows: at height 178 with 128 rows, 10 pixels scroll 10 rows.
            scrollRow = h < 51 ? 0 : scrollRowAtDown + (point.y - downPosition.y) * rows / (h - 50);
            clampScroll();
            repaint();
            break;
        }
        case DragMode::drawLength: dragDrawLength(point); break;
        case DragMode::erase:
            // The id is passed by value, so the call does not depend on the note staying in the
            // list.
            if (const auto* note = noteAt(point); note != nullptr && onEraseNote)
                onEraseNote(note->id);
            break;
        case DragMode::select:
            if (const auto* note = noteAt(point))
                addToSelection(note->id);
            break;
        case DragMode::singleMove: dragSingleMove(point); break;
        case DragMode::groupMove: dragGroupMove(point); break;
        case DragMode::lengthStart: dragLengthStart(point); break;
        case DragMode::lengthEnd: dragLengthEnd(point); break;
        case DragMode::none: break;
    }
}

void PianoRollComponent::dragDrawLength(juce::Point<int> point)
{
    // A click with a slightly unsteady hand keeps the length the owner gave the note. The distance
    // is taken from the press, so coming back within 8 pixels leaves the last length in place.
    if (std::abs(point.x - downPosition.x) < 8)
        return;
    const auto grid = gridBounds();
    // Near the left or right edge the view scrolls by one step per drag event, before the length
    // is measured. A pointer held still sends no events and does not scroll.
    if (point.x > grid.getRight() - 16)
        scrollTick += effectiveSnap();
    else if (point.x < grid.getX() + 16)
        scrollTick -= effectiveSnap();
    clampScroll();
    repaint();
    if (auto* note = findNote(draggedNoteId))
    {
        const auto length = endDragLength(drawStart, point.x);
        if (length != note->lengthTicks)
        {
            note->lengthTicks = length;
            repaint();
        }
    }
}

void PianoRollComponent::dragSingleMove(juce::Point<int> point)
{
    auto* note = findNote(draggedNoteId);
    if (note == nullptr)
        return;
    const auto tick = snapTick(tickAtX(point.x) - grabOffset);
    // Keeps the whole note inside the range: a length of 96 in 768 ticks allows starts up to 672.
    // A note longer than the range is held at 0.
    const auto start = std::clamp<std::int64_t>(
        tick, 0, std::max<std::int64_t>(0, lengthTicks - std::max<std::int64_t>(1, note->lengthTicks)));
    const int row = moveRowAtY(point.y);
    if (start != note->startTick || row != note->note)
    {
        note->startTick = start;
        note->note = row;
        repaint();
    }
}

void PianoRollComponent::dragGroupMove(juce::Point<int> point)
{
    const auto tick = snapTick(tickAtX(point.x) - grabOffset);
    const auto lowTicks = -boundsSmallestStart;
    // Limits the delta for the group as a whole, so the distances between its notes are kept. A
    // group from 48 to 192 in 768 ticks can move by -48 to 576. If it is longer than the range,
    // both limits become equal, which keeps the clamp valid.
    const auto deltaTicks = std::clamp(tick - anchorStart, lowTicks, std::max(lengthTicks - boundsLargestEnd, lowTicks));
    const int lowNotes = lowestNote - boundsLowestNote;
    const int deltaNotes = std::clamp(moveRowAtY(point.y) - anchorNote, lowNotes,
                                      std::max(highestNote - boundsHighestNote, lowNotes));
    if (deltaTicks == appliedDeltaTicks && deltaNotes == appliedDeltaNotes)
        return;
    for (auto& note : notes)
    {
        if (!isSelected(note.id))
            continue;
        // The notes already carry the earlier delta, so only the difference is added: going from
        // 24 to 72 moves each by 48.
        note.startTick += deltaTicks - appliedDeltaTicks;
        note.note += deltaNotes - appliedDeltaNotes;
    }
    appliedDeltaTicks = deltaTicks;
    appliedDeltaNotes = deltaNotes;
    repaint();
}

void PianoRollComponent::dragLengthStart(juce::Point<int> point)
{
    auto* note = findNote(draggedNoteId);
    if (note == nullptr)
        return;
    const auto end = std::min(fixedEnd, lengthTicks);
    const auto tick = snapTick(tickAtX(point.x));
    // Leaves at least one step before the fixed end: with the end at 192 and snap 24 the latest
    // start is 168. If the end is at 10, the start is 0 and the length 10.
    const auto start = std::clamp<std::int64_t>(tick, 0, std::max<std::int64_t>(0, end - effectiveSnap()));
    const auto length = end - start;
    if (start != note->startTick || length != note->lengthTicks)
    {
        note->startTick = start;
        note->lengthTicks = length;
        repaint();
    }
}

void PianoRollComponent::dragLengthEnd(juce::Point<int> point)
{
    auto* note = findNote(draggedNoteId);
    if (note == nullptr)
        return;
    const auto length = endDragLength(note->startTick, point.x);
    if (length != note->lengthTicks)
    {
        note->lengthTicks = length;
        repaint();
    }
}

void PianoRollComponent::mouseUp(const juce::MouseEvent&)
{
    release();
}

void PianoRollComponent::release()
{
    const auto mode = dragMode;
    const auto id = draggedNoteId;
    // The owner's writes refresh the notes during the callbacks: copy what is reported first.
    const auto* note = findNote(id);
    const std::optional<Note> dragged = note != nullptr ? std::optional<Note>(*note) : std::nullopt;
    switch (mode)
    {
        case DragMode::drawLength:
            if (dragged && onSetNoteLength)
                onSetNoteLength(id, dragged->lengthTicks);
            break;
        case DragMode::singleMove:
            if (dragged && onMoveNote)
                onMoveNote(id, dragged->startTick, dragged->note);
            break;
        case DragMode::groupMove:
            // A group that ends where it began is not reported, though its edit bracket is still
            // closed below.
            if (selectionCount > 0 && (appliedDeltaTicks != 0 || appliedDeltaNotes != 0) && onMoveNotes)
            {
                // A copy of the ids keeps the array valid even if the callback changes the
                // selection.
                const auto ids = getSelection();
                onMoveNotes(ids.data(), static_cast<int>(ids.size()), appliedDeltaTicks, appliedDeltaNotes);
            }
            break;
        case DragMode::lengthStart:
            if (dragged && onSetNoteStartAndLength)
                onSetNoteStartAndLength(id, dragged->startTick, dragged->lengthTicks);
            break;
        case DragMode::lengthEnd:
            if (dragged && onSetNoteLength)
                onSetNoteLength(id, dragged->lengthTicks);
            break;
        // Scrolling and selecting have nothing to report, and erase has already done so note by
        // note.
        default: break;
    }
    // These are the modes that called onEditBegin. A new mode that opens an edit must be added
    // here, or its bracket stays open.
    const bool closes = mode == DragMode::drawLength || mode == DragMode::singleMove || mode == DragMode::groupMove
                        || mode == DragMode::lengthStart || mode == DragMode::lengthEnd || mode == DragMode::erase;
    // Leave the drag before closing the gesture, so the owner's refresh takes the model's notes.
    dragMode = DragMode::none;
    draggedNoteId = 0;
    if (closes && onEditEnd)
        onEditEnd();
}

} // namespace nolk::ui::sequencer
