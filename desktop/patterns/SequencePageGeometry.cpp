/*
 * Computes the rectangles and positions of a sequence page from plain numbers, without keeping
 * state. The timeline functions all rest on one axis width and one lane calculation, so cards, bar
 * lines, drops and the playhead agree on where a tick or lane lies. For the pools, a layout is
 * calculated first and its columns are then passed to the column functions for header, cards and
 * scroll thumb. Sizes are held at 0 or above in most places, so tiny areas give empty rectangles
 * rather than inverted ones.
 */
#include "desktop/patterns/SequencePageGeometry.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr int laneMargin = 6;
constexpr int laneGap = 2;
// An upper limit: a panel lower than this gives its whole height to the header.
constexpr int poolHeaderMaximum = 40;
constexpr int poolGap = 8;
constexpr int scrollbarHeight = 8;
} // namespace

// --- Timeline ------------------------------------------------------------------------------------

int sequenceAxisWidth(juce::Rectangle<int> timeline)
{
    // Everything that divides by or scales with the axis must cope with 0, which is the result for
    // a timeline 48 px wide or narrower. A width of 848 gives 800.
    return timeline.getWidth() < 49 ? 0 : timeline.getWidth() - 48;
}

int sequenceTickX(juce::Rectangle<int> timeline, std::int64_t tick, std::int64_t lengthTicks)
{
    // A length of at least 1 keeps the division valid. The tick is held inside the sequence, so
    // whatever lies past the end lands on the axis' right edge. With an 800 px axis, tick 960 of
    // 3840 lies 200 px after the inset.
    const auto length = std::max<std::int64_t>(1, lengthTicks);
    const auto clamped = std::clamp<std::int64_t>(tick, 0, length);
    const auto width = static_cast<double>(sequenceAxisWidth(timeline));
    return timeline.getX() + sequenceAxisInset
           + static_cast<int>(std::lround(width * static_cast<double>(clamped) / static_cast<double>(length)));
}

juce::Rectangle<int> sequenceLaneBounds(juce::Rectangle<int> timeline, int lane)
{
    const int inner = std::max(0, timeline.getHeight() - 2 * laneMargin);
    // Eight lanes share what seven gaps of 2 px leave. A timeline 240 px high has 228 inside the
    // margins, so a lane is (228 - 14) / 8 = 26 px high and lanes start 28 px apart.
    const int laneHeight = std::max(0, (inner - (inner < 14 ? 7 : 14)) / 8);
    // The cap matters only when not even the gaps fit: with 10 px inside, lane 6 would start at 12
    // and is held at 10 with no height.
    const int offset = std::min(inner, std::clamp(lane, 0, 7) * (laneHeight + laneGap));
    return { timeline.getX() + sequenceAxisInset, timeline.getY() + laneMargin + offset, sequenceAxisWidth(timeline),
             std::max(0, std::min(inner - offset, laneHeight)) };
}

int sequenceBarLineX(juce::Rectangle<int> timeline, int bars, int index)
{
    const int b = std::max(1, bars);
    const int width = sequenceAxisWidth(timeline);
    return timeline.getX() + sequenceAxisInset + (b / 2 + width * index) / b;
}

juce::Rectangle<int> sequenceSlotCardBounds(juce::Rectangle<int> timeline, int groupIndex, std::int64_t startTick,
                                            std::int64_t lengthTicks, std::int64_t ticksPerBar,
                                            std::int64_t sequenceLengthTicks)
{
    const auto lane = sequenceLaneBounds(timeline, std::min(groupIndex, 7));
    const auto length = std::max<std::int64_t>(1, lengthTicks);
    const int x1 = sequenceTickX(timeline, startTick, sequenceLengthTicks);
    const int x2 = sequenceTickX(timeline, startTick + length, sequenceLengthTicks);
    const int w0 = x2 - x1;
    // Judged on the width before the insets; cards under 42 px get thinner ones so that more of
    // them stays visible.
    const bool narrow = w0 < 42;
    const int larger = narrow ? 2 : 5;
    const int smaller = narrow ? 1 : 2;
    // The larger inset goes to the sequence's outer sides and the smaller between neighbours. On
    // an 800 px axis with four bars, a one-bar card in bar 2 spans 200 to 400 and becomes 202 to
    // 398, while one in bar 1 starts at 5. The floor of 1 keeps a start at tick 0 in the first bar
    // even when the bar length is 0.
    const bool inFirstBar = startTick < std::max<std::int64_t>(1, ticksPerBar);
    const bool endsInside = startTick + length < sequenceLengthTicks;
    const int left = inFirstBar ? larger : smaller;
    const int right = endsInside ? smaller : larger;
    return { x1 + left, lane.getY() + 1, std::max(0, w0 - left - right), std::max(0, lane.getHeight() - 2) };
}

