// The drawing of a channel strip; the regions it computes are the ones input hits.
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "platform/UnicodeText.h"

#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;
namespace strip = channelstrip;

namespace
{

float pickSize(bool compact, float normal, float small) noexcept
{
    return compact ? small : normal;
}

// The monospaced bold face that the strip's labels, buttons and readout share, with the compact
// size given last at each call.
juce::Font boldFont(bool compact, float normal, float small)
{
    return monoFont(pickSize(compact, normal, small), juce::Font::bold);
}

} // namespace

// Recomputes the stored rectangles from the current bounds, the sends and the compact mode, then
// moves the child components to match. The drawing methods read these rectangles instead of
// working out their own layout, so a change of geometry belongs in the channelstrip functions
// called here, where drawing and hit testing both pick it up.
void DesktopChannelStripComponent::updateRegions()
{
    const auto compact = isCompact();
    stored = {};
    stored.layout = strip::computeRegions(getLocalBounds(), hasSends(), compact);
    const auto fader = strip::faderParts(stored.layout.faderArea, compact);
    stored.readout = fader.readout;
    stored.faderColumn = fader.column;
    const auto buttons = strip::channelButtons(stored.layout.buttonRow, hasSends(), compact);
    stored.mute = buttons.mute;
    stored.solo = buttons.solo;
    const auto inserts = strip::insertSectionParts(stored.layout.inserts, !hasSends(), addInsertEnabled, compact);
    stored.addInsert = inserts.addButton;
    stored.insertList = inserts.list;
    // The scroll limit depends on the list height, so the clamp has to follow the layout. It pulls
    // the offset back when rows have gone or the list has grown taller. The limit must not be
    // negative, because std::clamp needs its upper bound to be at least its lower one.
    scrollOffset = std::clamp(scrollOffset, 0, strip::maximumInsertScroll(insertCount(), stored.insertList.getHeight(), compact));

    // The meter is a child component that paints itself. Empty bounds take it off the strip when
    // the layout has no room for it.
    if (!fader.meter.isEmpty())
    {
        meterStrip.setBounds(fader.meter);
        meterStrip.setCompact(compact);
    }
    else
    {
        meterStrip.setBounds({});
    }
    // The editor lies over the readout, one pixel down and inset by one pixel a side in compact
    // mode or two otherwise. Without a readout it shrinks to nothing.
    volumeEditor.setBounds(fader.readout.isEmpty() ? juce::Rectangle<int>()
                                                   : fader.readout.reduced(compact ? 1 : 2, 0).withTrimmedTop(1)
                                                         .withHeight(compact ? 12 : 16));
    // The name editor follows the box only while a rename is open. A box of 60 by 20 gives an
    // editor of 54 by 16, which leaves the box outline visible around it. beginNameTextEdit uses
    // the same insets, so change both together or the editor will jump at the next paint.
    if (nameEditActive)
        nameEditor.setBounds(stored.layout.nameBox.getX() + 3, stored.layout.nameBox.getY() + 2,
                             stored.layout.nameBox.getWidth() - 6, stored.layout.nameBox.getHeight() - 4);
}

void DesktopChannelStripComponent::paint(juce::Graphics& g)
{
    if (getWidth() < 5 || getHeight() < 5)
        return;
    // This has to run before any drawing, since what follows reads the stored regions, and it also
    // settles the scroll offset that the insert rows use.
    updateRegions();
    if (kind == ChannelKind::group)
        drawGroupBackground(g);
    drawInsertSection(g, stored.layout.inserts);
    if (hasSends())
    {
        drawSendRow(g, stored.layout.sendA, "A", sendA);
        drawSendRow(g, stored.layout.sendB, "B", sendB);
    }
    drawPanSlider(g);
    drawFaderAndMeter(g);
    drawChannelButtons(g);
    drawName(g);
    // The divider fills the last pixel column and stops five pixels short of both ends, so a strip
    // 100 high gets a line from 5 to 95.
    if (divider && getHeight() >= 8)
    {
        g.setColour(theme.colour(Role::panelBorder).withAlpha(0.72f));
        const auto x = static_cast<float>(getWidth() - 1);
        g.drawLine(x, 5.0f, x, static_cast<float>(getHeight() - 5), 1.0f);
    }
}

