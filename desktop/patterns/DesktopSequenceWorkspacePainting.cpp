// How the SEQUENCE page draws itself: title, timeline, pattern cards, pools, scroll bars and the
// controls popup.
#include "desktop/patterns/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/patterns/SequencePageLabels.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;
// Indexed by lane in the timeline and by group in the pools. Both loops stop at 8 because there
// are eight letters; index 8 would read the terminating null.
constexpr const char* laneLetters = "ABCDEFGH";

juce::Font boldMono(float height)
{
    return monoFont(height, 1);
}
} // namespace

// The label helper takes a pointer, so the page still asks for a label when no engine is set and
// passes null instead of reaching through the engine.
juce::String DesktopSequenceWorkspace::sequenceLabel() const
{
    return sequencePageLabel(engine != nullptr ? &engine->sequencerSequenceEngine() : nullptr, selectedSequenceNumber);
}

juce::String DesktopSequenceWorkspace::patternLabel(std::uint64_t patternId) const
{
    return sequencePatternLabel(engine != nullptr ? &engine->sequencerPatternEngine() : nullptr, patternId);
}

// Paints back to front: background, title and timeline, pools, the dragged card, then the popup.
// The order lets a dragged card pass over both the timeline and the pools, while an open popup
// still covers it.
void DesktopSequenceWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::desktopLowerWorkspaceBackground));
    drawSequenceCentre(g);
    drawPatternPools(g);
    // A pattern id of 0 means no drag is under way. The card is 168 by 74, and 84 and 37 are half
    // of that, so it is centred on the drag position: a position of (300, 200) puts its corner at
    // (216, 163).
    if (draggedPatternId != 0)
        drawPatternCard(g, { dragPosition.x - 84, dragPosition.y - 37, 168, 74 }, draggedPatternId, draggedGroup, true,
                        draggingFromTimeline);
    drawSequenceControlsPopup(g);
}

void DesktopSequenceWorkspace::drawSequenceCentre(juce::Graphics& g) const
{
    g.setColour(theme.colour(Role::desktopWorkspacePrimaryText));
    ui::drawFittedLine(g, sequenceLabel(), pools.titleArea, boldMono(14.0f), 1.0f, juce::Justification::centredLeft);
    drawTimeline(g);
}

void DesktopSequenceWorkspace::drawTimeline(juce::Graphics& g) const
{
    const auto t = timelineArea;
    if (t.isEmpty())
        return;
    // Half a pixel in, so that the 1 px stroke lies inside the area instead of straddling its
    // edge.
    const auto outline = t.toFloat().reduced(0.5f);
    g.setColour(theme.colour(Role::panelBackground).withAlpha(0.46f));
    g.fillRoundedRectangle(t.toFloat(), 7.0f);
    g.setColour(theme.colour(Role::panelBorder));
    g.drawRoundedRectangle(outline, 7.0f, 1.0f);

    // A bar count below 1 is drawn as one bar, which has no inner lines.
    const int bars = std::max(1, sequenceBars());
    if (bars > 1)
    {
        g.setColour(theme.colour(Role::padBorder).withAlpha(0.42f));
        const float top = static_cast<float>(t.getY() + 6);
        // The lines keep 6 px clear at both ends. In an area lower than 12 px the length becomes
        // 0, where a plain subtraction would put the bottom above the top.
        const float bottom = top + static_cast<float>(std::max(0, t.getHeight() - 12));
        for (int i = 1; i < bars; ++i)
        {
            const auto x = static_cast<float>(sequenceBarLineX(t, bars, i));
            g.drawLine(x, top, x, bottom, 1.0f);
        }
    }

    // The lanes are drawn before the cards so that a card lies over its lane's outline.
    for (int lane = 0; lane < 8; ++lane)
    {
        const auto bounds = sequenceLaneBounds(t, lane);
        g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText));
        ui::drawCentredSpacedText(g, juce::String::charToString(static_cast<juce::juce_wchar>(laneLetters[lane])),
                                  { t.getX() + 9, bounds.getY(), 18, bounds.getHeight() }, boldMono(10.0f), 1.0f);
        g.setColour(theme.colour(Role::padBorder).withAlpha(0.36f));
        g.drawRoundedRectangle(bounds.toFloat(), 4.0f, 0.8f);
    }

    if (const auto* sequence = selectedSequence())
        for (const auto& slot : sequence->patternSlots)
        {
            // There are only eight lanes, so a slot with a higher group index has no row to be
            // drawn in. shownNow() skips the same slots; keep the two tests alike, or the repaint
            // check will track other cards than the ones drawn here.
            if (slot.groupIndex > 7)
                continue;
            const auto card = clipBoundsForSlot(slot);
            if (card.getWidth() > 0)
                drawPatternCard(g, card, slot.patternId, slot.groupIndex, false, true);
        }
}