int sequenceTrashIconSize(juce::Rectangle<int> card)
{
    const int side = std::min(card.getWidth(), card.getHeight());
    // A third of the shorter side, between 12 and 18 px: a side of 45 gives 15, a side of 60 gives
    // 18. Both branches meet at 36, so the icon does not jump while a card is resized.
    return side < 36 ? 12 : std::min(side / 3, 18);
}

juce::Rectangle<int> sequenceTrashIconBounds(juce::Rectangle<int> card)
{
    const int s = sequenceTrashIconSize(card);
    return { card.getRight() - s - 5, card.getBottom() - s - 5, s, s };
}

int sequenceDropBar(juce::Rectangle<int> timeline, int x, int sequenceBars, int patternBars)
{
    const int width = sequenceAxisWidth(timeline);
    const double fraction =
        width > 0 ? static_cast<double>(x - timeline.getX() - sequenceAxisInset) / static_cast<double>(width) : 0.0;
    // Stopping short of 1 keeps a drop on the right edge inside the last bar: with 8 bars, 0.999 *
    // 8 rounds down to bar 7.
    const double f = std::clamp(fraction, 0.0, 0.999);
    const int pb = std::max(1, patternBars);
    // A sequence shorter than the pattern counts as long as the pattern, so the last allowed start
    // is never negative. A 2-bar pattern in 8 bars starts at bar 6 at the latest; a 4-bar pattern
    // in 2 bars starts at 0.
    const int bars = std::max(sequenceBars, pb);
    return std::clamp(static_cast<int>(std::floor(bars * f)), 0, std::max(0, bars - pb));
}

bool sequencePointInLane(juce::Rectangle<int> timeline, int lane, juce::Point<int> point)
{
    const auto bounds = sequenceLaneBounds(timeline, lane);
    const int axisStart = timeline.getX() + sequenceAxisInset;
    // The axis' right edge is excluded but the lane's bottom edge is included; the gap between
    // lanes keeps that extra row from belonging to the next lane as well.
    return point.x >= axisStart && point.x < axisStart + sequenceAxisWidth(timeline) && point.y >= bounds.getY()
           && point.y <= bounds.getBottom();
}

std::optional<double> sequencePlayheadX(juce::Rectangle<int> timeline, std::optional<double> tick,
                                        std::int64_t sequenceLengthTicks)
{
    // Below these sizes there is no axis width, or nothing is left between the two lane margins.
    if (!tick.has_value() || sequenceLengthTicks <= 0 || timeline.getWidth() < 49 || timeline.getHeight() < 13)
        return std::nullopt;
    const auto length = static_cast<double>(sequenceLengthTicks);
    auto t = *tick;
    if (std::isfinite(t))
    {
        // Wraps into the loop: with a length of 3840, tick 4000 becomes 160 and tick -100 becomes
        // 3740. A tick that is not finite skips this and is refused by the check on x below.
        t = std::fmod(t, length);
        if (t < 0.0)
            t += length;
    }
    const auto width = sequenceAxisWidth(timeline);
    // Measured from the timeline's left edge, without its x added, unlike the result of
    // sequenceTickX.
    const double x = sequenceAxisInset + width * t / length;
    if (!std::isfinite(x))
        return std::nullopt;
    const auto rounded = std::lround(x);
    if (rounded < sequenceAxisInset || rounded > sequenceAxisInset + width)
        return std::nullopt;
    // Rounding served only the range check; the fraction is returned, so the position can move by
    // less than a pixel.
    return x;
}

