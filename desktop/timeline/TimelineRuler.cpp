/*
 * Draws the strip above the tracks and turns clicks on it into seeks, loop edits, mode changes and
 * track menu choices. Positions and ticks convert through the scroll, zoom and bar count in the
 * shared view state, and painting and hit testing use the same geometry so they agree. Dragging a
 * loop edge edits a preview that hides the engine's range until the mouse is released; then the
 * result is written once, inside an undo gesture opened at the press. Engine, overlay and
 * callbacks may be unset, so their uses are guarded.
 */
#include "desktop/timeline/TimelineRuler.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineAddTrackMenu.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/SongTimelineGrid.h"
#include "sequencer/realtime/TimeSignature.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr std::int64_t fallbackTicksPerBar = 384;
constexpr std::int64_t quarterNoteTicks = 96;
constexpr int scrollBarWidth = 14;
// The reach to each side of a loop edge, so an edge is 14 px wide to the mouse.
constexpr int edgeGrabHalfWidth = 7;

// Pixels per bar the minor ticks need for n subdivisions of a bar.
int minorTickThreshold(std::int64_t subdivisions)
{
    if (subdivisions <= 4)
        return 48;
    if (subdivisions <= 8)
        return 72;
    if (subdivisions <= 16)
        return 112;
    return 176;
}
} // namespace

TimelineRuler::TimelineRuler(ui::ThemeSettings& themeToUse, TimelineViewState& viewStateToUse)
    : theme(themeToUse), viewState(viewStateToUse)
{
    theme.addListener(*this);
    // The anchor lies over the add button when the menu opens, so it must let clicks through or
    // the ruler would no longer receive them there.
    addMenuAnchor.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(addMenuAnchor);
}

TimelineRuler::~TimelineRuler()
{
    // Pairs with the registration in the constructor; the theme is held by reference and has to
    // outlive the ruler.
    theme.removeListener(*this);
}

void TimelineRuler::setHeaderWidth(int width)
{
    headerWidth = std::max(0, width);
    repaint();
}

std::vector<ui::DropdownMenuItem> TimelineRuler::addMenuItems()
{
    std::vector<ui::DropdownMenuItem> items(3);
    items[0].id = timelineAddTrackMenuItem::stereoTrack;
    items[0].text = "ADD STEREO TRACK";
    items[1].id = timelineAddTrackMenuItem::monoTrack;
    items[1].text = "ADD MONO TRACK";
    items[2].id = timelineAddTrackMenuItem::midiTrack;
    items[2].text = "ADD MIDI TRACK";
    return items;
}

ui::DropdownPlacementOptions TimelineRuler::addMenuPlacement()
{
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    options.fixedWidth = 0;
    options.minWidth = 148;
    options.maxWidth = 200;
    options.gap = 6;
    options.cornerRadius = 6.0f;
    return options;
}

// An id that isn't one of the three items does nothing, and neither does an item whose callback is
// unset.
void TimelineRuler::chooseAddMenuItem(int id)
{
    if (id == timelineAddTrackMenuItem::stereoTrack && onAddAudioTrack)
        onAddAudioTrack(domain::AudioTrackChannelMode::stereo);
    else if (id == timelineAddTrackMenuItem::monoTrack && onAddAudioTrack)
        onAddAudioTrack(domain::AudioTrackChannelMode::mono);
    else if (id == timelineAddTrackMenuItem::midiTrack && onAddInstrumentTrack)
        onAddInstrumentTrack();
}

void TimelineRuler::showAddMenu()
{
    if (menuOverlay == nullptr)
        return;
    // The anchor is placed at this moment because the button's bounds follow the ruler's current
    // size and header width; the menu is positioned from the anchor.
    addMenuAnchor.setBounds(addButtonBounds());
    addMenuAnchor.toFront(false);
    menuOverlay->showMenu(addMenuAnchor, addMenuItems(), [this](int id) { chooseAddMenuItem(id); },
                          addMenuPlacement());
}

// ---- geometry ------------------------------------------------------------------------------