// Draws one card for three callers: the timeline, the pools and the drag in progress. dragging
// only makes the colours more transparent, while withTrash goes into the card layout, which
// decides whether there is a trash area to draw.
void DesktopSequenceWorkspace::drawPatternCard(juce::Graphics& g, juce::Rectangle<int> card, std::uint64_t patternId,
                                               int group, bool dragging, bool withTrash) const
{
    const auto groupColour = patternGroupColour(group);
    const auto body = card.toFloat().reduced(0.5f);
    g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(dragging ? 0.68f : 1.0f));
    g.fillRoundedRectangle(body, 3.0f);
    g.setColour(groupColour.withAlpha(dragging ? 0.82f : 0.98f));
    g.drawRoundedRectangle(body, 3.0f, 0.9f);

    const auto layout = sequenceCardLayout(card, withTrash);
    const auto* pattern = engine != nullptr ? engine->sequencerPatternEngine().findPattern(patternId) : nullptr;
    // A pattern that cannot be found still gets a card, with its length shown as 1 and without a
    // preview.
    const int bars = pattern != nullptr ? static_cast<int>(pattern->bars) : 1;
    const auto title = patternLabel(patternId);
    const auto subtitle = juce::String(bars) + " BARS";
    // Longest form first: for a pattern of 4 bars these are "4 BARS" and "4", so that a narrow
    // card can fall back to the bare number.
    const juce::StringArray subtitleForms { subtitle, juce::String(bars) };
    const auto titleFont = boldMono(layout.titleFontHeight);
    const auto subtitleFont = boldMono(layout.subtitleFontHeight);
    auto titleArea = layout.title;
    auto showSubtitle = true;
    if (layout.oneLine)
    {
        // The name first: the length follows at the line's end only where the whole name, as
        // small as it goes, still fits before it.
        const auto subtitleWidth = static_cast<int>(std::ceil(spacedTextWidth(subtitleFont, subtitle, 1.0f))) + 6;
        // Width left for the name once the length has its place. With 100 px and a length needing
        // 46, the name gets 54; the min stops the trim at zero when the length is wider than the
        // whole line.
        const auto rest = titleArea.withTrimmedRight(std::min(subtitleWidth, titleArea.getWidth()));
        // A fitted text that differs from the title means the name was cut. The length is then
        // dropped and titleArea keeps the full line.
        showSubtitle = ui::fitLine(titleFont, title, rest.getWidth(), 1.0f).text == title;
        if (showSubtitle)
            titleArea = rest;
    }
    g.setColour(theme.colour(Role::primaryText).withAlpha(dragging ? 0.82f : 1.0f));
    ui::drawFittedLine(g, title, titleArea, titleFont, 1.0f, juce::Justification::centredLeft);
    g.setColour(theme.colour(Role::secondaryText).withAlpha(dragging ? 0.7f : 1.0f));
    if (showSubtitle)
        ui::drawFittedLine(g, ui::fitFirstWhole(subtitleFont, subtitleForms, layout.subtitle.getWidth(), 1.0f),
                           layout.subtitle, 1.0f,
                           layout.oneLine ? juce::Justification::centredRight : juce::Justification::centredLeft);

    if (pattern != nullptr && layout.preview.has_value())
    {
        // Gathers the pads that have at least one event. The set sorts them and drops repeats, so
        // two phrases of one pad share a row, and pads without events take up no height: pads 3,
        // 17 and 40 become rows 0, 1 and 2.
        std::set<int> pads;
        for (const auto& phrase : pattern->padPhrases)
            if (!phrase.events.empty())
                pads.insert(phrase.globalPadIndex);
        const std::vector<int> rows(pads.begin(), pads.end());
        // Length of the whole pattern in ticks, against which each event is placed. The bar count
        // is widened before the multiplication so the product is made in 64 bits, and the lower
        // limit of 1 keeps the span from being zero.
        const auto span = std::max<std::int64_t>(1, static_cast<std::int64_t>(pattern->bars) * selectedTicksPerBar());
        // The clip to the preview ends with this block, so the trash icon drawn afterwards is not
        // cut by it.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(*layout.preview);
        g.setColour(theme.colour(Role::primaryText).withAlpha(dragging ? 0.5f : 0.72f));
        for (const auto& phrase : pattern->padPhrases)
        {
            // A phrase with events has its pad in rows, so the search lands exactly on it. For a
            // phrase without events the result may be another pad's row or one past the end, which
            // does no harm because the loop below then draws nothing.
            const auto row = std::lower_bound(rows.begin(), rows.end(), static_cast<int>(phrase.globalPadIndex)) - rows.begin();
            for (const auto& event : phrase.events)
                g.fillRect(sequenceCardEventBounds(*layout.preview, static_cast<int>(row), static_cast<int>(rows.size()),
                                                   event.startTick, event.lengthTicks, span));
        }
    }

    if (layout.trash.has_value())
        drawTrashIcon(g, *layout.trash, dragging);
}