// Tints the whole strip of a group, and must be drawn first because it would cover anything
// painted before it. With opaque theme colours the two blends leave about 62 percent panel, 20
// percent timeline and 18 percent elevated panel: 0.76 * 0.82, 0.24 * 0.82 and 0.18.
void DesktopChannelStripComponent::drawGroupBackground(juce::Graphics& g) const
{
    const auto colour = theme.colour(Role::panelBackground)
                            .interpolatedWith(theme.colour(Role::timelineBackground), 0.24f)
                            .interpolatedWith(theme.colour(Role::elevatedPanelBackground), 0.18f)
                            .withAlpha(0.95f);
    g.setColour(colour);
    // One pixel column is left free on each side, which keeps the tint off the divider's column.
    g.fillRect(getLocalBounds().reduced(1, 0));
}

// Draws the frame, the header and the list background, then hands the list to drawInsertRows.
// Sections under 20 wide or 18 high are left blank.
void DesktopChannelStripComponent::drawInsertSection(juce::Graphics& g, juce::Rectangle<int> section)
{
    const auto compact = isCompact();
    if (section.getHeight() < 18 || section.getWidth() < 20)
        return;
    // Only a strip without sends gets a frame around its inserts. The half-pixel inset keeps the
    // outline inside the section.
    if (!hasSends())
    {
        const auto frame = section.toFloat().reduced(0.5f);
        g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.48f));
        g.fillRoundedRectangle(frame, 1.5f);
        g.setColour(theme.colour(Role::panelBorder).withAlpha(0.7f));
        g.drawRoundedRectangle(frame, 1.5f, 0.85f);
    }
    // The arguments match those in updateRegions, so the plus sign and the list are drawn exactly
    // where stored.addInsert and stored.insertList lie. Keep the two calls alike.
    const auto parts = strip::insertSectionParts(section, !hasSends(), addInsertEnabled, compact);
    const auto header = parts.header;
    g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(0.92f));
    g.fillRect(header);
    g.setColour(theme.colour(Role::panelBorder).withAlpha(0.65f));
    // Moving the top to one pixel above the bottom leaves a single row of pixels, which forms the
    // rule under the header.
    g.fillRect(header.withTop(header.getBottom() - 1));

    const auto inset = compact ? 4 : 5;
    const auto innerWidth = std::max(0, header.getWidth() - 2 * inset);
    // Space for the plus sign is taken from the title even when adding is disabled. A normal
    // header 80 wide has 70 inside the insets, of which the title gets 56.
    const auto buttonWidth = std::min(innerWidth, compact ? 12 : 14);
    g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText));
    drawLeftSpacedText(g, "INSERTS", { header.getX() + inset, header.getY(), innerWidth - buttonWidth, header.getHeight() },
                       boldFont(compact, 9.2f, 8.0f), 1.0f);
    if (addInsertEnabled)
        drawCentredSpacedText(g, "+", parts.addButton, boldFont(compact, 12.0f, 10.0f), 1.0f);

    if (parts.list.isEmpty())
        return;
    g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.38f));
    g.fillRect(parts.list.reduced(0, 1));
    drawInsertRows(g, parts.list);
}