TimelineRuler::HeaderButtonSpan TimelineRuler::headerButtonSpan(int offset) const
{
    const int a = headerWidth < 25 ? 0 : std::max(0, headerWidth - 24);
    const int before = std::min(a, offset);
    return { 12 + before, std::min(a - before, 30) };
}

namespace
{
juce::Rectangle<int> buttonRect(int x, int width, int height)
{
    return { x, 4, std::max(0, width), std::max(0, height - 8) };
}
} // namespace

juce::Rectangle<int> TimelineRuler::addButtonBounds() const
{
    const auto span = headerButtonSpan(0);
    return buttonRect(span.x, span.width, getHeight());
}

juce::Rectangle<int> TimelineRuler::automationButtonBounds() const
{
    const auto span = headerButtonSpan(34);
    return buttonRect(span.x, span.width, getHeight());
}

juce::Rectangle<int> TimelineRuler::muteButtonBounds() const
{
    const auto span = headerButtonSpan(68);
    return buttonRect(span.x, span.width, getHeight());
}

juce::Rectangle<int> TimelineRuler::soloButtonBounds() const
{
    const auto span = headerButtonSpan(102);
    return buttonRect(span.x, span.width, getHeight());
}

// The part that shows time, between the header and the strip kept for the scroll bar. Width 1000
// with a header of 200 gives 200 to 986. When less than 14 px remain beside the header, the strip
// takes them all and the zone is empty.
juce::Rectangle<int> TimelineRuler::timeZoneBounds() const
{
    const int width = getWidth();
    const int left = std::min(width, headerWidth);
    const int right = width - std::clamp(width - headerWidth, 0, scrollBarWidth);
    return { left, 0, std::max(0, right - left), getHeight() };
}

// The result is always positive, which the divisions by it in this class depend on.
std::int64_t TimelineRuler::ticksPerBar() const
{
    if (engine == nullptr)
        return fallbackTicksPerBar;
    const auto ticks = sequencer::ticksPerBar(engine->getSequencerSignatureNumerator(),
                                              engine->getSequencerSignatureDenominator());
    return ticks > 0 ? ticks : fallbackTicksPerBar;
}

// The step may be 0 or less as far as the callers are concerned; each of them checks it before
// dividing or looping.
std::int64_t TimelineRuler::gridStepTicks() const
{
    const auto grid = engine != nullptr ? engine->getSequencerArrangement().songTimelineGrid()
                                        : sequencer::SongTimelineGrid::Sixteenth;
    return sequencer::songTimelineGridTicks(grid, ticksPerBar());
}

// Converts without snapping. With 384 ticks and 96 px per bar, a header of 200 and a scroll of 48,
// x = 248 lies 96 px into the song and gives tick 384, the start of the second bar. Multiplying
// before dividing keeps the fraction of a bar, and the result stays between 0 and the end of the
// last bar.
std::int64_t TimelineRuler::tickForPositionRaw(int x) const
{
    const std::int64_t tpb = ticksPerBar();
    const std::int64_t p = static_cast<std::int64_t>(x) + viewState.scrollX - std::min(getWidth(), headerWidth);
    const std::int64_t tick = tpb * std::max<std::int64_t>(p, 0) / std::max(viewState.pixelsPerBar, 1);
    return std::clamp<std::int64_t>(tick, 0, tpb * viewState.barCount);
}

std::int64_t TimelineRuler::tickForPosition(int x) const
{
    auto tick = tickForPositionRaw(x);
    const auto step = gridStepTicks();
    // Adding half a step rounds to the nearest line: with step 24, tick 35 goes to 24 and tick 37
    // to 48.
    if (step > 0)
        tick = (tick + step / 2) / step * step;
    // Limited again because rounding up can pass the end of the last bar when the step doesn't
    // divide the song length evenly.
    return std::clamp<std::int64_t>(tick, 0, ticksPerBar() * viewState.barCount);
}

// The reverse of tickForPositionRaw, rounded to the nearest pixel: 100 px and 384 ticks per bar
// put tick 96 at 25 px from the song's start. The result isn't limited to the time zone, so
// callers clip or compare it themselves.
int TimelineRuler::xForTick(std::int64_t tick) const
{
    const auto offset = std::llround(static_cast<double>(viewState.pixelsPerBar) * static_cast<double>(tick)
                                     / static_cast<double>(ticksPerBar()));
    return timeZoneBounds().getX() + static_cast<int>(offset) - viewState.scrollX;
}

