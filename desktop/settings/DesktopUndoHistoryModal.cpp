/*
 * Shows the undo steps as a scrolling list with one selectable row and reports the chosen row's
 * index through onGoToStep. open() and setEntries() replace the rows, and resized() stores the
 * layout in `parts`, which painting, hit testing and scrolling all read, so they agree on where
 * things are. `scroll` is a pixel offset held between 0 and maximumScroll() whenever rows, size,
 * wheel or thumb change it. Going to a step does not hide the modal by itself.
 */
#include "desktop/settings/DesktopUndoHistoryModal.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

// The header and the button row are cut first and the list gets the rest, so a short modal shrinks
// the list before them. At 800 x 700 the card is 560 x 560 at (120, 70), the content 504 x 520,
// and the list 484 x 384, a little over 11 rows.
DesktopUndoHistoryModalLayout undoHistoryModalLayout(int width, int height)
{
    DesktopUndoHistoryModalLayout layout;
    // 596 includes the 18 px margin cut off each side below, so the card is at most 560 wide and
    // keeps that margin in a small window.
    const auto cardWidth = juce::jmin(width, 596);
    const auto cardHeight = juce::jmin(height, 596);
    layout.card = juce::Rectangle<int>((width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight)
                      .reduced(18);
    layout.content = layout.card.reduced(28, 20);
    auto rest = layout.content;
    layout.headerRow = rest.removeFromTop(40);
    layout.closeButton = layout.headerRow.withLeft(layout.headerRow.getRight() - juce::jmin(40, layout.headerRow.getWidth()));
    rest.removeFromTop(16);
    auto bottom = rest.removeFromBottom(38);
    layout.goToStepButton = bottom.removeFromRight(132);
    rest.removeFromBottom(14);
    layout.listRegion = rest.withTrimmedTop(28);
    auto list = layout.listRegion;
    // The track's 12 px and the 8 px gap are reserved even when no scrollbar is drawn, so the row
    // width does not depend on the number of entries.
    layout.scrollbarTrack = list.removeFromRight(12);
    list.removeFromRight(8);
    layout.listArea = list;
    return layout;
}

DesktopUndoHistoryModal::DesktopUndoHistoryModal(ui::ThemeSettings& themeSettings)
    : closeButton(themeSettings), goToStepButton(themeSettings, "GO TO STEP"), theme(themeSettings)
{
    setName("undoHistoryModal");
    setWantsKeyboardFocus(true);
    closeButton.setName("Close history");
    closeButton.setTitle("Close history");
    closeButton.setButtonText("Close history");
    closeButton.onClick = [this] { setVisible(false); };
    goToStepButton.onClick = [this] { chooseSelectedStep(); };
    goToStepButton.setTextTracking(1.0f);
    // Nothing is selected yet; selectRow() enables the button.
    goToStepButton.setEnabled(false);
    addAndMakeVisible(closeButton);
    addAndMakeVisible(goToStepButton);
    theme.addListener(*this);
    setVisible(false);
}

DesktopUndoHistoryModal::~DesktopUndoHistoryModal()
{
    theme.removeListener(*this);
}

void DesktopUndoHistoryModal::open(std::vector<juce::String> entries)
{
    rows = std::move(entries);
    selected.reset();
    scroll = 0;
    draggingScrollbar = false;
    goToStepButton.setEnabled(false);
    setVisible(true);
    toFront(false);
    if (isShowing())
        grabKeyboardFocus();
    resized();
    repaint();
}

// The selection is kept by index, not by text, so the same row may now show another step. With row
// 5 selected, a new list of 5 entries (rows 0 to 4) clears it.
void DesktopUndoHistoryModal::setEntries(std::vector<juce::String> entries)
{
    rows = std::move(entries);
    if (selected && *selected >= static_cast<int>(rows.size()))
        selected.reset();
    // The new rows must be in place first, since maximumScroll() counts them. In a list 384 high,
    // going from 20 rows to 12 lowers the limit from 296 to 24.
    scroll = juce::jlimit(0, maximumScroll(), scroll);
    goToStepButton.setEnabled(selected.has_value());
    repaint();
}

// An index outside the list is ignored and leaves the current selection as it was; mouseDown()
// relies on this for clicks below the last row.
void DesktopUndoHistoryModal::selectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    selected = row;
    goToStepButton.setEnabled(true);
    repaint(parts.listArea);
}

void DesktopUndoHistoryModal::chooseSelectedStep()
{
    if (selected && onGoToStep)
        onGoToStep(*selected);
}

int DesktopUndoHistoryModal::contentHeight() const
{
    return static_cast<int>(rows.size()) * rowHeight;
}