// Draws the rows at their scrolled positions, then the drop line, then the scroll thumb, so that
// the later ones lie on top. Rows come from insertRowBounds, which takes the list, the row index
// and the scroll offset.
void DesktopChannelStripComponent::drawInsertRows(juce::Graphics& g, juce::Rectangle<int> list) const
{
    if (list.isEmpty())
        return;
    const auto compact = isCompact();
    const auto area = strip::insertRowsArea(list, compact);
    // Measured on row 0 without scrolling, so the drop line gets its width whatever the offset is.
    const auto rowWidth = strip::insertRowBounds(list, 0, 0, compact).getWidth();
    const auto n = insertCount();

    {
        // The clip cuts off rows that are partly scrolled out. It ends with this block, so the
        // drop line and the thumb are drawn without it.
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(area);
        for (int k = 0; k < n; ++k)
        {
            const auto rowBounds = strip::insertRowBounds(list, k, scrollOffset, compact);
            // Skips rows wholly above or below the visible area. A row that merely touches an edge
            // still passes, and the clip hides it.
            if (rowBounds.getBottom() < area.getY() || rowBounds.getY() > area.getBottom() || rowBounds.getWidth() <= 0)
                continue;
            const auto& row = rows[static_cast<std::size_t>(k)];
            const auto dragged = insertDragThresholdPassed && k == dragSourceRow;
            const auto corner = compact ? 1.4f : 1.8f;
            // The dragged state wins over bypass here: a bypassed row gets 0.48 while it is
            // dragged and 0.42 otherwise, against 0.74 for an active row.
            g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(dragged ? 0.48f : row.bypassed ? 0.42f : 0.74f));
            g.fillRoundedRectangle(rowBounds.toFloat().reduced(0.25f), corner);
            g.setColour(theme.colour(Role::panelBorder).withAlpha(row.bypassed ? 0.5f : 0.86f));
            g.drawRoundedRectangle(rowBounds.toFloat().reduced(0.5f), corner, 0.75f);

            const auto textInset = compact ? 3 : 4;
            const auto innerWidth = std::max(0, rowBounds.getWidth() - 2 * textInset);
            const auto remove = strip::insertRemoveButton(rowBounds, compact);
            // Takes off the remove button and a gap of up to two pixels. An inner width of 72 with
            // a 12 pixel button leaves 58. If two pixels or fewer remain beside the button, or the
            // button is wider than the row, the gap term brings the result to exactly zero, so it
            // can't go negative.
            auto textWidth = innerWidth - remove.getWidth() - std::min(2, innerWidth - remove.getWidth());
            // The tag takes 22 pixels at most, so the limit of 23 leaves at least one for the
            // name. At 58 the tag sits in the right-hand 22 and the name keeps 36. In a narrower
            // row only the dimmer colours show the bypass.
            if (row.bypassed && textWidth >= 23)
            {
                const auto offWidth = compact ? 18 : 22;
                g.setColour(theme.colour(Role::secondaryText).withAlpha(0.78f));
                drawRightSpacedText(g, "OFF",
                                    { rowBounds.getX() + textInset + textWidth - offWidth, rowBounds.getY(), offWidth,
                                      rowBounds.getHeight() },
                                    boldFont(compact, 7.1f, 6.4f), 1.0f);
                textWidth -= offWidth;
            }
            g.setColour(theme.colour(row.bypassed ? Role::secondaryText : Role::primaryText));
            // Fitted with its end kept: FILTER LOW, HIGH and BAND PASS stay apart in a narrow slot.
            ui::drawFittedLine(g, platform::upperCaseText(row.name),
                               { rowBounds.getX() + textInset, rowBounds.getY(), std::max(0, textWidth), rowBounds.getHeight() },
                               monoFont(pickSize(compact, 8.4f, 7.4f), juce::Font::plain), 1.0f,
                               juce::Justification::centredLeft);
            if (!remove.isEmpty())
            {
                g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(0.72f));
                g.fillRoundedRectangle(remove.toFloat(), 1.5f);
                g.setColour(theme.colour(Role::panelBorder).withAlpha(0.7f));
                g.drawRoundedRectangle(remove.toFloat().reduced(0.5f), 1.5f, 0.7f);
                g.setColour(theme.colour(Role::secondaryText));
                drawCentredSpacedText(g, "X", remove, boldFont(compact, 7.4f, 6.6f), 0.0f);
            }
        }
    }
    drawInsertDropIndicator(g, area, rowWidth);

    // An empty thumb rectangle means that no scroll thumb is drawn.
    const auto thumb = strip::insertThumbBounds(list, n, scrollOffset, compact);
    if (!thumb.isEmpty())
    {
        g.setColour(theme.colour(Role::accent).withAlpha(0.58f));
        g.fillRoundedRectangle(thumb.toFloat(), 1.0f);
    }
}

// Marks the gap where a dropped insert would land. It shows for a row of this strip pulled past
// the threshold while insertDragStarted is still false, or for a drag from elsewhere hovering
// here. dropIndex counts gaps, not rows: 0 is before the first row, the row count is after the
// last, and a negative value means no target.
void DesktopChannelStripComponent::drawInsertDropIndicator(juce::Graphics& g, juce::Rectangle<int> area, int rowWidth) const
{
    const auto following = insertDragThresholdPassed && !insertDragStarted && pressedInsertRow >= 0;
    if (dropIndex < 0 || !(following || externalDropHover))
        return;
    const auto compact = isCompact();
    const auto n = insertCount();
    const auto width = n == 0 ? area.getWidth() : rowWidth;
    if (width <= 2 || area.getHeight() < 4)
        return;
    const auto metrics = strip::insertMetrics(compact);
    int y = 0;
    // An empty list shows the line at mid-height. Otherwise it sits one pixel above the row it
    // precedes, or at the foot of the last row. With a pitch of 20, a row height of 18, three rows
    // and no scroll, index 2 gives 39 below the top of the area and index 3 gives 57.
    if (n == 0)
        y = area.getCentreY();
    else if (dropIndex == 0)
        y = area.getY() + 1 - scrollOffset;
    else if (dropIndex < n)
        y = area.getY() + dropIndex * metrics.pitch - 1 - scrollOffset;
    else
        y = area.getY() + (n - 1) * metrics.pitch + metrics.rowHeight - 1 - scrollOffset;
    // Keeps the line visible when its gap is scrolled out of view, with room for the three pixel
    // thickness. The height check above makes sure that the upper limit stays above the lower one,
    // as std::clamp requires.
    y = std::clamp(y, area.getY(), area.getBottom() - 3);
    const auto height = compact ? 2.0f : 3.0f;
    g.setColour(theme.colour(Role::accent).withAlpha(0.92f));
    g.fillRoundedRectangle(juce::Rectangle<float>(static_cast<float>(area.getX() + 1), static_cast<float>(y),
                                                  static_cast<float>(width - 2), height),
                           height / 2.0f);
}