std::optional<std::pair<std::int64_t, std::int64_t>> TimelineRuler::shownLoopRange() const
{
    // The preview comes first, so painting and hit testing follow the mouse during a drag while
    // the engine still holds the old range.
    if (loopPreviewActive)
        return std::make_pair(loopPreviewStart, loopPreviewEnd);
    if (engine == nullptr || !engine->getSequencerSongLoopEnabled())
        return std::nullopt;
    const auto length = engine->getSequencerSongLoopLengthTicks();
    if (length <= 0)
        return std::nullopt;
    const auto start = engine->getSequencerSongLoopStartTick();
    return std::make_pair(start, start + length);
}

TimelineRuler::LoopDragEdge TimelineRuler::loopDragEdgeAt(juce::Point<int> point) const
{
    const auto range = shownLoopRange();
    if (!range || !timeZoneBounds().contains(point))
        return LoopDragEdge::none;
    // The start edge is tested first and therefore wins where the two grab areas of a short loop
    // overlap. Both areas include their left limit but not their right one.
    const int startX = xForTick(range->first);
    if (point.x >= startX - edgeGrabHalfWidth && point.x < startX + edgeGrabHalfWidth)
        return LoopDragEdge::start;
    const int endX = xForTick(range->second);
    if (point.x >= endX - edgeGrabHalfWidth && point.x < endX + edgeGrabHalfWidth)
        return LoopDragEdge::end;
    return LoopDragEdge::none;
}

bool TimelineRuler::beginSongLoopRangeDrag(LoopDragEdge edge)
{
    // Has to be read before the preview is switched on, since from then on shownLoopRange returns
    // the preview fields.
    const auto range = shownLoopRange();
    if (!range || edge == LoopDragEdge::none)
        return false;
    loopDragEdge = edge;
    // The origin stays fixed during the drag: the edge that isn't held is taken from it, and
    // mouseUp compares against it to see whether anything changed.
    loopDragOriginStart = loopPreviewStart = range->first;
    loopDragOriginEnd = loopPreviewEnd = range->second;
    loopPreviewActive = true;
    // mouseUp closes this gesture, including when the range ends up unchanged.
    if (onBeginUndoGesture)
        onBeginUndoGesture("Change SONG LOOP range");
    return true;
}

// Recomputes the range from the origin on each move, so snapping errors don't add up. Shift snaps
// to whole bars, otherwise the grid step applies. The held edge stops one step short of the other.
// For a loop of 384 to 768 with step 24, dragging the start to tick 760 rounds to 768 and is held
// at 744.
void TimelineRuler::updateSongLoopRangePreviewFromDrag(int x, juce::ModifierKeys modifiers)
{
    if (engine == nullptr || loopDragEdge == LoopDragEdge::none)
        return;
    const std::int64_t tpb = ticksPerBar();
    std::int64_t step = modifiers.isShiftDown() ? tpb : gridStepTicks();
    if (step <= 0)
        step = tpb / 64;
    // Keeps the remainder below from dividing by zero when a bar has fewer than 64 ticks and the
    // fallback step comes out as 0.
    step = std::max<std::int64_t>(step, 1);
    const std::int64_t limit = tpb * viewState.barCount;
    std::int64_t t = tickForPositionRaw(x) + step / 2;
    t -= t % step;
    t = std::clamp<std::int64_t>(t, 0, limit);

    std::int64_t start = loopDragOriginStart;
    std::int64_t end = loopDragOriginEnd;
    if (loopDragEdge == LoopDragEdge::start)
        start = std::clamp<std::int64_t>(t, 0, std::max<std::int64_t>(loopDragOriginEnd - step, 0));
    else
        end = t < start + step ? start + step : std::min(t, limit);
    loopPreviewStart = start;
    loopPreviewEnd = end;
    loopPreviewActive = true;
    repaint();
}

