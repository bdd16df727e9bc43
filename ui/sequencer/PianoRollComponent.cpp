/*
 * Keeps the notes, selection, zoom and scroll position of a note grid and converts between ticks,
 * rows and pixels. Horizontal positions rest on pixelsPerTick and scrollTick, vertical ones on
 * scrollRow. Changes of zoom, size or range therefore go through clampScroll, which brings the
 * scroll position back into range and realigns the playhead overlay. Wheel and pinch input ends in
 * zoomBy or scrollByPixels, which report a changed view through onViewChanged. The playhead is a
 * child component, so it can move without a repaint of the whole roll.
 */
#include "ui/sequencer/PianoRollComponent.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <cmath>

namespace nolk::ui::sequencer
{
namespace
{
constexpr int sideInsets = PianoRollComponent::keyColumnWidth + PianoRollComponent::scrollBarSize; // 70
constexpr int verticalInsets = PianoRollComponent::headerHeight + PianoRollComponent::scrollBarSize; // 46
// Zero stands for FIT, the whole length in view. Other levels are relative to one bar: 1 shows one
// bar across the grid, 4 a quarter of a bar.
constexpr std::array<double, 4> zoomLevels { 0.0, 1.0, 2.0, 4.0 };

juce::String trimmedDecimal(double value, int decimals)
{
    auto text = juce::String(value, decimals);
    // Only text with a decimal point is trimmed, otherwise "10" would lose its zero. Zeros go
    // before the point, so "0.50" becomes "0.5" and "2.00" becomes "2".
    if (text.containsChar('.'))
    {
        text = text.trimCharactersAtEnd("0");
        text = text.trimCharactersAtEnd(".");
    }
    return text;
}
} // namespace

PianoRollComponent::PianoRollComponent(ThemeSettings& themeToUse) : theme(themeToUse), overlay(themeToUse)
{
    // The theme is held by reference and must outlive this component, whose destructor removes the
    // listener again.
    theme.addListener(*this);
    setOpaque(false);
    addAndMakeVisible(overlay);
}

PianoRollComponent::~PianoRollComponent()
{
    theme.removeListener(*this);
}

void PianoRollComponent::themeChanged()
{
    overlay.repaint();
    repaint();
}

// --- Setters -----------------------------------------------------------------------------------

void PianoRollComponent::setTool(Tool newTool)
{
    if (tool == newTool)
        return;
    tool = newTool;
    repaint();
}

void PianoRollComponent::setTimebase(std::int64_t newLengthTicks, std::int64_t newSnapTicks,
                                     std::int64_t newTicksPerBar)
{
    // At least 1 each, because the length and the bar are divisors in the zoom arithmetic. The
    // snap is stored as given, since snapTick takes zero or less as no snapping.
    newLengthTicks = std::max<std::int64_t>(1, newLengthTicks);
    newTicksPerBar = std::max<std::int64_t>(1, newTicksPerBar);
    if (newLengthTicks == lengthTicks && newSnapTicks == snapTicks && newTicksPerBar == ticksPerBar)
        return;
    lengthTicks = newLengthTicks;
    snapTicks = newSnapTicks;
    ticksPerBar = newTicksPerBar;
    clampScroll();
    notifyViewChanged();
    repaint();
}

void PianoRollComponent::setNoteRange(int low, int high)
{
    // Accepts the two ends in either order and keeps them within the MIDI notes 0..127. A changed
    // range is centred again, which discards the previous vertical position.
    const int newLow = std::clamp(std::min(low, high), 0, 127);
    const int newHigh = std::clamp(std::max(low, high), 0, 127);
    if (newLow == lowestNote && newHigh == highestNote)
        return;
    lowestNote = newLow;
    highestNote = newHigh;
    centreVerticalScroll();
    repaint();
}

void PianoRollComponent::centreVerticalScroll()
{
    const int rows = highestNote - lowestNote + 1;
    // With 48 rows and 20 visible, (48 - 20) / 2 puts 14 rows above the view. If all rows fit, the
    // result is 0.
    scrollRow = std::max(0, (rows - visibleRows()) / 2);
    clampScroll();
}

// Drops notes without an id, outside the length or shorter than a tick, and cuts the rest at the
// end: with a length of 3840, a note at 3800 lasting 100 keeps 40. The length in force at the call
// counts, so a longer timebase has to be set before its notes. The fixed order lets setNotes
// compare two lists directly.
std::vector<PianoRollComponent::Note> PianoRollComponent::normalised(std::vector<Note> list) const
{
    const auto range = std::max<std::int64_t>(1, lengthTicks);
    std::vector<Note> kept;
    kept.reserve(list.size());
    for (auto note : list)
    {
        if (note.id == 0 || note.startTick < 0 || note.startTick >= range || note.lengthTicks < 1)
            continue;
        note.lengthTicks = std::min(note.lengthTicks, range - note.startTick);
        note.note = std::clamp(note.note, 0, 127);
        note.velocity = std::clamp(note.velocity, 1, 127);
        kept.push_back(note);
    }
    std::sort(kept.begin(), kept.end(), [](const Note& a, const Note& b) {
        if (a.startTick != b.startTick)
            return a.startTick < b.startTick;
        if (a.note != b.note)
            return a.note < b.note;
        return a.id < b.id;
    });
    return kept;
}

void PianoRollComponent::setNotes(std::vector<Note> incoming)
{
    auto list = normalised(std::move(incoming));
    if (hasActivePreviewDrag())
    {
        // A model refresh during a drag must not undo the preview.
        for (auto& note : list)
        {
            // A group move previews the whole selection, other drags only the one note. Those
            // notes keep the state they have in the roll, while the rest take the incoming values.
            // A dragged note absent from the incoming list is not brought back.
            const bool dragged = dragMode == DragMode::groupMove ? isSelected(note.id) : note.id == draggedNoteId;
            if (!dragged)
                continue;
            if (const auto* own = findNote(note.id))
                note = *own;
        }
        // The preview notes may start elsewhere than the ones they replaced, so the list is sorted
        // and checked once more.
        list = normalised(std::move(list));
    }
    if (list == notes)
        return;
    const auto earlier = std::exchange(notes, std::move(list));
    ++notesVersion;

    int kept = 0;
    // Closes the gaps in place, keeping the order: 5, 7, 9 with 7 gone becomes 5, 9. Writing
    // cannot overtake reading, as kept is never greater than index.
    for (int index = 0; index < selectionCount; ++index)
    {
        const auto id = selection[static_cast<std::size_t>(index)];
        const bool exists = std::any_of(notes.begin(), notes.end(), [id](const Note& n) { return n.id == id; });
        if (exists)
            selection[static_cast<std::size_t>(kept++)] = id;
    }
    selectionCount = kept;
    repaintNotesChangedFrom(earlier);
}

void PianoRollComponent::repaintNotesChangedFrom(const std::vector<Note>& earlier)
{
    // Each changed note where it was and where it is, with its outline and length handles.
    constexpr int reach = 4;
    const auto grid = gridBounds();
    const auto repaintNote = [&](const Note& note) { repaint(noteRectangle(note).expanded(reach).getIntersection(grid)); };
    // Maps ids to the old notes by pointer, which holds because the caller's list outlives this
    // call. Unchanged notes and both states of changed ones are taken out as they are met, so what
    // is left at the end are the removed notes.
    std::unordered_map<std::uint64_t, const Note*> before;
    before.reserve(earlier.size());
    for (const auto& note : earlier)
        if (note.id == 0 || ! before.emplace(note.id, &note).second)
        {
            repaint(); // notes the roll cannot tell apart
            return;
        }
    for (const auto& note : notes)
    {
        const auto found = before.find(note.id);
        if (found != before.end() && *found->second == note)
        {
            before.erase(found);
            continue;
        }
        repaintNote(note);
        if (found != before.end())
        {
            repaintNote(*found->second);
            before.erase(found);
        }
    }
    for (const auto& [id, note] : before)
        repaintNote(*note);
}

void PianoRollComponent::setPlayheadTickExact(std::optional<double> tick)
{
    // A missing, negative or non-finite tick hides the playhead. playheadTick then keeps its last
    // value, and further hidden updates return at once.
    const bool shown = tick.has_value() && std::isfinite(*tick) && *tick >= 0.0;
    if (!shown && !playheadShown)
        return;
    if (shown && playheadShown && *tick == playheadTick)
        return;
    playheadShown = shown;
    if (shown)
        playheadTick = *tick;
    syncPlayheadOverlay();
}

void PianoRollComponent::setPlayheadTicks(std::int64_t tick)
{
    setPlayheadTickExact(tick < 0 ? std::nullopt : std::optional<double>(static_cast<double>(tick)));
}

// --- Zoom and scroll -------------------------------------------------------------------------

double PianoRollComponent::fitZoom() const
{
    // The zoom at which the whole length fits, in the units of the other levels: 4 bars give 0.25.
    // The result is kept within 0.05..1.0.
    return std::clamp(static_cast<double>(ticksPerBar) / static_cast<double>(std::max<std::int64_t>(1, lengthTicks)),
                      0.05, 1.0);
}

void PianoRollComponent::applyZoom(double newZoom)
{
    // scrollTick is not recalculated, so the left edge stays in place as far as clampScroll
    // allows; zoomBy is the one that holds the pointer's position.
    zoom = newZoom;
    clampScroll();
    notifyViewChanged();
    repaint();
}

void PianoRollComponent::cycleZoom()
{
    double next = 0.0;
    // A pinch can leave a zoom between the levels. 0.3 goes to 1, 1.3 to 2, 2.5 to 4, and from 3
    // upwards the cycle returns to FIT.
    if (zoom <= 0.0 || zoom < 1.0)
        next = 1.0;
    else if (zoom < 1.5)
        next = 2.0;
    else if (zoom < 3.0)
        next = 4.0;
    applyZoom(next);
}

void PianoRollComponent::stepZoom(int delta)
{
    // Steps from the level nearest to the current zoom. On a tie the lower one wins, so 1.5 counts
    // as 1 and a step up gives 2.
    int current = 0;
    double best = std::abs(zoom - zoomLevels[0]);
    for (int index = 1; index < static_cast<int>(zoomLevels.size()); ++index)
    {
        const double distance = std::abs(zoom - zoomLevels[static_cast<std::size_t>(index)]);
        if (distance < best)
        {
            best = distance;
            current = index;
        }
    }
    const int next = std::clamp(current + delta, 0, 3);
    const double level = zoomLevels[static_cast<std::size_t>(next)];
    if (std::abs(level - zoom) <= 0.0001)
        return;
    applyZoom(level);
}

void PianoRollComponent::setZoomFactor(int factor)
{
    const double level = factor <= 0 ? 0.0 : std::min<double>(factor, maxZoom);
    if (std::abs(level - zoom) <= 0.0001)
        return;
    applyZoom(level);
}

juce::String PianoRollComponent::getZoomText() const
{
    if (zoom <= 0.0)
        return "FIT";
    if (zoom < 1.0)
        return trimmedDecimal(zoom, 2) + "x";
    const double nearest = std::round(zoom);
    // A zoom within 0.05 of a whole number is shown as that number: 1.97 reads "2x", while 1.3
    // reads "1.3x".
    if (std::abs(zoom - nearest) <= 0.05)
        return juce::String(static_cast<int>(nearest)) + "x";
    return trimmedDecimal(zoom, 1) + "x";
}

void PianoRollComponent::zoomBy(double factor, int anchorX)
{
    if (!(factor > 0.0) || !std::isfinite(factor) || getWidth() <= sideInsets || getHeight() <= verticalInsets)
        return;
    // Limits how far a single event can zoom. The test above has already turned away zero,
    // negative and non-finite factors, and FIT cannot be zoomed out further.
    factor = std::clamp(factor, 0.75, 1.35);
    if (zoom <= 0.0 && factor <= 1.0)
        return;
    const double fit = fitZoom();
    const double effective = zoom <= 0.0 ? fit : zoom;
    const double target = factor * effective;
    // Near the fitting zoom the view drops into FIT. With a fit of 0.25 the limit is 0.255: a
    // target of 0.24 becomes 0, a target of 0.3 stays as it is.
    const double newZoom = fit * 1.02 >= target ? 0.0 : std::clamp(target, fit, maxZoom);
    if (std::abs(newZoom - zoom) <= 0.0001)
        return;
    tickRemainder = 0.0;
    rowRemainder = 0.0;
    const auto grid = gridBounds();
    const double offset = std::clamp(anchorX, grid.getX(), std::max(grid.getX(), grid.getRight())) - keyColumnWidth;
    // The tick under the pointer must be worked out before zoom changes, because pixelsPerTick
    // reads zoom. The new scroll position then puts that tick back at the same offset. A pointer
    // outside the grid counts as its nearest edge.
    const double anchorTick = offset / pixelsPerTick() + static_cast<double>(scrollTick);
    zoom = newZoom;
    scrollTick = static_cast<std::int64_t>(std::llround(anchorTick - offset / pixelsPerTick()));
    clampScroll();
    notifyViewChanged();
    repaint();
}

void PianoRollComponent::scrollByPixels(double dx, double dy)
{
    if (!std::isfinite(dx))
        dx = 0.0;
    if (!std::isfinite(dy))
        dy = 0.0;
    // Fractions are saved up so that slow scrolling still moves. At 0.5 pixels per tick, a dx of
    // 0.2 adds 0.4 ticks: the first event moves nothing, the second reaches 0.8, moves one tick
    // and leaves -0.2.
    tickRemainder += dx / pixelsPerTick();
    rowRemainder += dy / rowHeight;
    const auto tickStep = static_cast<std::int64_t>(std::llround(tickRemainder));
    const auto rowStep = static_cast<int>(std::lround(rowRemainder));
    if (tickStep == 0 && rowStep == 0)
        return;
    tickRemainder -= static_cast<double>(tickStep);
    rowRemainder -= rowStep;
    const auto oldTick = scrollTick;
    const auto oldRow = scrollRow;
    scrollTick += tickStep;
    scrollRow += rowStep;
    clampScroll();
    // At the end of the range the leftover is dropped, so that a scroll the other way does not
    // first have to use it up.
    if (tickStep != 0 && scrollTick == oldTick)
        tickRemainder = 0.0;
    if (rowStep != 0 && scrollRow == oldRow)
        rowRemainder = 0.0;
    if (scrollTick == oldTick && scrollRow == oldRow)
        return;
    notifyViewChanged();
    repaint();
}

void PianoRollComponent::notifyViewChanged()
{
    if (onViewChanged)
        onViewChanged();
}

void PianoRollComponent::clampScroll()
{
    const int rows = highestNote - lowestNote + 1;
    // The last position still fills the view, and content smaller than the view is held at 0. The
    // overlay is synchronised here so that each caller moves the playhead along with the scroll.
    scrollTick = std::clamp<std::int64_t>(scrollTick, 0, std::max<std::int64_t>(0, lengthTicks - visibleTicks()));
    scrollRow = std::clamp(scrollRow, 0, std::max(0, rows - visibleRows()));
    syncPlayheadOverlay();
}

void PianoRollComponent::syncPlayheadOverlay()
{
    const auto grid = gridBounds();
    overlay.setBounds(grid);
    const bool visible = playheadShown && static_cast<double>(scrollTick) <= playheadTick
                         && playheadTick <= static_cast<double>(scrollTick + visibleTicks());
    // Relative to the overlay, whose bounds are the grid, so the key column is not added as it is
    // in xForTick.
    const double x = (playheadTick - static_cast<double>(scrollTick)) * pixelsPerTick();
    // A hidden line keeps its last x, so only its visibility changes.
    overlay.setLine(visible ? x : overlay.getLineX(), visible);
}

// --- Geometry ----------------------------------------------------------------------------------

juce::Rectangle<int> PianoRollComponent::keyColumnBounds() const
{
    return { 0, headerHeight, std::min(getWidth(), keyColumnWidth), std::max(0, getHeight() - verticalInsets) };
}

juce::Rectangle<int> PianoRollComponent::headerBounds() const
{
    return { keyColumnWidth, 0, std::max(0, getWidth() - sideInsets), std::min(getHeight(), headerHeight) };
}

juce::Rectangle<int> PianoRollComponent::gridBounds() const
{
    return { keyColumnWidth, headerHeight, std::max(0, getWidth() - sideInsets),
             std::max(0, getHeight() - verticalInsets) };
}

juce::Rectangle<int> PianoRollComponent::horizontalScrollBarBounds() const
{
    const int size = std::min(getHeight(), scrollBarSize);
    return { keyColumnWidth, getHeight() - size, std::max(0, getWidth() - sideInsets), size };
}

juce::Rectangle<int> PianoRollComponent::verticalScrollBarBounds() const
{
    const int size = std::min(getWidth(), scrollBarSize);
    return { getWidth() - size, headerHeight, size, std::max(0, getHeight() - verticalInsets) };
}

juce::Rectangle<int> PianoRollComponent::horizontalThumbBounds() const
{
    const auto range = std::max<std::int64_t>(1, lengthTicks);
    const auto shown = std::min(range, visibleTicks());
    const std::int64_t track = std::max(0, getWidth() - 74);
    // The thumb shows the visible share of the track but stays at least 24 pixels wide. With a
    // track of 700, 960 of 3840 ticks give 175 pixels, and at the last scroll position it has
    // moved by the remaining 525.
    const auto thumbWidth = std::max<std::int64_t>(24, track * shown / range);
    const auto travel = std::max<std::int64_t>(1, range - shown);
    const auto x = 46 + std::clamp<std::int64_t>(scrollTick, 0, travel) * (track - thumbWidth) / travel;
    const int size = std::min(getHeight(), scrollBarSize);
    return { static_cast<int>(x), getHeight() - size + 2, static_cast<int>(thumbWidth), std::max(0, size - 4) };
}

juce::Rectangle<int> PianoRollComponent::verticalThumbBounds() const
{
    const int rows = std::max(1, highestNote - lowestNote + 1);
    const int shown = std::min(rows, visibleRows());
    const int track = std::max(0, getHeight() - 50);
    const int thumbHeight = std::max(24, shown * track / rows);
    const int travel = std::max(1, rows - shown);
    // Scroll rows are mapped to the track left free by the thumb; travel is at least 1, so a range
    // that fits completely does not divide by zero.
    const int y = 22 + std::clamp(scrollRow, 0, travel) * (track - thumbHeight) / travel;
    const int size = std::min(getWidth(), scrollBarSize);
    return { getWidth() - size + 2, y, std::max(0, size - 4), thumbHeight };
}

double PianoRollComponent::pixelsPerTick() const
{
    const double usable = std::max(1, getWidth() - sideInsets);
    if (zoom <= 0.0)
        return usable / static_cast<double>(std::max<std::int64_t>(1, lengthTicks));
    // In a grid 960 pixels wide with 3840 ticks per bar, zoom 1 gives 0.25 pixels per tick and
    // zoom 2 gives 0.5. The usable width is at least 1, so the result stays above zero and can be
    // divided by.
    return zoom * usable / static_cast<double>(ticksPerBar);
}

std::int64_t PianoRollComponent::visibleTicks() const
{
    return std::max<std::int64_t>(1, std::llround(gridBounds().getWidth() / pixelsPerTick()));
}

int PianoRollComponent::visibleRows() const
{
    // Counts whole rows only, so clampScroll lets the lowest row come fully into view.
    return std::max(1, gridBounds().getHeight() / rowHeight);
}

double PianoRollComponent::xForTick(double tick) const
{
    return keyColumnWidth + (tick - static_cast<double>(scrollTick)) * pixelsPerTick();
}

std::int64_t PianoRollComponent::tickAtX(double x) const
{
    return scrollTick + std::llround((x - keyColumnWidth) / pixelsPerTick());
}

int PianoRollComponent::rowTop(int note) const
{
    // Higher notes lie further up. With 72 as the highest note and scrollRow 2, note 70 is the
    // first row below the header.
    return headerHeight + (highestNote - scrollRow - note) * rowHeight;
}

int PianoRollComponent::noteAtY(int y) const
{
    // The inverse of rowTop. Integer division gives each pixel of a row the same note, and points
    // above or below the rows land on the nearest note of the range.
    return std::clamp(highestNote - scrollRow + (y - headerHeight) / -rowHeight, lowestNote, highestNote);
}

juce::Rectangle<int> PianoRollComponent::noteRectangle(const Note& note) const
{
    const auto start = std::clamp<std::int64_t>(note.startTick, 0, std::max<std::int64_t>(0, lengthTicks - 1));
    const auto wantedEnd = std::min(lengthTicks, note.startTick + note.lengthTicks);
    const auto end = wantedEnd > start ? wantedEnd : start + 1;
    // Both ends are rounded separately instead of rounding the length, so a note's right edge
    // meets the left edge of one starting at that tick. Short notes are widened to 4 pixels, which
    // noteAt uses for hits as well.
    const auto left = static_cast<int>(std::lround(xForTick(static_cast<double>(start))));
    const auto right = static_cast<int>(std::lround(xForTick(static_cast<double>(end))));
    return { left, rowTop(note.note) + 1, std::max(4, right - left), 16 };
}

std::int64_t PianoRollComponent::snapTick(std::int64_t tick) const
{
    // Goes back to the grid step at or before the tick: with a snap of 240, both 250 and 479 give
    // 240. This holds for ticks from 0 upwards.
    return snapTicks > 0 ? tick - tick % snapTicks : tick;
}

// --- Selection ---------------------------------------------------------------------------------

bool PianoRollComponent::isSelected(std::uint64_t id) const
{
    if (id == 0)
        return false;
    // Only the first selectionCount slots count; later ones may hold ids from an earlier
    // selection, as clearing merely resets the count.
    return std::find(selection.begin(), selection.begin() + selectionCount, id) != selection.begin() + selectionCount;
}

void PianoRollComponent::addToSelection(std::uint64_t id)
{
    // Once maxSelection ids are held, further ones are ignored without notice.
    if (id == 0 || isSelected(id) || selectionCount >= maxSelection)
        return;
    selection[static_cast<std::size_t>(selectionCount++)] = id;
    repaint();
}

void PianoRollComponent::clearSelection()
{
    if (selectionCount == 0)
        return;
    selectionCount = 0;
    repaint();
}

std::vector<std::uint64_t> PianoRollComponent::getSelection() const
{
    return { selection.begin(), selection.begin() + selectionCount };
}

PianoRollComponent::Note* PianoRollComponent::findNote(std::uint64_t id)
{
    for (auto& note : notes)
        if (note.id == id)
            return &note;
    return nullptr;
}

const PianoRollComponent::Note* PianoRollComponent::noteAt(juce::Point<int> point) const
{
    // Searches from the end, so where notes overlap the one later in the sort order is found,
    // usually the one that starts later. The pointer is good only until the notes are replaced.
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        if (noteRectangle(*it).contains(point))
            return &*it;
    return nullptr;
}

// --- Wheel, pinch and layout -------------------------------------------------------------------

void PianoRollComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!getLocalBounds().contains(event.getPosition()))
        return;
    if (event.mods.isCommandDown() || event.mods.isCtrlDown())
    {
        // The stronger axis sets the zoom. A delta of 0.2 gives a factor of 1.15, and one event
        // stays within 0.7..1.3 before zoomBy applies its own limits.
        const double delta = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        if (std::abs(delta) <= 0.0001)
            return;
        zoomBy(1.0 + std::clamp(0.75 * delta, -0.3, 0.3), event.x);
        return;
    }
    if (event.mods.isShiftDown())
    {
        // Both axes are added, so the scroll is horizontal whichever axis the wheel reports while
        // shift is held.
        scrollByPixels(-(wheel.deltaX + wheel.deltaY) * 180.0, 0.0);
        return;
    }
    scrollByPixels(-wheel.deltaX * 160.0, -wheel.deltaY * 90.0);
}

void PianoRollComponent::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    if (getLocalBounds().contains(event.getPosition()))
        zoomBy(scaleFactor, event.x);
}

void PianoRollComponent::resized()
{
    // Centres the rows once, as soon as there is height for the grid. Later size changes keep the
    // user's row and only bring it back into range.
    if (!initialCentringDone && getHeight() > verticalInsets)
    {
        initialCentringDone = true;
        const int rows = highestNote - lowestNote + 1;
        scrollRow = std::max(0, (rows - visibleRows()) / 2);
    }
    clampScroll();
}

} // namespace nolk::ui::sequencer