void DesktopSequenceWorkspace::drawTrashIcon(juce::Graphics& g, juce::Rectangle<int> area, bool dimmed) const
{
    // One pixel in on each side, with the size held at zero for areas under 2 px.
    const auto inner = juce::Rectangle<int>(area.getX() + 1, area.getY() + 1, std::max(0, area.getWidth() - 2),
                                            std::max(0, area.getHeight() - 2))
                           .toFloat();
    g.setColour(theme.colour(Role::appBackground).withAlpha(dimmed ? 0.35f : 0.62f));
    g.fillRoundedRectangle(inner, 3.0f);
    const auto line = theme.colour(Role::secondaryText).withAlpha(dimmed ? 0.55f : 0.92f);
    g.setColour(line);
    g.drawRoundedRectangle(inner, 3.0f, 1.0f);

    const float x0 = inner.getX();
    const float y0 = inner.getY();
    const float w = inner.getWidth();
    const float h = inner.getHeight();
    // Takes both ends as fractions of the inner box, so the icon scales with it. In a box 20 px
    // wide, the stroke from 0.28 to 0.72 runs from 5.6 to 14.4 px.
    const auto segment = [&](float ax, float ay, float bx, float by) {
        g.drawLine(x0 + ax * w, y0 + ay * h, x0 + bx * w, y0 + by * h, 1.1f);
    };
    // From here: the lid, its handle, the two sides leaning inwards, and the bottom that joins
    // them at 0.4 and 0.6.
    segment(0.28f, 0.34f, 0.72f, 0.34f);
    segment(0.38f, 0.24f, 0.62f, 0.24f);
    segment(0.34f, 0.4f, 0.4f, 0.76f);
    segment(0.66f, 0.4f, 0.6f, 0.76f);
    segment(0.4f, 0.76f, 0.6f, 0.76f);
}