// A step must split the bar at least twice and leave enough room: 384 / 24 is 16 parts and needs
// 112 px per bar. The check for a positive step also protects the loop in paintTimeZone, which
// would not end with a step of 0.
bool TimelineRuler::showsMinorTicks() const
{
    const auto tpb = ticksPerBar();
    const auto step = gridStepTicks();
    if (step <= 0 || step >= tpb || tpb / step <= 1)
        return false;
    return viewState.pixelsPerBar >= minorTickThreshold(tpb / step);
}

// Beat labels hang on minor ticks, so width alone isn't enough; without those ticks there is
// nothing to label.
bool TimelineRuler::showsBeatLabels() const
{
    return showsMinorTicks() && viewState.pixelsPerBar >= 144;
}

// ---- mouse ---------------------------------------------------------------------------------

bool TimelineRuler::overHeaderButton(juce::Point<int> point) const
{
    for (const auto& button : { addButtonBounds(), automationButtonBounds(), muteButtonBounds(), soloButtonBounds() })
        if (button.contains(point))
            return true;
    return false;
}

void TimelineRuler::mouseMove(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    // Asked in the same order as in mouseDown, so the cursor announces what a press would do.
    if (overHeaderButton(point))
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    else if (loopDragEdgeAt(point) != LoopDragEdge::none)
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void TimelineRuler::mouseExit(const juce::MouseEvent&)
{
    // During an edge drag the pointer may leave the ruler, and the resize cursor has to stay until
    // the release.
    if (loopDragEdge == LoopDragEdge::none)
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void TimelineRuler::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (addButtonBounds().contains(point))
    {
        showAddMenu();
        return;
    }
    if (automationButtonBounds().contains(point))
    {
        // The mode lives in the shared view state and is changed before the callback runs, so a
        // listener reading either one sees the new value.
        viewState.automationMode = !viewState.automationMode;
        repaint();
        if (onAutomationModeChanged)
            onAutomationModeChanged(viewState.automationMode);
        return;
    }
    if (muteButtonBounds().contains(point))
    {
        if (onClearMute)
            onClearMute();
        return;
    }
    if (soloButtonBounds().contains(point))
    {
        if (onClearSolo)
            onClearSolo();
        return;
    }
    if (timeZoneBounds().contains(point))
    {
        const auto edge = loopDragEdgeAt(point);
        // A press that takes hold of an edge returns here without seeking, so adjusting the loop
        // leaves the play position alone.
        if (edge != LoopDragEdge::none && beginSongLoopRangeDrag(edge))
        {
            setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
            return;
        }
    }
    if (onSeek)
        onSeek(tickForPosition(point.x));
}

void TimelineRuler::mouseDrag(const juce::MouseEvent& event)
{
    // A held edge keeps following the mouse even outside the time zone; only seeking is tied to
    // that zone.
    if (loopDragEdge != LoopDragEdge::none)
    {
        updateSongLoopRangePreviewFromDrag(event.x, event.mods);
        return;
    }
    if (timeZoneBounds().contains(event.getPosition()) && onSeek)
        onSeek(tickForPosition(event.x));
}

void TimelineRuler::mouseUp(const juce::MouseEvent&)
{
    const bool edgeWasDragged = loopDragEdge != LoopDragEdge::none;
    // A click on an edge without a net change writes nothing to the engine and reports no commit.
    if (engine != nullptr && loopPreviewActive
        && (loopPreviewStart != loopDragOriginStart || loopPreviewEnd != loopDragOriginEnd))
    {
        // The engine takes a start and a length, while the preview holds a start and an end.
        engine->setSequencerSongLoopRange(loopPreviewStart, loopPreviewEnd - loopPreviewStart);
        if (onSongLoopCommitted)
            onSongLoopCommitted();
    }
    loopDragEdge = LoopDragEdge::none;
    // Dropped only after the commit above has read the preview; from here on the engine's range is
    // shown again.
    loopPreviewActive = false;
    repaint();
    // Comes after the engine write so that the loop change falls inside the undo gesture.
    if (edgeWasDragged && onFinishUndoGesture)
        onFinishUndoGesture();
}

void TimelineRuler::themeChanged()
{
    repaint();
}

// ---- painting ------------------------------------------------------------------------------

void TimelineRuler::repaintIfShownStateChanged()
{
    // Collects what painting depends on besides size and theme colours; themeChanged repaints for
    // the latter. A new input to paint has to be added here too, or its changes won't trigger a
    // repaint through this method.
    if (shown.differs({ shownLoopRange(), ticksPerBar(), gridStepTicks(), viewState, headerWidth,
                        isAnyTrackMuted && isAnyTrackMuted(), isAnyTrackSoloed && isAnyTrackSoloed() }))
        repaint();
}

void TimelineRuler::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::timelineRulerBackground));
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBorder));
    g.fillRect(0, getHeight() - 1, getWidth(), 1);
    // Below these sizes the buttons have no area: they lose 8 px of the height and the header
    // loses 24 px of its width.
    if (getHeight() >= 9 && headerWidth >= 25)
        paintHeader(g);
    paintTimeZone(g);

    // Drawn after the time zone and outside its clip, so the marker's left part can reach over the
    // header. Its tip at x + 1 meets the middle of the 2 px line.
    const int x = timeZoneBounds().getX();
    g.setColour(theme.colour(ui::ThemeColourRole::accent));
    g.fillRect(x, 0, 2, getHeight());
    juce::Path marker;
    marker.addTriangle(static_cast<float>(x - 5), 0.0f, static_cast<float>(x + 7), 0.0f, static_cast<float>(x + 1),
                       8.0f);
    g.fillPath(marker);
}