// 0 when all rows fit. 20 rows are 680 px high, so a list area of 384 can scroll by 296.
int DesktopUndoHistoryModal::maximumScroll() const
{
    return juce::jmax(0, contentHeight() - parts.listArea.getHeight());
}

// Besides an overflowing list, this asks for a track that still has at least 1 px each way after
// scrollbarTrackArea() takes 2 px off its width and 10 off its height.
bool DesktopUndoHistoryModal::hasScrollbar() const
{
    const auto& area = parts.scrollbarTrack;
    return contentHeight() > parts.listArea.getHeight() && !rows.empty() && area.getWidth() >= 3
           && area.getHeight() > 10;
}

juce::Rectangle<int> DesktopUndoHistoryModal::scrollbarTrackArea() const
{
    const auto& area = parts.scrollbarTrack;
    return { area.getX() + 1, area.getY() + 5, area.getWidth() - 2, area.getHeight() - 10 };
}

// The thumb's share of the track is the visible share of the content: 384 of 680 px on a 374 px
// track gives 211. It is at least 24 px, or the whole track if that is shorter. The content height
// is the divisor, so there must be at least one row.
int DesktopUndoHistoryModal::thumbLength() const
{
    const auto track = scrollbarTrackArea().getHeight();
    const auto length = juce::roundToInt(static_cast<double>(parts.listArea.getHeight()) * track / contentHeight());
    return juce::jlimit(juce::jmin(24, track), track, length);
}

// Maps the scroll offset onto the free part of the track. With a 374 px track and a 211 px thumb,
// 163 px are free, so the full offset of 296 puts the thumb's lower end exactly on the track's
// end.
int DesktopUndoHistoryModal::thumbTop() const
{
    const auto track = scrollbarTrackArea();
    const auto range = juce::jmax(1, track.getHeight() - thumbLength());
    return track.getY()
           + juce::roundToInt(static_cast<double>(range) * scroll / juce::jmax(1, maximumScroll()));
}

juce::Rectangle<int> DesktopUndoHistoryModal::scrollbarThumb() const
{
    if (!hasScrollbar())
        return {};
    const auto track = scrollbarTrackArea();
    return { track.getX(), thumbTop(), track.getWidth(), thumbLength() };
}

// The inverse of thumbTop(): the thumb's wanted top is held inside the track, then scaled back to
// an offset. With 163 px free and a limit of 296, a thumb 50 px down gives an offset of 91.
void DesktopUndoHistoryModal::dragScrollbarTo(int y)
{
    const auto track = scrollbarTrackArea();
    const auto length = thumbLength();
    const auto position = y - grabOffset;
    const auto relative
        = position < track.getY() ? 0 : juce::jmin(position, track.getBottom() - length) - track.getY();
    const auto offset = juce::roundToInt(static_cast<double>(relative) * maximumScroll()
                                         / juce::jmax(1, track.getHeight() - length));
    scroll = juce::jlimit(0, maximumScroll(), offset);
    repaint();
}

void DesktopUndoHistoryModal::resized()
{
    // `parts` has to be renewed before the clamp below, because maximumScroll() reads the list
    // height from it.
    parts = undoHistoryModalLayout(getWidth(), getHeight());
    closeButton.setBounds(parts.closeButton);
    goToStepButton.setBounds(parts.goToStepButton);
    scroll = juce::jlimit(0, maximumScroll(), scroll);
}

void DesktopUndoHistoryModal::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.82f));
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(parts.card.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    g.drawRoundedRectangle(parts.card.toFloat().reduced(0.5f), 8.0f, 1.0f);

    const auto& content = parts.content;
    // The title takes 28 px and the subtitle the rest up to 54, normally 26. In content only 40
    // high the subtitle gets 12, and below 28 it gets none.
    const auto titleHeight = juce::jmin(28, content.getHeight());
    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, "HISTORY", content.withHeight(titleHeight), monoFont(18.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(Role::secondaryText));
    drawLeftSpacedText(g, "UNDO STEPS",
                       { content.getX(), content.getY() + titleHeight, content.getWidth(),
                         juce::jmin(54, content.getHeight()) - titleHeight },
                       monoFont(10.5f, juce::Font::bold), 1.0f);

    const auto& list = parts.listArea;
    g.setColour(theme.colour(Role::appBackground));
    g.fillRect(list);
    // The outline runs just outside the list, so the rows' own pixels stay the rows'.
    g.setColour(theme.colour(Role::panelBorder));
    g.drawRect(list.expanded(1), 1);

    if (rows.empty())
    {
        g.setColour(theme.colour(Role::secondaryText));
        drawCentredSpacedText(g, "NO HISTORY", list, monoFont(12.0f, juce::Font::bold), 1.0f);
        return;
    }

    {
        // The saved state ends with this block, which lifts the clip again; the scrollbar lies
        // outside the list and would otherwise be cut away.
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(list);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        {
            // With an offset of 100, row 5 starts 5 * 34 - 100 = 70 px below the list's top. Rows
            // wholly out of view are skipped.
            const juce::Rectangle<int> bounds(list.getX(), list.getY() - scroll + row * rowHeight, list.getWidth(),
                                              rowHeight);
            if (bounds.intersects(list))
                paintRow(g, row, bounds);
        }
    }

    if (hasScrollbar())
    {
        g.setColour(theme.colour(Role::panelBorder).withAlpha(0.5f));
        g.fillRect(scrollbarTrackArea());
        g.setColour(theme.colour(Role::accent).withAlpha(0.42f));
        g.fillRect(scrollbarThumb());
    }
}