// --- Pools ---------------------------------------------------------------------------------------

SequencePoolsLayout calculateSequencePoolsLayout(juce::Rectangle<int> r, int scrollX)
{
    SequencePoolsLayout layout;
    const int hh = std::min(r.getHeight(), poolHeaderMaximum);
    const int controlHeight = std::max(hh - 8, 4) - 4;

    // The header is filled from the right: options, selector, then the title in what is left. At x
    // 0 and width 400 the options start at 358, the selector at 292, and the title gets 280 px
    // from x 4. When space runs out the title shrinks first.
    const int optionsWidth = std::max(0, std::min(r.getWidth() - 8, 38));
    layout.optionsButton = { r.getRight() - 4 - optionsWidth, r.getY() + 6, optionsWidth, controlHeight };
    const int selectorRoom = std::max(0, layout.optionsButton.getX() - poolGap - (r.getX() + 4));
    const int selectorWidth = std::min(58, selectorRoom);
    layout.selectorButton = { layout.optionsButton.getX() - poolGap - selectorWidth, r.getY() + 6, selectorWidth,
                              controlHeight };
    layout.titleArea = { r.getX() + 4, r.getY() + 4,
                         std::max(0, layout.selectorButton.getX() - poolGap - (r.getX() + 4)), std::max(0, hh - 8) };

    layout.scrollbarArea = { r.getX() + 2, r.getBottom() - scrollbarHeight, std::max(0, r.getWidth() - 4),
                             scrollbarHeight };
    const int viewportTop = r.getY() + hh + 4;
    layout.viewport = { r.getX() + 2, viewportTop, std::max(0, r.getWidth() - 4),
                        std::max(0, layout.scrollbarArea.getY() - poolGap - viewportTop) };

    // Four columns fill the viewport: the 28 px are 2 px at each side and three gaps of 8. A width
    // of 828 gives columns of 200, a content of 1656 and a largest scroll of 1656 - 824 = 832.
    layout.columnWidth = std::max(0, (r.getWidth() - 28) / 4);
    const int content = 8 * layout.columnWidth + 7 * poolGap;
    layout.maximumScrollX = std::max(0, content - layout.viewport.getWidth());
    // Callers should go on with the layout's scroll value rather than their own, since widening
    // the panel can lower the limit.
    layout.scrollX = std::clamp(scrollX, 0, layout.maximumScrollX);
    // All eight columns get bounds, those scrolled out of the viewport too.
    for (int i = 0; i < 8; ++i)
        layout.columns[static_cast<std::size_t>(i)] = { r.getX() + 2 + i * (layout.columnWidth + poolGap) - layout.scrollX,
                                                        layout.viewport.getY(), layout.columnWidth,
                                                        layout.viewport.getHeight() };
    return layout;
}

int sequencePoolHeaderHeight(juce::Rectangle<int> column)
{
    // The header takes its share before the cards do: a column 30 px high has 14 inside its
    // padding, and all of it goes to the header.
    return std::min(std::max(0, column.getHeight() - 16), 24);
}

juce::Rectangle<int> sequencePoolCardArea(juce::Rectangle<int> column)
{
    const int inner = std::max(0, column.getHeight() - 16);
    const int header = sequencePoolHeaderHeight(column);
    // The 26 px are 8 of padding on each side and a 10 px strip for the scroll thumb;
    // sequencePoolScrollArea keeps that strip.
    return { column.getX() + 8, column.getY() + header + 8, std::max(0, column.getWidth() - 26), inner - header };
}

juce::Rectangle<int> sequencePoolScrollArea(juce::Rectangle<int> column)
{
    const int inner = std::max(0, column.getHeight() - 16);
    const int header = sequencePoolHeaderHeight(column);
    return { column.getX() + 8, column.getY() + header + 8, std::max(0, column.getWidth() - 16), inner - header };
}