void TimelineRuler::paintHeader(juce::Graphics& g)
{
    const auto background = theme.colour(ui::ThemeColourRole::groupSelectorBackground);
    const auto selectedText = theme.colour(ui::ThemeColourRole::groupSelectorSelectedText);
    const auto text = theme.colour(ui::ThemeColourRole::groupSelectorText);
    const auto accent = theme.colour(ui::ThemeColourRole::accent);

    const auto add = addButtonBounds();
    g.setColour(background);
    g.fillRect(add);
    g.setColour(selectedText.withAlpha(0.16f));
    g.fillRect(add.getX(), getHeight() - 5, add.getWidth(), 1);
    g.setColour(text);
    drawCentredSpacedText(g, "+", add, monoFont(14.0f, 1), 1.0f);

    const bool automation = viewState.automationMode;
    const auto automationArea = automationButtonBounds();
    g.setColour(automation ? background.interpolatedWith(accent, 0.28f) : background);
    g.fillRect(automationArea);
    const int automationLine = automation ? 3 : 1;
    g.setColour(selectedText.withAlpha(automation ? 0.72f : 0.16f));
    g.fillRect(automationArea.getX(), automationArea.getBottom() - automationLine, automationArea.getWidth(),
               automationLine);
    g.setColour(automation ? accent : text);
    drawCentredSpacedText(g, "A", automationArea.withTrimmedBottom(automationLine), monoFont(12.0f, 1), 1.0f);

    const auto paintAction = [&](juce::Rectangle<int> area, const juce::String& caption, bool active) {
        g.setColour(active ? background.interpolatedWith(selectedText, 0.18f) : background);
        g.fillRect(area);
        const int line = active ? 3 : 1;
        g.setColour(selectedText.withAlpha(active ? 1.0f : 0.16f));
        g.fillRect(area.getX(), area.getBottom() - line, area.getWidth(), line);
        g.setColour(active ? selectedText : text);
        // Moving by 2 and trimming 4 leaves 2 px free on both sides, so a 30 px button centres its
        // caption in 26 px.
        drawCentredSpacedText(g, caption, area.translated(2, 0).withTrimmedRight(4).withTrimmedBottom(line),
                              monoFont(12.0f, 1), 1.0f);
    };
    paintAction(muteButtonBounds(), "M", isAnyTrackMuted && isAnyTrackMuted());
    paintAction(soloButtonBounds(), "S", isAnyTrackSoloed && isAnyTrackSoloed());
}