void DesktopUndoHistoryModal::paintRow(juce::Graphics& g, int row, juce::Rectangle<int> bounds) const
{
    using Role = ui::ThemeColourRole;
    // A selected row gets the selection fill instead of its stripe, so the two translucent fills
    // never stack.
    const bool isSelected = selected == row;
    const juce::Rectangle<int> fill(bounds.getX() + 1, bounds.getY(), juce::jmax(0, bounds.getWidth() - 2),
                                    rowHeight);
    if (isSelected)
    {
        g.setColour(theme.colour(Role::selectedControlBackground).withAlpha(0.72f));
        g.fillRect(fill);
    }
    else if (row % 2 == 1)
    {
        g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(0.42f));
        g.fillRect(fill);
    }
    // 24 is a 12 px margin on both sides. A row 484 wide leaves 460: 42 for the number and 418 for
    // the entry.
    const auto textWidth = juce::jmax(0, bounds.getWidth() - 24);
    const auto numberWidth = juce::jmin(42, textWidth);
    g.setColour(theme.colour(isSelected ? Role::selectedControlText : Role::secondaryText));
    drawLeftSpacedText(g, juce::String(row + 1).paddedLeft('0', 2),
                       { bounds.getX() + 12, bounds.getY(), numberWidth, rowHeight },
                       monoFont(10.5f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(isSelected ? Role::selectedControlText : Role::primaryText));
    drawLeftSpacedText(g, rows[static_cast<std::size_t>(row)],
                       { bounds.getX() + 12 + numberWidth, bounds.getY(), textWidth - numberWidth, rowHeight },
                       monoFont(12.0f, juce::Font::bold), 1.0f);
}

void DesktopUndoHistoryModal::mouseDown(const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // The whole track strip is tested before the list, and a press on it never selects a row, even
    // when there is nothing to scroll.
    if (parts.scrollbarTrack.contains(p))
    {
        if (!hasScrollbar())
            return;
        draggingScrollbar = true;
        const auto top = thumbTop();
        const auto length = thumbLength();
        const auto& area = parts.scrollbarTrack;
        // The thumb is drawn 1 px in from both sides of the strip, so the outermost columns do not
        // count as the thumb.
        const bool onThumb = p.x > area.getX() && p.x < area.getRight() - 1 && p.y >= top && p.y < top + length;
        // On the thumb, the grabbed pixel stays under the pointer; elsewhere on the track the
        // thumb jumps so that its middle is at the pointer.
        grabOffset = onThumb ? p.y - top : length / 2;
        dragScrollbarTo(p.y);
        return;
    }
    // A press 40 px below the list's top with an offset of 100 gives 140 / 34 = row 4.
    if (parts.listArea.contains(p) && !rows.empty())
        selectRow((p.y + scroll - parts.listArea.getY()) / rowHeight);
}

// The pointer may leave the track during a drag: JUCE keeps sending drags to the component that
// was pressed, and dragScrollbarTo() clamps the position.
void DesktopUndoHistoryModal::mouseDrag(const juce::MouseEvent& event)
{
    if (draggingScrollbar)
        dragScrollbarTo(event.y);
}

void DesktopUndoHistoryModal::mouseUp(const juce::MouseEvent&)
{
    draggingScrollbar = false;
}

void DesktopUndoHistoryModal::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto p = event.getPosition();
    if (!parts.listArea.contains(p) && !parts.scrollbarTrack.contains(p))
        return;
    // A positive deltaY moves towards the newest steps: 0.5 takes 46 px off the offset.
    scroll = juce::jlimit(0, maximumScroll(), scroll - juce::roundToInt(wheel.deltaY * wheelStep));
    repaint();
}

bool DesktopUndoHistoryModal::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible(false);
        return true;
    }
    return false;
}

} // namespace nolk::desktop