// Draws the label in a fixed column and a level bar in the rest. The level is used directly as a
// fraction of the track width, so it has to lie between 0 and 1: 0.25 on a track 40 wide fills 10
// pixels.
void DesktopChannelStripComponent::drawSendRow(juce::Graphics& g, juce::Rectangle<int> row, const juce::String& text,
                                               float level) const
{
    if (row.isEmpty())
        return;
    const auto compact = isCompact();
    const auto column = std::min(row.getWidth(), strip::sendLabelColumn(compact));
    g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText));
    drawLeftSpacedText(g, text, row.withWidth(column), boldFont(compact, 8.0f, 7.0f), 1.0f);
    // A quarter of the height is cut from top and bottom, so a row 16 high has a track of 8. Under
    // four pixels the integer division would give zero, hence the fixed one.
    const auto inset = row.getHeight() < 4 ? 1 : row.getHeight() / 4;
    const auto track = row.withTrimmedLeft(column).reduced(0, inset).toFloat();
    g.setColour(theme.colour(Role::timelineBackground));
    g.fillRoundedRectangle(track, 1.2f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.72f));
    g.fillRoundedRectangle(track.withWidth(level * track.getWidth()), 1.2f);
    g.setColour(theme.colour(Role::border).withAlpha(0.65f));
    g.drawRoundedRectangle(track, 1.2f, 0.8f);
}

// Draws the pan track with its centre and end marks, then the knob carrying the value as text.
// panValue runs from -1 at the left to 1 at the right, with 0 on the centre mark.
void DesktopChannelStripComponent::drawPanSlider(juce::Graphics& g) const
{
    const auto area = stored.layout.pan;
    if (area.getWidth() < 24 || area.getHeight() < 18)
        return;
    const auto compact = isCompact();
    const auto x = static_cast<float>(area.getX());
    const auto w = static_cast<float>(area.getWidth());
    // The track gets the middle third plus whatever the division leaves over: a height of 20 gives
    // 6 above, 8 for the track and 6 below.
    const auto third = area.getHeight() / 3;
    const juce::Rectangle<float> track(x + 3.0f, static_cast<float>(area.getY() + third), w - 6.0f,
                                       static_cast<float>(area.getHeight() - 2 * third));
    g.setColour(theme.colour(Role::timelineBackground));
    g.fillRoundedRectangle(track, 1.2f);
    g.setColour(theme.colour(Role::border));
    g.drawLine(track.getCentreX(), track.getY() - 2.0f, track.getCentreX(), track.getBottom() + 2.0f, 1.0f);
    g.setColour(theme.colour(Role::panelBorder).withAlpha(0.42f));
    g.drawLine(track.getX(), track.getY() - 1.0f, track.getX(), track.getBottom() + 1.0f, 0.8f);
    g.drawLine(track.getRight(), track.getY() - 1.0f, track.getRight(), track.getBottom() + 1.0f, 0.8f);

    // Capping the knob two pixels under the area width keeps the limits of the clamp below from
    // crossing; at worst they meet in the middle.
    const auto knobWidth = std::min(pickSize(compact, 29.0f, 24.0f), w - 2.0f);
    const auto knobHeight = std::min(pickSize(compact, 14.0f, 12.0f), static_cast<float>(area.getHeight()));
    // The track position is held so that the whole knob stays inside the area. In a normal strip
    // 60 wide, pan 0 puts the centre at 30, while pan 1 asks for 57 and is held at 44.5, half a
    // knob and one pixel from the edge.
    const auto centre = std::clamp(x + 3.0f + (w - 6.0f) / 2.0f + panValue * (w - 6.0f) / 2.0f,
                                   x + 1.0f + knobWidth / 2.0f, x + w - 1.0f - knobWidth / 2.0f);
    const auto knob = juce::Rectangle<float>(knobWidth, knobHeight).withCentre({ centre, track.getCentreY() });
    // The order builds up the knob: a shadow one pixel lower, the body, a thin highlight, the
    // outline and last the label.
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRoundedRectangle(knob.translated(0.0f, 1.0f), 1.8f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.88f));
    g.fillRoundedRectangle(knob, 1.8f);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.fillRoundedRectangle({ knob.getX() + 2.0f, knob.getY() + 2.0f, knob.getWidth() - 4.0f, 1.0f }, 0.5f);
    g.setColour(theme.colour(Role::primaryText).withAlpha(0.28f));
    g.drawRoundedRectangle(knob, 1.8f, 0.75f);
    g.setColour(theme.colour(Role::selectedControlText));
    drawCentredSpacedText(g, strip::panLabel(panValue), knob.toNearestInt(), boldFont(compact, 7.2f, 6.4f), 1.0f);
}

