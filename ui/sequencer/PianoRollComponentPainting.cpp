// The piano roll's drawing: rows, grid lines, the area past the range, notes, length handles,
// keys, bar numbers and scroll bars.
#include "ui/sequencer/PianoRollComponent.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui::sequencer
{
namespace
{
// Works on the remainder after whole octaves, with 0 as C: note 61 gives 1 and is black, note 60
// gives 0 and is white. A negative note gives a zero or negative remainder and counts as white.
bool isBlackKey(int note)
{
    switch (note % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10: return true;
        default: return false;
    }
}

// Gives the multiple of step at or before tick: tick 250 with step 96 leaves 58, so the result is
// 192. This holds for ticks from zero up, and step must not be zero because it is a divisor.
std::int64_t floorToMultiple(std::int64_t tick, std::int64_t step)
{
    return tick - tick % step;
}
} // namespace

void PianoRollComponent::paint(juce::Graphics& g)
{
    // Without room for a grid beside the keys and scroll bars nothing is drawn, not even the
    // background, so the code below can rely on a grid with some size.
    if (getWidth() <= keyColumnWidth + scrollBarSize || getHeight() <= headerHeight + scrollBarSize)
        return;
    const auto grid = gridBounds();
    g.fillAll(theme.colour(ThemeColourRole::headerBackground));
    g.setColour(theme.colour(ThemeColourRole::panelBackground));
    g.fillRect(grid);

    // The order below is the layering. Rows and lines come first so the shade past the range dims
    // them, and notes come after the shade so they keep their full colour.
    paintRows(g, grid);
    paintVerticalLines(g, grid);

    // The clamp covers a range end that is scrolled out of view: left of the grid it gives the
    // left edge and the whole grid is shaded, right of it the shade is skipped.
    const int endX = std::clamp(static_cast<int>(std::lround(xForTick(static_cast<double>(lengthTicks)))), grid.getX(),
                                grid.getRight());
    if (endX < grid.getRight())
    {
        g.setColour(theme.colour(ThemeColourRole::inactiveControlBackground).withAlpha(0.52f));
        g.fillRect(endX, grid.getY(), grid.getRight() - endX, grid.getHeight());
        g.setColour(theme.colour(ThemeColourRole::border).withAlpha(0.82f));
        g.fillRect(endX, grid.getY(), 1, grid.getHeight());
    }

    paintNotes(g, grid);
    paintLengthHandles(g, grid);
    // Keys, header and scroll bars follow the grid's content, so they cover whatever reaches into
    // their bounds, such as a length handle that sticks out two pixels above the grid.
    paintKeyColumn(g);
    paintHeader(g);
    paintScrollBars(g);

    g.setColour(theme.colour(ThemeColourRole::border));
    g.drawRect(getLocalBounds(), 1);
}

void PianoRollComponent::paintRows(juce::Graphics& g, juce::Rectangle<int> grid) const
{
    const auto blackRow = theme.colour(ThemeColourRole::padBackground).withAlpha(0.55f);
    const auto line = theme.colour(ThemeColourRole::panelBorder).withAlpha(0.36f);
    // Tries one row more than visibleRows(); the check against lowestNote ends the loop early when
    // the notes run out.
    const int count = visibleRows() + 1;
    for (int index = 0; index < count; ++index)
    {
        // Rows run downwards from the highest note, and scrollRow counts the rows hidden above.
        // With scrollRow at 12, the first row drawn is an octave below highestNote.
        const int note = highestNote - scrollRow - index;
        if (note < lowestNote)
            break;
        const int top = rowTop(note);
        if (isBlackKey(note))
        {
            g.setColour(blackRow);
            g.fillRect(keyColumnWidth, top, grid.getWidth(), rowHeight);
        }
        g.setColour(line);
        g.fillRect(keyColumnWidth, top, grid.getWidth(), 1);
    }
}

void PianoRollComponent::paintVerticalLines(juce::Graphics& g, juce::Rectangle<int> grid) const
{
    // A snap below 1 falls back to bar lines. This also keeps a zero snap from becoming the
    // divisor in floorToMultiple or a loop step that never advances.
    const auto step = snapTicks >= 1 ? snapTicks : ticksPerBar;
    // Lines end at the range's end or the last visible tick, whichever comes first.
    const auto last = std::min(lengthTicks, scrollTick + visibleTicks());
    const auto barLine = theme.colour(ThemeColourRole::border);
    const auto beatLine = theme.colour(ThemeColourRole::panelBorder).withAlpha(0.62f);
    const auto stepLine = theme.colour(ThemeColourRole::panelBorder).withAlpha(0.36f);
    // Starting from a multiple of the step keeps the lines on the same ticks while the roll
    // scrolls. With scrollTick 100 and step 24 the loop starts at 96, which the test on x drops if
    // it lies left of the grid, and goes on to 120.
    for (auto tick = floorToMultiple(scrollTick, step); tick <= last; tick += step)
    {
        const int x = static_cast<int>(std::lround(xForTick(static_cast<double>(tick))));
        if (x < grid.getX() || x >= grid.getRight())
            continue;
        // The bar test must come first, since a bar's tick can also be a multiple of 96. With 384
        // ticks to a bar, tick 384 takes barLine, 96 takes beatLine and 120 takes stepLine.
        g.setColour(tick % ticksPerBar == 0 ? barLine : tick % 96 == 0 ? beatLine : stepLine);
        g.fillRect(x, grid.getY(), 1, grid.getHeight());
    }
}

void PianoRollComponent::paintNotes(juce::Graphics& g, juce::Rectangle<int> grid) const
{
    const auto last = scrollTick + visibleTicks();
    const auto fill = theme.colour(ThemeColourRole::accent);
    const auto selectedFill = theme.colour(ThemeColourRole::primaryText);
    const auto outline = theme.colour(ThemeColourRole::panelBorder);
    for (const auto& note : notes)
    {
        // Sorts out notes beyond the view before their rectangles are worked out. A note that ends
        // exactly at scrollTick passes here and is left to the intersection below.
        if (note.startTick + note.lengthTicks < scrollTick || note.startTick > last || note.note < lowestNote
            || note.note > highestNote)
            continue;
        // The clipped area is what gets drawn, so a note cut by the grid's edge shows rounded
        // corners and an outline at the cut. Notes later in the list lie over earlier ones.
        const auto area = noteRectangle(note).getIntersection(grid);
        if (area.isEmpty())
            continue;
        g.setColour(isSelected(note.id) ? selectedFill : fill);
        g.fillRoundedRectangle(area.toFloat(), 3.0f);
        g.setColour(outline);
        g.drawRoundedRectangle(area.toFloat(), 3.0f, 1.0f);
    }
}

void PianoRollComponent::paintLengthHandles(juce::Graphics& g, juce::Rectangle<int> grid) const
{
    // The test for exactly one selected note also makes selection[0] valid to read below.
    if (tool != Tool::LENGTH || selectionCount != 1)
        return;
    const Note* note = nullptr;
    for (const auto& candidate : notes)
        if (candidate.id == selection[0])
            note = &candidate;
    // The selected id may have no match in notes, in which case there is nothing to put handles
    // on.
    if (note == nullptr)
        return;
    const auto rect = noteRectangle(*note);
    if (!rect.intersects(grid))
        return;
    const int top = std::max(rect.getY() - 2, grid.getY() - 2);
    const int bottom = std::min(rect.getBottom() + 2, grid.getBottom() + 2);
    // A handle spans four pixels to either side of a note edge, cut at the grid's sides: an edge
    // at x 100 gives 96 to 104. An edge four or more pixels outside the grid leaves no width and
    // is skipped, so a long note may show one handle.
    for (const int edge : { rect.getX(), rect.getRight() })
    {
        const int left = std::max(edge - 4, grid.getX());
        const int right = std::min(edge + 4, grid.getRight());
        if (right <= left || bottom <= top)
            continue;
        const juce::Rectangle<int> handle { left, top, right - left, bottom - top };
        g.setColour(theme.colour(ThemeColourRole::primaryText));
        g.fillRect(handle);
        g.setColour(theme.colour(ThemeColourRole::panelBorder));
        g.drawRect(handle, 1);
    }
}

void PianoRollComponent::paintKeyColumn(juce::Graphics& g) const
{
    // Indexed by note / 12, so note 0 reads C-2 and note 60 reads C3. The index is capped at 10,
    // the last entry, when it is used.
    static constexpr const char* octaveLabels[] { "C-2", "C-1", "C0", "C1", "C2", "C3",
                                                  "C4",  "C5",  "C6", "C7", "C8" };
    const auto keys = keyColumnBounds();
    g.setColour(theme.colour(ThemeColourRole::headerBackground));
    g.fillRect(keys);
    const auto font = desktop::monoFont(10.0f, juce::Font::bold);
    // Draws at least one key even if visibleRows() is zero.
    const int count = std::max(1, visibleRows());
    for (int index = 0; index < count; ++index)
    {
        const int note = highestNote - scrollRow - index;
        if (note < lowestNote)
            break;
        const int top = rowTop(note);
        g.setColour(isBlackKey(note) ? theme.colour(ThemeColourRole::inactiveControlBackground).darker(0.5f)
                                     : theme.colour(ThemeColourRole::elevatedPanelBackground));
        // The key's height is fixed at 16 and does not follow rowHeight, so a change to rowHeight
        // has to be matched here.
        g.fillRect(1, top + 1, keys.getWidth() - 2, 16);
        if (note % 12 == 0)
        {
            g.setColour(theme.colour(ThemeColourRole::primaryText));
            drawRightSpacedText(g, octaveLabels[std::min(note / 12, 10)], { 2, top, keys.getWidth() - 6, rowHeight },
                                font, 1.0f);
        }
    }
}

void PianoRollComponent::paintHeader(juce::Graphics& g) const
{
    const auto header = headerBounds();
    g.setColour(theme.colour(ThemeColourRole::headerBackground));
    g.fillRect(header);
    // Repeats the clamp from paint() against the header's own bounds, so the shade above the grid
    // starts at the same tick. It goes down before the bar numbers, which stay undimmed.
    const int endX = std::clamp(static_cast<int>(std::lround(xForTick(static_cast<double>(lengthTicks)))),
                                header.getX(), header.getRight());
    if (endX < header.getRight())
    {
        g.setColour(theme.colour(ThemeColourRole::inactiveControlBackground).withAlpha(0.48f));
        g.fillRect(endX, header.getY(), header.getRight() - endX, header.getHeight());
    }
    const auto font = desktop::monoFont(10.0f, juce::Font::bold);
    const auto last = std::min(lengthTicks, scrollTick + visibleTicks());
    for (auto tick = floorToMultiple(scrollTick, ticksPerBar); tick <= last; tick += ticksPerBar)
    {
        const int x = static_cast<int>(std::lround(xForTick(static_cast<double>(tick))));
        // A bar line up to two pixels left of the header is still handled, because its number
        // starts four pixels to the right of it.
        if (x < header.getX() - 2 || x > header.getRight())
            continue;
        g.setColour(theme.colour(ThemeColourRole::border));
        g.fillRect(x, header.getY(), 1, header.getHeight());
        g.setColour(theme.colour(ThemeColourRole::primaryText));
        // Bars count from 1: at 384 ticks to a bar, tick 768 gives 768 / 384 + 1 = 3. The loop
        // includes the range's end, so a range of four full bars also shows a 5 there.
        desktop::drawLeftSpacedText(g, juce::String(tick / ticksPerBar + 1), { x + 4, 0, 42, header.getHeight() },
                                    font, 1.0f);
    }
}

void PianoRollComponent::paintScrollBars(juce::Graphics& g) const
{
    // Both tracks are filled before the thumbs, which lie on top of them.
    g.setColour(theme.colour(ThemeColourRole::inactiveControlBackground).darker(0.35f));
    g.fillRect(horizontalScrollBarBounds());
    g.fillRect(verticalScrollBarBounds());
    g.setColour(theme.colour(ThemeColourRole::inactiveControlBorder));
    g.fillRoundedRectangle(horizontalThumbBounds().toFloat(), 4.0f);
    g.fillRoundedRectangle(verticalThumbBounds().toFloat(), 4.0f);
}

} // namespace nolk::ui::sequencer
