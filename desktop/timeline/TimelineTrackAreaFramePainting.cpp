/*
 * Paints the fixed surroundings of the clips from the area's rows, view state and theme.
 * Horizontal positions come from tickX and tickWidth, or from the bar number and the same scroll
 * offset, so grid lines and sequence blocks move together. drawRows walks the visible rows and
 * passes each to the background, button and text painters, with automation mode swapping the mix
 * buttons for a parameter selector. drawSequenceHeader layers background, grid, blocks and
 * borders, and running move or resize gestures are shown by altering copies of the cached block
 * views. Painting here changes neither the arrangement nor the rows.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "platform/UnicodeText.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelinePaintTexts.h"
#include "desktop/timeline/gestures/TimelineMoveGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/BarGrid.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

// The frame of the track area: sidebar rows with their buttons and selectors, the bar and beat
// grid, the 42 px header band with the sequence blocks, and the scroll bars.
namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;

juce::Rectangle<float> toFloat(juce::Rectangle<int> r)
{
    return r.toFloat();
}

// Shrinks the rectangle so that a stroke centred on its edge stays inside. With inset 0.5, x 10
// and width 30 become 10.5 and 29, and a one pixel line then fills exactly pixel column 10.
juce::Rectangle<float> insetOutline(juce::Rectangle<int> r, float inset)
{
    return { static_cast<float>(r.getX()) + inset, static_cast<float>(r.getY()) + inset,
             static_cast<float>(r.getWidth()) - 2.0f * inset, static_cast<float>(r.getHeight()) - 2.0f * inset };
}
} // namespace

// Only the left edge of the rectangle counts, so the header can be passed as well as the canvas.
// Both give the same x for a tick as long as they start at the same left edge.
int TimelineTrackArea::tickX(juce::Rectangle<int> canvas, double tick) const
{
    return timelineXForTick(canvas.getX(), viewState, songTicksPerBar(), tick);
}

// Needs no rectangle, since a length in pixels does not depend on where the item starts.
int TimelineTrackArea::tickWidth(std::int64_t ticks) const
{
    return timelineWidthForTicks(viewState, songTicksPerBar(), ticks);
}

void TimelineTrackArea::drawRows(juce::Graphics& g, juce::Rectangle<int> sidebarRows, juce::Rectangle<int> canvas)
{
    juce::Graphics::ScopedSaveState saved(g);
    // The clip is the union of sidebar rows and canvas, so a row scrolled half out of view cannot
    // paint over the header band. The saved state lifts it again on return.
    juce::RectangleList<int> region(sidebarRows);
    region.add(canvas);
    g.reduceClipRegion(region);

    const bool automation = viewState.automationMode;
    const int textLeft = sidebarRows.getX() + 10;
    const int textWidth = std::max(0, sidebarRows.getWidth() - 20);
    // Keeps room on the right for the selector (156) or the mix buttons (72). A 240 px sidebar has
    // 220 px of text width, which leaves 64 px for names in automation mode and 148 px otherwise.
    // The inner min stops a narrow sidebar from giving a negative width.
    const int nameWidth = textWidth - std::min(textWidth, automation ? 156 : 72);
    // The selection as the area tracks it: the group and pad of the timeline's scope.
    const auto selectedPad = scopePadTrackId;
    const auto selectedGroup = scopeGroupId;
    const auto local = getLocalBounds();

    // The first row starts above the canvas by the scrolled distance: with the canvas at y 42 and
    // scrollY 100 it starts at -58.
    int rowY = canvas.getY() - viewState.scrollY;
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        // The row's own top is kept before rowY moves on, so a row skipped below still pushes the
        // later ones down by its height.
        const int y = rowY;
        rowY += row.height;
        // Tested against the whole component, which is coarser than the canvas; the clip region
        // cuts off what remains.
        if (row.height <= 0 || y >= local.getBottom() || y + row.height <= local.getY())
            continue;
        const juce::Rectangle<int> rowRect(sidebarRows.getX(), y, sidebarRows.getWidth(), row.height);
        drawSidebarRowBackground(g, row, rowRect, static_cast<int>(index));

        // Group id 0 and an invalid pad id stand for no selection. Without these tests, a row that
        // carries such an id itself would light up when nothing is selected. Audio and instrument
        // rows get no highlight here.
        const bool selected = (row.type == TimelineRowType::group && row.groupId == selectedGroup
                               && selectedGroup.value != 0)
                              || (row.type == TimelineRowType::padTrack && selectedPad.isValid()
                                  && row.padTrackId == selectedPad);
        if (selected)
        {
            // The translucent tints go over the row background but under buttons and texts, so
            // this step has to stay between the two.
            g.setColour(theme.colour(Role::selectedControlBackground).withAlpha(0.12f));
            g.fillRect(rowRect);
            g.setColour(theme.colour(Role::accent).withAlpha(0.02f));
            g.fillRect(canvas.getX(), y, canvas.getWidth(), row.height);
        }

        if (automation)
            drawAutomationSelector(g, row, rowRect);
        else
            drawTrackMixButtons(g, row, rowRect);
        drawRowTexts(g, row, rowRect, textLeft, textWidth, nameWidth);

        // Runs from the sidebar to the right edge of the canvas. In the sidebar it falls on the
        // same pixel row as the line from drawSidebarRowBackground, so the two blend there.
        g.setColour(theme.colour(Role::timelineGridMinor).withAlpha(row.type == TimelineRowType::group ? 0.6f : 0.38f));
        g.fillRect(sidebarRows.getX(), y + row.height - 1, canvas.getRight() - sidebarRows.getX(), 1);
    }
}

// Group and pad rows are finished inside the switch and return. Audio and instrument rows break
// out of it and share the layout below, which differs between automation and mix mode.
void TimelineTrackArea::drawRowTexts(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect,
                                     int textLeft, int textWidth, int nameWidth)
{
    const int y = rowRect.getY();
    const int h = rowRect.getHeight();
    const auto title = juce::String(row.title);
    const auto subtitle = juce::String(row.subtitle);
    const auto subtitleColour = theme.colour(Role::secondaryText);
    switch (row.type)
    {
        case TimelineRowType::group:
        {
            // The arrow takes up to 24 px and the gap up to 2, and the text gets the rest: 148
            // splits into 24, 2 and 122. With only 20 px the arrow takes them all and the text
            // width is 0.
            const int d = std::min(nameWidth, 24);
            drawGroupDisclosureButton(g, { textLeft, y, std::max(0, d), h }, expandedGroups.count(row.groupId) != 0);
            const int gap = std::min(2, nameWidth - d);
            const int x = textLeft + d + gap;
            const int w = std::max(0, nameWidth - d - gap);
            g.setColour(theme.colour(Role::timelineGroupText));
            ui::drawFittedLine(g, title, { x, y, w, h / 2 }, monoFont(11.0f, 1), 1.0f, juce::Justification::centredLeft);
            g.setColour(subtitleColour);
            // The lower half is h - h / 2, so an odd height loses no pixel: 25 gives 12 for the
            // title and 13 for the subtitle.
            drawLeftSpacedText(g, subtitle, { x, y + h / 2, w, h - h / 2 }, monoFont(9.5f, 1), 1.0f);
            return;
        }
        case TimelineRowType::padTrack:
        {
            // Sets pad names in from their group's left edge. A pad row has one line of text over
            // its full height and shows no subtitle.
            const int indent = std::min(nameWidth, 20);
            g.setColour(theme.colour(Role::timelineTrackText));
            ui::drawFittedLine(g, title, { textLeft + indent, y, std::max(0, nameWidth - indent), h },
                               monoFont(10.5f, 0), 1.0f, juce::Justification::centredLeft);
            return;
        }
        case TimelineRowType::audioTrack:
        case TimelineRowType::instrumentTrack:
            break;
    }

    const auto titleColour = theme.colour(Role::accent);
    // nameWidth already leaves out the selector, so the text needs no overlap test in this mode.
    if (viewState.automationMode)
    {
        g.setColour(titleColour);
        ui::drawFittedLine(g, title, { textLeft, y, std::max(0, nameWidth), h / 2 }, monoFont(10.5f, 1), 1.0f,
                           juce::Justification::centredLeft);
        g.setColour(subtitleColour);
        drawLeftSpacedText(g, subtitle, { textLeft, y + h / 2, std::max(0, nameWidth), h - h / 2 }, monoFont(9.0f, 1),
                           1.0f);
        return;
    }
    // A sixth of the row height, held between 14 and 22, and centred in the upper half. A row 96
    // px high gives a title of 16 px that starts 16 px below the row's top.
    const int titleHeight = std::max(14, std::min(22, h / 6));
    const int titleY = y + (h / 2 - titleHeight) / 2;
    int width = std::max(0, textWidth - 28);
    if (textWidth > 28)
    {
        const auto grid = audioTrackControlGridBounds(rowRect);
        // A title that would run into the control grid ends 6 px before it. The max keeps the
        // width at zero or more when the grid begins left of the text. The shortened width also
        // applies to the subtitle.
        if (juce::Rectangle<int>(textLeft, titleY, width, titleHeight).intersects(grid))
            width = std::max(grid.getX() - 6, textLeft) - textLeft;
    }
    g.setColour(titleColour);
    ui::drawFittedLine(g, title, { textLeft, titleY, width, titleHeight }, monoFont(10.5f, 1), 1.0f,
                       juce::Justification::centredLeft);
    g.setColour(subtitleColour);
    drawLeftSpacedText(g, subtitle, { textLeft, y + h / 2, width, h - h / 2 }, monoFont(9.0f, 1), 1.0f);
}

void TimelineTrackArea::drawSidebarRowBackground(juce::Graphics& g, const TimelineRow& row,
                                                 juce::Rectangle<int> rowRect, int rowIndex)
{
    g.setColour(sidebarRowFill(row, rowIndex));
    g.fillRect(rowRect);
    const bool pad = row.type == TimelineRowType::padTrack;
    // The stripe on the left tells the kinds of row apart. Audio and instrument tracks share the
    // accent colour, and pads get a thinner, fainter stripe than the rest.
    const auto stripe = row.type == TimelineRowType::group ? Role::timelineGroupText
                        : pad                              ? Role::secondaryText
                                                           : Role::accent;
    g.setColour(theme.colour(stripe).withAlpha(pad ? 0.14f : 0.26f));
    g.fillRect(rowRect.getX(), rowRect.getY(), pad ? 1 : 2, rowRect.getHeight());
    g.setColour(theme.colour(Role::timelineGridMinor).withAlpha(pad ? 0.34f : 0.72f));
    g.fillRect(rowRect.getX(), rowRect.getBottom() - 1, rowRect.getWidth(), 1);
}

void TimelineTrackArea::drawAutomationSelector(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect)
{
    const int w = rowRect.getWidth();
    const int h = rowRect.getHeight();
    // Width left after 8 px margins and 28 px kept free on the right. A row 240 px wide gives 196,
    // which puts the box from 86 to 204.
    const int b = std::max(0, std::max(0, w - 16) - 28);
    const int sw = std::min(b, 118);
    // Rows under 24 px get a box of 16 px. Taller ones leave 8 px, up to a row height of 32: 28
    // gives 20, and 40 gives 24.
    const int sh = h < 24 ? 16 : std::min(h, 32) - 8;
    if (sh <= 0)
        return;
    // The box keeps its 118 px even when the slot is narrower, and is then centred on the slot.
    // For a row 100 px wide the slot is 56 px, so the box reaches 31 px past it on both sides.
    const juce::Rectangle<int> box(rowRect.getX() + 8 + b - sw - (118 - sw) / 2, rowRect.getY() + (h - sh) / 2, 118, sh);

    // An empty name means the row has no active parameter; the box is then drawn dimmer and reads
    // "NO AUTO".
    const auto parameter = activeAutomationParameterForRow(row);
    const bool active = !parameter.empty();
    const auto background = theme.colour(Role::groupSelectorBackground);
    g.setColour(active ? background.interpolatedWith(theme.colour(Role::accent), 0.1f) : background);
    g.fillRect(box);
    const int line = active ? 2 : 1;
    g.setColour(theme.colour(Role::groupSelectorSelectedText).withAlpha(active ? 0.42f : 0.14f));
    g.fillRect(box.getX(), box.getBottom() - line, box.getWidth(), line);

    // Text and arrow are centred in the part above the bottom line, so the thicker line of an
    // active row moves them up slightly.
    const int above = sh - line;
    const auto colour = active ? theme.colour(Role::groupSelectorSelectedText).withAlpha(0.95f)
                               : theme.colour(Role::secondaryText).withAlpha(0.62f);
    const auto label = active ? automationParameterLabel(automationTargetForRow(row), parameter)
                              : juce::String("NO AUTO");
    g.setColour(colour);
    // The label ends at 100 px and the arrow starts at 106, so a long parameter name cannot run
    // into it.
    drawLeftSpacedText(g, label, { box.getX() + 6, box.getY(), 94, above }, monoFont(above < 19 ? 8.5f : 9.5f, 1),
                       1.0f);
    const float cy = static_cast<float>(box.getY()) + static_cast<float>(above) / 2.0f + 1.0f;
    const float bx = static_cast<float>(box.getX());
    juce::Path chevron;
    chevron.startNewSubPath(bx + 106.0f, cy - 2.5f);
    chevron.lineTo(bx + 110.0f, cy + 2.5f);
    chevron.lineTo(bx + 114.0f, cy - 2.5f);
    g.strokePath(chevron, juce::PathStrokeType(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TimelineTrackArea::drawTrackMixButtons(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect)
{
    // Rows without a mix state get no buttons at all, which includes record arm and input.
    const auto flags = mixStateForRow(row);
    if (!flags)
        return;
    const bool trackRow = row.type == TimelineRowType::audioTrack || row.type == TimelineRowType::instrumentTrack;
    if (trackRow)
    {
        // The grid has two columns of 46 px with 2 px between them, and two lines with the same
        // gap: a height of 42 gives buttons of 20. This method fills the upper line, with the
        // input on the left and record arm on the right.
        const auto grid = audioTrackControlGridBounds(rowRect);
        const int bh = (grid.getHeight() - 2) / 2;
        // Instrument tracks are armed through one id, so at most one track is armed at a time,
        // while audio tracks use a set and can be armed together. The zero test keeps a row
        // without a track from matching an armed id of 0.
        const bool armed = row.type == TimelineRowType::instrumentTrack
                               ? (row.audioTrackId != 0 && row.audioTrackId == armedInstrumentTrackId)
                               : armedAudioTrackIds.count(row.audioTrackId) != 0;
        drawTrackRecordArmButton(g, { grid.getX() + 48, grid.getY(), 46, bh }, armed);
        if (row.audioTrackId != 0)
        {
            juce::String label;
            if (row.type == TimelineRowType::instrumentTrack)
            {
                // The lookup may find no track; the label is then "INPUT", as it is for a track
                // without an instrument plugin.
                const auto* track = session.findAudioTrack(row.audioTrackId);
                label = track != nullptr && track->instrumentPluginSource() != nullptr ? "INST" : "INPUT";
            }
            else
            {
                label = trackInputSelectorLabelForAudioTrack(row.audioTrackId);
            }
            drawTrackInputSelector(g, { grid.getX(), grid.getY(), 46, bh }, label);
        }
    }
    // Reached by each kind of row that has a mix state, not just tracks; trackMixButtonBounds
    // places the buttons by row type.
    drawTrackMixButton(g, trackMixButtonBounds(rowRect, row, TrackMixButton::mute), "M", flags->muted);
    drawTrackMixButton(g, trackMixButtonBounds(rowRect, row, TrackMixButton::solo), "S", flags->soloed);
}

void TimelineTrackArea::drawGroupDisclosureButton(juce::Graphics& g, juce::Rectangle<int> rect, bool expanded)
{
    if (rect.isEmpty())
        return;
    // A square of up to 20 px, centred and then shrunk by 1 px on each side. In a space of 24 by
    // 48 the box is 18 by 18 and starts at 3, 15. The max keeps the width from going negative in a
    // very narrow space.
    const int s = std::min(rect.getWidth(), 20);
    const int e = std::min(rect.getHeight(), 20);
    const juce::Rectangle<int> box(rect.getX() + (rect.getWidth() - s) / 2 + 1, rect.getY() + (rect.getHeight() - e) / 2 + 1,
                                   std::max(s, 2) - 2, std::max(0, e - 2));
    const auto groupText = theme.colour(Role::timelineGroupText);
    auto fill = theme.colour(Role::groupSelectorBackground).interpolatedWith(theme.colour(Role::timelineTrackListBackground),
                                                                            0.2f);
    if (expanded)
        fill = fill.interpolatedWith(groupText, 0.12f);
    g.setColour(fill);
    g.fillRect(box);
    const int bar = expanded ? 2 : 1;
    g.setColour(groupText.withAlpha(expanded ? 0.56f : 0.34f));
    g.fillRect(box.getX(), box.getBottom() - bar, box.getWidth(), bar);

    const float ih = static_cast<float>(box.getHeight() - bar);
    const float iw = static_cast<float>(box.getWidth());
    // The arrow scales with what is left inside the padding. An expanded box of 18 by 18 has 16 px
    // above its bar, so both sides leave 6 and r is 2.52. In a tiny box r becomes 0 and the arrow
    // shrinks to a point.
    const float r = 0.42f * std::min(std::max(0.0f, iw - 12.0f), std::max(0.0f, ih - 10.0f));
    const float cx = static_cast<float>(box.getX()) + 5.0f + std::max(0.0f, iw - 12.0f) / 2.0f;
    const float cy = static_cast<float>(box.getY()) + 5.0f + std::max(0.0f, ih - 10.0f) / 2.0f;
    juce::Path chevron;
    // Both arrows have the same shape with the axes swapped: down for an open group, right for a
    // closed one.
    if (expanded)
    {
        chevron.startNewSubPath(cx - r, cy - 0.35f * r);
        chevron.lineTo(cx, cy + 0.55f * r);
        chevron.lineTo(cx + r, cy - 0.35f * r);
    }
    else
    {
        chevron.startNewSubPath(cx - 0.35f * r, cy - r);
        chevron.lineTo(cx + 0.55f * r, cy);
        chevron.lineTo(cx - 0.35f * r, cy + r);
    }
    g.setColour(groupText);
    g.strokePath(chevron, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TimelineTrackArea::drawTrackRecordArmButton(juce::Graphics& g, juce::Rectangle<int> rect, bool armed)
{
    if (rect.isEmpty())
        return;
    g.setColour(theme.colour(armed ? Role::transportRecordArmedBackground : Role::transportButtonBackground));
    g.fillRect(rect);
    const int bar = armed ? std::min(rect.getHeight(), 3) : 1;
    g.setColour(theme.colour(Role::transportButtonBorder).withAlpha(armed ? 1.0f : 0.55f));
    g.fillRect(rect.getX(), rect.getBottom() - bar, rect.getWidth(), bar);
    const int d = std::min(rect.getHeight() - bar, rect.getWidth());
    // The dot grows with the free space in steps that meet: 5 px below 11, then d - 6, and 11 px
    // from 17 on. A button 20 px high leaves 17 px when armed and 19 when not, so the dot is 11 px
    // in both states.
    const int size = d < 11 ? 5 : d < 17 ? d - 6 : 11;
    const auto above = rect.withHeight(rect.getHeight() - bar);
    g.setColour(armed ? theme.colour(Role::transportRecordArmedText)
                      : theme.colour(Role::transportButtonText).withAlpha(0.58f));
    // Centred in the part above the bar instead of the whole button, so the dot does not sit on
    // the bar.
    g.fillEllipse(juce::Rectangle<float>(static_cast<float>(size), static_cast<float>(size))
                      .withCentre(above.toFloat().getCentre()));
}

void TimelineTrackArea::drawTrackInputSelector(juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& label)
{
    if (rect.isEmpty())
        return;
    g.setColour(theme.colour(Role::groupSelectorBackground));
    g.fillRect(rect);
    g.setColour(theme.colour(Role::groupSelectorSelectedText).withAlpha(0.16f));
    g.fillRect(rect.getX(), rect.getBottom() - 1, rect.getWidth(), 1);
    // The font follows the height above the bottom line: a button of 20 px leaves 19 and gets size
    // 10.5, one of 18 px leaves 17 and gets 9.5.
    const int above = rect.getHeight() - 1;
    const float size = above <= 10 ? 8.5f : above < 19 ? 9.5f : 10.5f;
    g.setColour(theme.colour(Role::groupSelectorText));
    drawCentredSpacedText(g, label, { rect.getX() + 2, rect.getY(), std::max(0, rect.getWidth() - 4), above },
                          monoFont(size, 1), 1.0f);
}

void TimelineTrackArea::drawTrackMixButton(juce::Graphics& g, juce::Rectangle<int> rect, const char* text, bool active)
{
    if (rect.isEmpty())
        return;
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    const auto background = theme.colour(Role::groupSelectorBackground);
    g.setColour(active ? background.interpolatedWith(selectedText, 0.18f) : background);
    g.fillRect(rect);
    // The active state is shown by a thicker bar, a brighter text and a tinted fill. The min keeps
    // the bar inside a button less than 3 px high.
    const int bar = active ? std::min(rect.getHeight(), 3) : 1;
    g.setColour(selectedText.withAlpha(active ? 1.0f : 0.16f));
    g.fillRect(rect.getX(), rect.getBottom() - bar, rect.getWidth(), bar);
    const int above = rect.getHeight() - bar;
    g.setColour(active ? selectedText : theme.colour(Role::groupSelectorText));
    drawCentredSpacedText(g, text, { rect.getX() + 2, rect.getY(), std::max(0, rect.getWidth() - 4), above },
                          monoFont(above < 11 ? 8.5f : 10.0f, 1), 1.0f);
}

// Canvas and header share drawGridLines and differ only in strength, so their lines meet as long
// as both rectangles have the same left edge.
void TimelineTrackArea::drawGrid(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    drawGridLines(g, canvas, 0.66f, 0.36f, 0.22f);
}

void TimelineTrackArea::drawHeaderGrid(juce::Graphics& g, juce::Rectangle<int> header)
{
    drawGridLines(g, header, 0.52f, 0.28f, 0.16f);
}

void TimelineTrackArea::drawGridLines(juce::Graphics& g, juce::Rectangle<int> area, float barAlpha, float beatAlpha,
                                      float gridAlpha)
{
    if (area.isEmpty())
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(area);
    // Guards the divisions below against a zoom of zero.
    const int ppb = std::max(1, viewState.pixelsPerBar);
    // Starts with the bar cut by the left edge, since its subdivisions may still be visible. With
    // 100 px per bar, scrollX 250 and a width of 300, the loop covers bars 2 to 6. The + 2 allows
    // for a partly visible bar on the right, the clip hides any excess, and barCount ends the grid
    // with the song.
    const int firstBar = std::max(0, viewState.scrollX / ppb);
    const int endBar = std::min((viewState.scrollX + area.getWidth()) / ppb + 2, viewState.barCount);
    const auto ticksPerBar = songTicksPerBar();
    const auto step = sequencer::songTimelineGridTicks(songTimelineGrid(), ticksPerBar);
    // At a zoom where subdivisions are not shown, the bar lines are drawn alone.
    const bool subdivisions = timelineGridSubdivisionsShown(viewState.pixelsPerBar, step, ticksPerBar);
    const auto major = theme.colour(Role::timelineGridMajor);
    const auto minor = theme.colour(Role::timelineGridMinor);

    for (int bar = firstBar; bar < endBar; ++bar)
    {
        g.setColour(major.withAlpha(barAlpha));
        g.fillRect(area.getX() + bar * viewState.pixelsPerBar - viewState.scrollX, area.getY(), 1, area.getHeight());
        if (!subdivisions)
            continue;
        // Widened before the multiplication, so that late bars do not overflow an int.
        const std::int64_t barStart = static_cast<std::int64_t>(bar) * ticksPerBar;
        // Starts one step after the bar, whose line is already drawn, and stops before the next
        // one. The step has to be positive for the loop to end.
        for (std::int64_t tick = barStart + step; tick < barStart + ticksPerBar; tick += step)
        {
            const int x = tickX(area, static_cast<double>(tick));
            if (x < area.getX() || x >= area.getRight())
                continue;
            // Beats are counted from the start of the song. With a step of 48, tick 48 gets the
            // faint line, 96 the beat line and 144 the faint one again.
            const bool beat = tick % 96 == 0;
            g.setColour(beat ? major.withAlpha(beatAlpha) : minor.withAlpha(gridAlpha));
            g.fillRect(x, area.getY(), 1, area.getHeight());
        }
    }
}

// The corner lies over the sidebar and the header over the canvas; either may be empty and is then
// skipped. The bottom line and the corner's right border come last, so that blocks and backgrounds
// do not cover them.
void TimelineTrackArea::drawSequenceHeader(juce::Graphics& g, juce::Rectangle<int> corner, juce::Rectangle<int> header)
{
    if (!corner.isEmpty())
    {
        g.setColour(theme.colour(Role::timelineTrackListBackground).withAlpha(0.94f));
        g.fillRect(corner);
        g.setColour(theme.colour(Role::timelineGroupText));
        drawLeftSpacedText(g, "SEQUENCES",
                           { corner.getX() + 12, corner.getY(), std::max(0, corner.getWidth() - 24), corner.getHeight() },
                           monoFont(11.0f, 1), 1.0f);
    }
    if (!header.isEmpty())
    {
        g.setColour(theme.colour(Role::timelineRulerBackground).withAlpha(0.92f));
        g.fillRect(header);
        drawHeaderGrid(g, header);
        drawSequenceHeaderBlocks(g, header);
    }
    // The larger of the two bottoms counts, so the line is also right when one rectangle is empty.
    // If both are empty at the origin this gives -1, and no line is drawn.
    const int bottom = std::max(corner.getBottom(), header.getBottom()) - 1;
    if (bottom >= 0)
    {
        g.setColour(theme.colour(Role::timelineGridMajor).withAlpha(0.7f));
        g.fillRect(corner.getX(), bottom, std::max(header.getRight(), corner.getRight()) - corner.getX(), 1);
    }
    if (!corner.isEmpty())
    {
        g.setColour(theme.colour(Role::timelineTrackListBorder));
        g.fillRect(corner.getRight() - 1, corner.getY(), 1, corner.getHeight());
    }
}

void TimelineTrackArea::drawSequenceHeaderBlocks(juce::Graphics& g, juce::Rectangle<int> header)
{
    if (auditionEngine == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(header);
    // In automation mode the blocks are painted as one layer at a quarter strength. The layer must
    // be ended before this method returns, so no early return may be added between here and the
    // matching end.
    if (viewState.automationMode)
        g.beginTransparencyLayer(0.25f);
    const auto& model = arrangementViewModel();
    // The model keeps pointers to the blocks, so it is checked before the loop follows them.
    model.checkCurrent();
    const auto* resize = gesturePreview<TimelineResizeGesture>();
    const auto* move = gesturePreview<TimelineMoveGesture>();
    for (const auto& cached : model.sequenceBlocks)
    {
        if (cached.block == nullptr)
            continue;
        // A copy, so that the gesture previews below change this paint and not the cached view.
        auto view = cached.view;
        SelectedTimelineItem item;
        item.kind = TimelineItemKind::sequenceBlock;
        item.sequenceBlockId = cached.block->blockId;
        // A resize counts only while its start lies before its end; otherwise the block falls
        // through to the move test or keeps its stored place.
        if (resize != nullptr && resize->item.isSequenceBlock() && resize->item.sequenceBlockId == item.sequenceBlockId
            && resize->previewStartTick < resize->previewEndTick)
        {
            view.timelineStartTick = resize->previewStartTick;
            view.timelineLengthTicks = resize->previewEndTick - resize->previewStartTick;
        }
        else if (move != nullptr && move->tickDelta != 0)
        {
            // The new place is the gesture's own start tick plus the delta, not the cached view
            // plus the delta: 768 with a delta of 96 is drawn at 864. Items without a length are
            // left as they are.
            for (const auto& moved : move->items)
                if (moved.item.isSequenceBlock() && moved.item.sequenceBlockId == item.sequenceBlockId
                    && moved.lengthTicks > 0)
                {
                    view.timelineStartTick = moved.startTick + move->tickDelta;
                    view.timelineLengthTicks = moved.lengthTicks;
                }
        }
        drawSequenceHeaderBlock(g, header, view, *cached.block, cached.label, false, isTimelineItemSelected(item));
    }
    // Painted after the blocks so that it lies on top of them, and still inside the layer, so it
    // is dimmed along with them.
    if (sequenceDropPreview)
        drawSequenceDropPreview(g, header, *sequenceDropPreview);
    if (viewState.automationMode)
        g.endTransparencyLayer();
}

void TimelineTrackArea::drawSequenceHeaderBlock(juce::Graphics& g, juce::Rectangle<int> header,
                                                const DesktopTimelineItemView& itemView,
                                                const sequencer::SequenceBlock& block, const juce::String& label,
                                                bool isDropPreview, bool isSelected)
{
    // The block leaves 6 px free above and below: the 42 px band gives a block of 30 px, and 13 px
    // is the least that leaves one.
    if (header.getHeight() < 13)
        return;
    const int x = tickX(header, static_cast<double>(itemView.timelineStartTick));
    // Short blocks are widened to 28 px so that they stay visible, which means the drawn end can
    // lie beyond the real one. It also leaves the label at least 10 px after its margins.
    const int width = std::max(28, tickWidth(itemView.timelineLengthTicks));
    const juce::Rectangle<int> rect(x, header.getY() + 6, width, header.getHeight() - 12);
    // Skips blocks outside the header as well as those outside the area being repainted.
    if (!rect.intersects(header) || !rect.intersects(g.getClipBounds()))
        return;
    const auto colour = theme.colour(block.sourceSequenceNumber != 0 ? Role::accent : Role::timelineGroupText);
    g.setColour(colour.withAlpha(isDropPreview ? 0.16f : 0.28f));
    g.fillRoundedRectangle(toFloat(rect), 2.5f);
    g.setColour(colour.withAlpha(isDropPreview ? 0.7f : 0.95f));
    g.drawRoundedRectangle(insetOutline(rect, 0.5f), 2.5f, isDropPreview ? 1.0f : 1.2f);
    if (isSelected)
    {
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.95f));
        // The selection ring lies one pixel further in than the normal outline, so both remain
        // visible.
        g.drawRoundedRectangle(insetOutline(rect, 1.5f), 2.0f, 1.6f);
    }
    g.setColour(theme.colour(Role::primaryText).withAlpha(isDropPreview ? 0.72f : 0.96f));
    drawLeftSpacedText(g, label, { rect.getX() + 9, rect.getY(), width - 18, rect.getHeight() }, monoFont(10.5f, 1),
                       1.0f);
}

void TimelineTrackArea::drawSequenceDropPreview(juce::Graphics& g, juce::Rectangle<int> header,
                                                const SequenceDropPreview& preview)
{
    // The length comes from the engine when it knows the sequence. Otherwise it is worked out from
    // the dragged bars and time signature, with at least one bar, so that the preview has a width.
    std::int64_t length = 0;
    if (auditionEngine != nullptr)
        length = auditionEngine->sequencerSequenceEngine().getSequenceLengthTicks(auditionEngine->sequencerPatternEngine(),
                                                                                 preview.sequenceNumber);
    if (length <= 0)
        length = sequencer::patternLengthTicks(std::max(preview.bars, 1), preview.signatureNumerator,
                                               preview.signatureDenominator);
    // A local stand-alone block that is not added to the arrangement; it carries what the label
    // and the painter read.
    sequencer::SequenceBlock block;
    block.sourceSequenceNumber = preview.sequenceNumber;
    block.timelineStartTick = preview.startTick;
    block.timelineLengthTicks = length;
    DesktopTimelineItemView view;
    view.timelineStartTick = preview.startTick;
    view.timelineLengthTicks = length;
    // The end is exclusive: a start of 384 and a length of 768 give 1152, the first tick after the
    // block.
    view.timelineEndTickExclusive = preview.startTick + length;
    drawSequenceHeaderBlock(g, header, view, block, sequenceBlockLabel(block), true, false);
}

// Tries the cached label first, then the name of the source sequence, then that of the source
// pattern, and ends with a fixed word.
juce::String TimelineTrackArea::sequenceBlockLabel(const sequencer::SequenceBlock& block) const
{
    if (block.blockId != 0)
    {
        const auto& model = arrangementViewModel();
        // The id is compared as well as the address, so a copy of an arrangement block finds its
        // cached label too.
        for (const auto& cached : model.sequenceBlocks)
            if (cached.block == &block || (cached.block != nullptr && cached.block->blockId == block.blockId))
                return juce::String(cached.label);
    }
    // A block with a sequence number is settled here. If the sequence no longer exists, an empty
    // name goes in with the number, and the pattern below is not asked.
    if (block.sourceSequenceNumber != 0 && auditionEngine != nullptr)
    {
        const auto* sequence = auditionEngine->sequencerSequenceEngine().findSequence(block.sourceSequenceNumber);
        return timelineSequenceNameLabel(sequence != nullptr ? sequence->name : juce::String(),
                                         block.sourceSequenceNumber);
    }
    // A pattern that is missing or has a blank name falls through to the fixed word.
    if (block.sourcePatternId != 0 && auditionEngine != nullptr)
        if (const auto* pattern = auditionEngine->sequencerPatternEngine().findPattern(block.sourcePatternId))
            if (pattern->name.trim().isNotEmpty())
                return platform::upperCaseText(pattern->name.trim());
    return "SEQUENCE";
}

void TimelineTrackArea::drawScrollbars(juce::Graphics& g, juce::Rectangle<int>, juce::Rectangle<int>)
{
    // The geometry comes entirely from scrollbarLayout; the two rectangles passed in are not used.
    const auto layout = scrollbarLayout();
    const auto track = theme.colour(Role::timelineTrackListBackground).withAlpha(0.82f);
    const auto thumb = theme.colour(Role::timelineGridMajor).withAlpha(0.72f);
    const auto drawBar = [&](juce::Rectangle<int> trackRect, juce::Rectangle<int> thumbRect) {
        g.setColour(track);
        g.fillRoundedRectangle(toFloat(trackRect), 2.0f);
        // A thumb without width or height is left out, while its track is still painted.
        if (thumbRect.getWidth() > 0 && thumbRect.getHeight() > 0)
        {
            g.setColour(thumb);
            g.fillRoundedRectangle(toFloat(thumbRect), 3.0f);
        }
    };
    drawBar(layout.horizontalTrack, layout.horizontalThumb);
    drawBar(layout.verticalTrack, layout.verticalThumb);
}

} // namespace nolk::desktop