// Draws the volume text and the fader; the meter is painted by its own component. An empty readout
// leaves out the fader as well.
void DesktopChannelStripComponent::drawFaderAndMeter(juce::Graphics& g)
{
    if (stored.readout.isEmpty())
        return;
    const auto compact = isCompact();
    // The editor covers the readout while a value is being typed, so the text beneath it is not
    // drawn.
    if (!volumeEditActive)
    {
        g.setColour(theme.colour(Role::primaryText));
        drawCentredSpacedText(g, strip::readoutText(volume), stored.readout, boldFont(compact, 10.0f, 8.4f), 1.0f);
    }
    drawVolumeFader(g, stored.faderColumn);
}

// Draws the track, the tick marks and the cap in that order. The track keeps six pixels free at
// each end of the column, so a column 120 high has a track 108 long.
void DesktopChannelStripComponent::drawVolumeFader(juce::Graphics& g, juce::Rectangle<int> column) const
{
    if (column.getWidth() < 10 || column.getHeight() < 24)
        return;
    const auto compact = isCompact();
    const auto trackWidth = pickSize(compact, 7.0f, 5.0f);
    const auto length = static_cast<float>(column.getHeight() - 12);
    const juce::Rectangle<float> track(column.toFloat().getCentreX() - trackWidth / 2.0f,
                                       static_cast<float>(column.getY() + 6), trackWidth, length);
    g.setColour(theme.colour(Role::timelineBackground));
    g.fillRoundedRectangle(track, 1.8f);
    g.setColour(theme.colour(Role::inactiveControlBorder).withAlpha(0.62f));
    g.drawRoundedRectangle(track, 1.8f, 0.9f);

    if (column.getWidth() >= 18 && column.getHeight() >= 34)
    {
        const auto tick = pickSize(compact, 4.0f, 3.0f);
        g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText).withAlpha(0.26f));
        // Seven ticks split the track into six equal parts, 18 pixels apart on a track of 108.
        // They are spaced by length alone and do not stand for particular decibel values.
        for (int k = 0; k <= 6; ++k)
        {
            const auto y = track.getY() + static_cast<float>(k) * length / 6.0f;
            g.drawLine(track.getX() - 3.0f - tick, y, track.getX() - 3.0f, y, 0.8f);
            g.drawLine(track.getRight() + 3.0f, y, track.getRight() + 3.0f + tick, y, 0.8f);
        }
    }

    const auto cap = strip::faderCapBounds(column, volume, compact);
    g.setColour(juce::Colours::black.withAlpha(0.22f));
    g.fillRoundedRectangle(cap.translated(0.0f, 1.0f), 2.0f);
    g.setColour(theme.colour(Role::inactiveControlBackground).interpolatedWith(theme.colour(Role::primaryText), 0.3f));
    g.fillRoundedRectangle(cap, 2.0f);
    g.setColour(theme.colour(Role::primaryText).withAlpha(0.42f));
    g.drawRoundedRectangle(cap.reduced(0.5f), 2.0f, 0.8f);
    g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.72f));
    // Cutting 34 percent from top and bottom leaves a groove over the middle 32 percent of the
    // cap, which is 6.4 pixels on a cap 20 high.
    g.fillRoundedRectangle(cap.reduced(pickSize(compact, 5.0f, 4.0f), 0.34f * cap.getHeight()), 0.6f);
}