juce::Rectangle<int> sequencePoolCardBounds(juce::Rectangle<int> column, int index, int scroll)
{
    const int header = sequencePoolHeaderHeight(column);
    // Not cut to the card area, so a scrolled card can lie above or below it.
    return { column.getX() + 8, column.getY() + header + 8 - scroll + sequencePoolCardStep * index,
             std::max(0, column.getWidth() - 26), sequencePoolCardHeight };
}

int sequencePoolContentHeight(int count)
{
    // The last card has no gap after it, so 8 px come off once.
    return count > 0 ? count * sequencePoolCardStep - 8 : 0;
}

int sequencePoolMaximumScroll(juce::Rectangle<int> column, int count)
{
    return std::max(0, sequencePoolContentHeight(count) - sequencePoolCardArea(column).getHeight());
}

juce::Rectangle<float> sequencePoolScrollThumb(juce::Rectangle<int> column, int count, int scroll)
{
    const auto area = sequencePoolCardArea(column);
    const int visible = area.getHeight();
    const int content = sequencePoolContentHeight(count);
    const int maximum = sequencePoolMaximumScroll(column, count);
    if (content <= visible || maximum <= 0 || visible <= 0)
        return {};
    const float v = static_cast<float>(visible);
    // The thumb is to the visible height as the visible height is to the content, but at least 18
    // px. With 200 of 400 px visible it is 100 high, and a scroll of 50 out of 200 moves it down
    // by 25. Taking the smaller of 18 and the track keeps the clamp's limits in order.
    const float thumb = std::clamp(v * v / static_cast<float>(content), std::min(18.0f, v), v);
    const float y = static_cast<float>(area.getY())
                    + (v - thumb) * static_cast<float>(std::clamp(scroll, 0, maximum)) / static_cast<float>(maximum);
    return { static_cast<float>(column.getX() + (column.getWidth() - 16) + 3), y, 5.0f, thumb };
}

juce::Rectangle<float> sequencePoolsHorizontalThumb(const SequencePoolsLayout& layout)
{
    const auto area = layout.scrollbarArea;
    const int maximum = layout.maximumScrollX;
    if (area.getWidth() <= 0 || area.getHeight() <= 0 || maximum <= 0)
        return {};
    const juce::Rectangle<float> track { static_cast<float>(area.getX()) + 0.5f, static_cast<float>(area.getY()) + 1.0f,
                                         static_cast<float>(area.getWidth()) - 1.0f,
                                         static_cast<float>(area.getHeight()) - 2.0f };
    const float trackWidth = track.getWidth();
    // Viewport width plus largest scroll is the content width again, so the thumb follows the same
    // proportion as in the columns. The layout's scroll is already in range and needs no clamp
    // here.
    const float wanted = trackWidth * trackWidth / static_cast<float>(layout.viewport.getWidth() + maximum);
    const float thumb = std::clamp(wanted, std::min(36.0f, trackWidth), trackWidth);
    const float x = track.getX()
                    + (trackWidth - thumb) * static_cast<float>(layout.scrollX) / static_cast<float>(maximum);
    return { x, track.getY(), thumb, track.getHeight() };
}

// --- Controls popup --------------------------------------------------------------------------

juce::Rectangle<int> sequenceControlsPopupBounds(juce::Rectangle<int> selector, int pageWidth, int pageHeight)
{
    const int r = selector.getRight();
    const int b = selector.getBottom();
    // Follows the selector's right edge but stays 4 px or more from the page's left side and stops
    // at the page width less 154. On a page 1000 wide, a selector ending at 400 gives 250 and one
    // ending at 998 gives 846. The vertical position works the same way, 6 px below the selector.
    const int x = r > 153 ? std::min(std::max(pageWidth, 158) - 154, r - 150) : 4;
    const int y = b > -3 ? std::min(std::max(pageHeight, 112) - 108, b + 6) : 4;
    return { x, y, sequenceControlsPopupWidth, sequenceControlsPopupHeight };
}