void TimelineRuler::paintTimeZone(juce::Graphics& g)
{
    const auto zone = timeZoneBounds();
    if (zone.isEmpty())
        return;
    juce::Graphics::ScopedSaveState saved(g);
    // Bar lines, labels and loop handles may start outside the zone; the clip keeps them off the
    // header and the scroll bar strip.
    g.reduceClipRegion(zone);
    const int h = getHeight();
    const auto tpb = ticksPerBar();
    const auto step = gridStepTicks();
    const int ppb = std::max(viewState.pixelsPerBar, 1);
    const auto accent = theme.colour(ui::ThemeColourRole::accent);

    if (const auto range = shownLoopRange())
    {
        const int rawStart = xForTick(range->first);
        const int rawEnd = xForTick(range->second);
        // The fill uses limited edges, so a loop reaching far beyond the view still gives a small
        // rectangle, and one wholly outside is skipped.
        const int startX = std::clamp(rawStart, zone.getX(), zone.getRight());
        const int endX = std::clamp(rawEnd, zone.getX(), zone.getRight());
        if (rawEnd >= zone.getX() && startX < endX)
        {
            const juce::Rectangle<int> loop(startX, 0, endX - startX, h);
            g.setColour(accent.withAlpha(0.38f));
            g.fillRect(loop);
            g.setColour(accent.withAlpha(0.82f));
            g.drawRect(loop, 1);
            for (const int edge : { rawStart, rawEnd })
            {
                // Uses the raw edge, so a handle isn't drawn at the border for an edge scrolled
                // out of view. The limit of 8 px outside places the 8 px wide handle fully beyond
                // the clip.
                const int centre = std::clamp(edge, zone.getX() - 8, zone.getRight() + 8);
                g.setColour(accent.withAlpha(0.95f));
                g.fillRect(centre - 4, 0, 8, h);
                g.setColour(theme.colour(ui::ThemeColourRole::primaryText).withAlpha(0.84f));
                g.fillRect(centre, 3, 1, std::max(0, h - 6));
            }
        }
    }

    const bool minor = showsMinorTicks();
    const bool beatLabels = showsBeatLabels();
    const int firstBar = std::max(0, viewState.scrollX / ppb);
    // The end is exclusive. One of the two extra bars makes up for the division rounding down, the
    // other is a margin: 800 px of zone, a scroll of 50 and 96 px per bar give 850 / 96 = 8, so
    // bars 0 to 9 are drawn if the song has them.
    const int endBar = std::min((zone.getWidth() + viewState.scrollX) / ppb + 2, viewState.barCount);
    const auto barFont = monoFont(10.0f, 1);
    const auto beatFont = monoFont(9.0f, 1);
    for (int bar = firstBar; bar < endBar; ++bar)
    {
        const auto barTick = static_cast<std::int64_t>(bar) * tpb;
        const int x = xForTick(barTick);
        g.setColour(theme.colour(ui::ThemeColourRole::timelineGridMajor));
        g.fillRect(x, 0, 1, h);
        g.setColour(theme.colour(ui::ThemeColourRole::timelineRulerText));
        drawLeftSpacedText(g, juce::String(bar + 1), { x + 6, 0, 40, h - 2 }, barFont, 1.0f);
        if (!minor)
            continue;
        // Starts one step in because the bar line already marks offset 0.
        for (std::int64_t offset = step; offset < tpb; offset += step)
        {
            const int tickX = xForTick(barTick + offset);
            if (tickX < zone.getX() || tickX >= zone.getRight())
                continue;
            const bool quarter = offset % quarterNoteTicks == 0;
            const int length = quarter ? 10 : 5;
            g.setColour(theme.colour(ui::ThemeColourRole::timelineGridMinor).withAlpha(0.7f));
            g.fillRect(tickX, h - 1 - length, 1, length);
            // Only ticks on a quarter note carry a label, numbered from 1: offset 192 in the first
            // bar reads "1.3". With a step of 64, offsets 64 and 128 stay unlabelled.
            if (quarter && beatLabels)
            {
                g.setColour(theme.colour(ui::ThemeColourRole::timelineRulerText).withAlpha(0.7f));
                drawLeftSpacedText(g, juce::String(bar + 1) + "." + juce::String(offset / quarterNoteTicks + 1),
                                   { tickX + 4, 1, 42, h - 2 }, beatFont, 1.0f);
            }
        }
    }
}

} // namespace nolk::desktop