// An empty rectangle from the layout means that the button has no room, so it is left out.
void DesktopChannelStripComponent::drawChannelButtons(juce::Graphics& g) const
{
    if (!stored.mute.isEmpty())
        drawChannelButton(g, stored.mute, "M", muted);
    if (!stored.solo.isEmpty())
        drawChannelButton(g, stored.solo, "S", soloed);
}

void DesktopChannelStripComponent::drawChannelButton(juce::Graphics& g, juce::Rectangle<int> area,
                                                     const juce::String& text, bool lit) const
{
    const auto bounds = area.toFloat().reduced(0.5f);
    g.setColour(lit ? theme.colour(Role::accent).withAlpha(0.82f)
                    : theme.colour(Role::inactiveControlBackground).withAlpha(0.72f));
    g.fillRoundedRectangle(bounds, 1.8f);
    g.setColour(lit ? theme.colour(Role::accent).withAlpha(0.92f)
                    : theme.colour(Role::inactiveControlBorder).withAlpha(0.68f));
    g.drawRoundedRectangle(bounds, 1.8f, 0.8f);
    g.setColour(theme.colour(lit ? Role::selectedControlText : Role::desktopWorkspaceSecondaryText));
    drawCentredSpacedText(g, text, area.reduced(1), boldFont(isCompact(), 8.2f, 7.2f), 1.0f);
}

// Draws the name box with the fitted name in capitals. Selection picks the fill and text colours,
// while a group takes the accent outline even when it isn't selected.
void DesktopChannelStripComponent::drawName(juce::Graphics& g) const
{
    const auto box = stored.layout.nameBox;
    if (box.isEmpty())
        return;
    const auto compact = isCompact();
    const auto isGroup = kind == ChannelKind::group;
    auto fill = theme.colour(selected ? Role::selectedControlBackground : Role::inactiveControlBackground);
    // A group is tinted towards the accent colour, more strongly while it is expanded.
    if (isGroup)
        fill = fill.interpolatedWith(theme.colour(Role::accent), groupExpanded ? 0.18f : 0.08f);
    g.setColour(fill);
    g.fillRoundedRectangle(box.toFloat().reduced(0.5f), 2.5f);
    g.setColour(theme.colour(selected || isGroup ? Role::accent : Role::inactiveControlBorder));
    g.drawRoundedRectangle(box.toFloat().reduced(0.5f), 2.5f, 0.9f);

    auto text = box.withTrimmedLeft(4).withWidth(std::max(0, box.getWidth() - 8));
    // In a group box 60 wide the chevron takes 6 to 14 and the name runs from 17 to 56, which
    // keeps the same four pixel right margin as other strips. A narrower box drops the chevron and
    // gives the name that space.
    if (isGroup && box.getWidth() > 26)
    {
        drawGroupChevron(g, juce::Rectangle<int>(box.getX() + 6, box.getY() + 2, 8, box.getHeight() - 4).toFloat());
        text = { box.getX() + 17, box.getY(), std::max(8, box.getWidth()) - 21, box.getHeight() };
    }
    g.setColour(theme.colour(selected ? Role::selectedControlText : Role::primaryText));
    ui::drawFittedLine(g, platform::upperCaseText(name), text, boldFont(compact, 9.8f, 8.2f), 1.0f,
                       juce::Justification::centred);
}

// Draws a triangle that points down for an expanded group and right for a collapsed one. The box
// supplies only the centre; the size comes from the compact mode.
void DesktopChannelStripComponent::drawGroupChevron(juce::Graphics& g, juce::Rectangle<float> box) const
{
    const auto s = pickSize(isCompact(), 5.5f, 4.5f);
    const auto c = box.getCentre();
    juce::Path chevron;
    if (groupExpanded)
        chevron.addTriangle(c.x - 0.75f * s, c.y - 0.35f * s, c.x + 0.75f * s, c.y - 0.35f * s, c.x, c.y + 0.55f * s);
    else
        chevron.addTriangle(c.x - 0.35f * s, c.y - 0.75f * s, c.x - 0.35f * s, c.y + 0.75f * s, c.x + 0.55f * s, c.y);
    g.setColour(theme.colour(Role::accent));
    g.fillPath(chevron);
}

} // namespace nolk::desktop