juce::Rectangle<int> sequenceControlsStepperBounds(juce::Rectangle<int> popup, int index)
{
    return { popup.getX() + 8, popup.getY() + (index == 0 ? 9 : 55), 134, 38 };
}

// --- Pattern cards ---------------------------------------------------------------------------

SequenceCardLayout sequenceCardLayout(juce::Rectangle<int> card, bool withTrash)
{
    SequenceCardLayout layout;
    const int x = card.getX();
    const int y = card.getY();
    const int w = card.getWidth();
    const int h = card.getHeight();
    const bool small = h < 52;
    layout.titleFontHeight = small ? 9.5f : 10.5f;
    layout.subtitleFontHeight = small ? 8.5f : 9.5f;
    layout.title = { x + 8, y + 4, w - 16, std::min(h - 8, 14) };
    int subtitleWidth = w - 16;
    if (withTrash)
    {
        layout.trash = sequenceTrashIconBounds(card);
        // Only the subtitle makes room, since the icon sits in the lower corner under the title. A
        // 100 by 60 card has an 18 px icon, which leaves the subtitle 58 px.
        subtitleWidth -= layout.trash->getWidth() + 8;
    }
    const int subtitleHeight = std::min(h - 8, 13);
    layout.subtitle = { x + 8, y + h - 4 - subtitleHeight, subtitleWidth, subtitleHeight };
    // Cards lower than 35 px cannot hold both lines, so both get the same rectangle and the flag
    // says so. This must follow the trash step, as the shared line has to leave room for the icon.
    if (h - 8 < 14 + 13)
    {
        layout.oneLine = true;
        layout.title = { x + 8, y + 4, std::max(subtitleWidth, 0), std::max(h - 8, 0) };
        layout.subtitle = layout.title;
    }
    // From 48 px on there is room between the two lines: a card 60 high has its preview at 21 to
    // 41 and its subtitle at 43. Otherwise the preview stays unset.
    if (h - 8 >= 40)
        layout.preview = juce::Rectangle<int> { x + 8, y + 21, w - 16, std::max(h - 8, 32) - 32 };
    return layout;
}

juce::Rectangle<int> sequenceCardEventBounds(juce::Rectangle<int> preview, int row, int rowCount,
                                             std::int64_t startTick, std::int64_t lengthTicks,
                                             std::int64_t patternTicks)
{
    const auto ticks = std::max<std::int64_t>(1, patternTicks);
    const double span = static_cast<double>(ticks);
    const double width = static_cast<double>(preview.getWidth());
    const double rowHeight = static_cast<double>(preview.getHeight()) / std::max(rowCount, 1);
    // About half the row, but never under 3 or over 9 px. A 20 px preview with two rows has rows
    // of 10 and bars of 5; row 1 is centred on 15 and starts at 13.
    int thickness = static_cast<int>(std::lround(0.48 * rowHeight));
    if (thickness < 4)
        thickness = 3;
    thickness = std::min(thickness, 9);

    // Start and length are clamped separately, so a long note near the end can reach past the
    // preview's right edge.
    const auto start = static_cast<double>(std::clamp<std::int64_t>(startTick, 0, ticks));
    const auto length = static_cast<double>(std::clamp<std::int64_t>(lengthTicks, 1, ticks));
    const int x = preview.getX() + static_cast<int>(std::lround(start / span * width));
    const int y = preview.getY() + static_cast<int>(std::lround(row * rowHeight + rowHeight / 2.0)) - thickness / 2;
    const int d = static_cast<int>(std::lround(length / span * width));
    // Long bars give up 2 px so that notes in a row stay apart, and short ones keep 4 px so that
    // they stay visible: 20 becomes 18, 6 becomes 5, 2 becomes 4.
    const int barWidth = d < 6 ? 4 : (d == 6 ? 5 : d - 2);
    return { x, y, barWidth, thickness };
}

} // namespace nolk::desktop