void DesktopSequenceWorkspace::drawPatternPools(juce::Graphics& g) const
{
    {
        juce::Graphics::ScopedSaveState state(g);
        // Columns can reach past the viewport when the pools are scrolled sideways; the clip cuts
        // off what sticks out.
        g.reduceClipRegion(pools.viewport);
        for (int group = 0; group < 8; ++group)
        {
            const auto column = pools.columns[static_cast<std::size_t>(group)];
            if (column.isEmpty() || !column.intersects(pools.viewport))
                continue;
            const auto colour = patternGroupColour(group);
            g.setColour(theme.colour(Role::panelBackground).withAlpha(0.38f));
            g.fillRoundedRectangle(column.toFloat(), 7.0f);
            g.setColour(colour.withAlpha(0.72f));
            g.drawRoundedRectangle(column.toFloat().reduced(0.5f), 7.0f, 0.9f);
            g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText));
            // Narrow columns keep the letter that tells them apart.
            ui::drawFittedLine(g, "GROUP " + juce::String::charToString(static_cast<juce::juce_wchar>(laneLetters[group])),
                               { column.getX() + 8, column.getY() + 8, column.getWidth() - 16,
                                 std::min(column.getHeight() - 16, 18) },
                               boldMono(10.0f), 1.0f, juce::Justification::centredLeft);

            const auto cards = sequencePoolCardArea(column);
            // A column of 26 px or less keeps its panel and title but shows no cards.
            if (cards.getHeight() > 0 && column.getWidth() > 26)
            {
                // This clip narrows the viewport clip further, so cards scrolled partly out of the
                // column are cut at its card area. It ends before the column's scroll bar, which
                // is drawn under the viewport clip alone.
                juce::Graphics::ScopedSaveState cardState(g);
                g.reduceClipRegion(cards);
                // poolItems holds the cards of all groups in one list, so each column picks out
                // its own and skips those scrolled out of sight.
                for (const auto& item : poolItems)
                    if (item.group == group && item.bounds.intersects(cards))
                        drawPatternCard(g, item.bounds, item.patternId, group, false, false);
            }
            drawPoolScrollbar(g, group, colour);
        }
    }
    // The scroll bar lies below the viewport, outside its clip.
    drawPoolHorizontalScrollbar(g);
}

void DesktopSequenceWorkspace::drawPoolScrollbar(juce::Graphics& g, int group, juce::Colour colour) const
{
    const auto column = pools.columns[static_cast<std::size_t>(group)];
    const int count = poolPatternCount(group);
    const auto thumb = sequencePoolScrollThumb(column, count, poolColumnScroll[static_cast<std::size_t>(group)]);
    // An empty thumb means there is no bar to show, so the track is left out as well.
    if (thumb.isEmpty())
        return;
    const auto area = sequencePoolCardArea(column);
    g.setColour(theme.colour(Role::border).withAlpha(0.34f));
    // The track takes its left edge from the thumb and its height from the card area. It is filled
    // first, because the thumb lies on top of it.
    g.fillRoundedRectangle({ thumb.getX(), static_cast<float>(area.getY()), 5.0f, static_cast<float>(area.getHeight()) },
                           1.5f);
    g.setColour(colour.withAlpha(0.8f));
    g.fillRoundedRectangle(thumb, 1.5f);
}

void DesktopSequenceWorkspace::drawPoolHorizontalScrollbar(juce::Graphics& g) const
{
    const auto thumb = sequencePoolsHorizontalThumb(pools);
    if (thumb.isEmpty())
        return;
    const auto area = pools.scrollbarArea;
    g.setColour(theme.colour(Role::border).withAlpha(0.34f));
    // The track sits slightly inside its area: half a pixel at each side, one pixel at top and
    // bottom.
    g.fillRoundedRectangle({ static_cast<float>(area.getX()) + 0.5f, static_cast<float>(area.getY()) + 1.0f,
                             static_cast<float>(area.getWidth()) - 1.0f, static_cast<float>(area.getHeight()) - 2.0f },
                           1.5f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.8f));
    g.fillRoundedRectangle(thumb, 1.5f);
}

void DesktopSequenceWorkspace::drawSequenceControlsPopup(juce::Graphics& g) const
{
    if (!controlsPopupOpen || controlsPopupBounds.isEmpty())
        return;
    const auto popup = controlsPopupBounds.toFloat();
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // The shadow is the popup's own shape moved 2 px down. Drawn before the panel, it shows mainly
    // as a strip along the lower edge.
    g.fillRoundedRectangle(popup.translated(0.0f, 2.0f), 6.0f);
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(popup, 6.0f);
    g.setColour(theme.colour(Role::modalBorder));
    g.drawRoundedRectangle(popup.reduced(0.5f), 6.0f, 1.0f);
}

} // namespace nolk::desktop
