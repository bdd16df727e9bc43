#pragma once

// Where the SEQUENCE page puts its timeline lanes, its pattern cards, the pools beside them and
// the sequence controls popup. Pure arithmetic on rectangles and ticks, so the page, its painting
// and the tests share one source.
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::desktop
{

// --- Timeline ------------------------------------------------------------------------------------

// The lane letters sit in the first 38 px of the timeline; the time axis takes the rest less 10.
constexpr int sequenceAxisInset = 38;

// The width of the time axis: T.w - 48, 0 when the timeline is narrower than 49 px.
int sequenceAxisWidth(juce::Rectangle<int> timeline);
// The x of a tick, clamped to 0..length, on an axis of `lengthTicks` (at least 1).
int sequenceTickX(juce::Rectangle<int> timeline, std::int64_t tick, std::int64_t lengthTicks);
// Lane `lane` (0..7) of the timeline: eight lanes 2 px apart inside a 6 px margin.
juce::Rectangle<int> sequenceLaneBounds(juce::Rectangle<int> timeline, int lane);
// The x of the bar line i (1..bars - 1) of a sequence of `bars` bars.
int sequenceBarLineX(juce::Rectangle<int> timeline, int bars, int index);

// A placed pattern's card: its lane, from its start to its end, inset more at the sequence's
// outer edges than between neighbours (less for narrow cards).
juce::Rectangle<int> sequenceSlotCardBounds(juce::Rectangle<int> timeline, int groupIndex, std::int64_t startTick,
                                            std::int64_t lengthTicks, std::int64_t ticksPerBar,
                                            std::int64_t sequenceLengthTicks);

// The trash icon's side: 12 on a card whose smaller side is below 36, else a third of it, at most 18.
int sequenceTrashIconSize(juce::Rectangle<int> card);
// The icon in the card's bottom-right corner, 5 px in.
juce::Rectangle<int> sequenceTrashIconBounds(juce::Rectangle<int> card);

// The bar a pattern of `patternBars` bars lands on when dropped at x: the bar under the point of
// a sequence at least as long as the pattern, moved left so the pattern fits.
int sequenceDropBar(juce::Rectangle<int> timeline, int x, int sequenceBars, int patternBars);

// Whether a point lies in lane `lane` along the time axis.
bool sequencePointInLane(juce::Rectangle<int> timeline, int lane, juce::Point<int> point);

// The playhead's x in the timeline's own coordinates for a tick folded into the sequence;
// empty when it is not to be shown.
std::optional<double> sequencePlayheadX(juce::Rectangle<int> timeline, std::optional<double> tick,
                                        std::int64_t sequenceLengthTicks);

// --- Pools ---------------------------------------------------------------------------------------

// Pool cards are this high, one every `sequencePoolCardStep` pixels.
constexpr int sequencePoolCardHeight = 74;
constexpr int sequencePoolCardStep = 82;

struct SequencePoolsLayout
{
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> selectorButton;
    juce::Rectangle<int> optionsButton;
    juce::Rectangle<int> viewport;
    juce::Rectangle<int> scrollbarArea;
    std::array<juce::Rectangle<int>, 8> columns;
    int columnWidth = 0;
    // How far the eight columns can scroll sideways; 0 while they fit.
    int maximumScrollX = 0;
    // The scroll offset the columns were placed with, clamped.
    int scrollX = 0;
};

// The right area: a 40 px header (title, selector, "..."), the pool viewport under it and an
// 8 px scroll bar at the bottom; four columns fill the viewport, the eight scroll sideways.
SequencePoolsLayout calculateSequencePoolsLayout(juce::Rectangle<int> right, int scrollX);

// The column's header height: 24 px, less in a short column.
int sequencePoolHeaderHeight(juce::Rectangle<int> column);
// The part of a column where cards are drawn.
juce::Rectangle<int> sequencePoolCardArea(juce::Rectangle<int> column);
// Where a press drag-scrolls the column.
juce::Rectangle<int> sequencePoolScrollArea(juce::Rectangle<int> column);
// Card j of the column at a vertical scroll offset.
juce::Rectangle<int> sequencePoolCardBounds(juce::Rectangle<int> column, int index, int scroll);
// count x 82 - 8, 0 with no cards.
int sequencePoolContentHeight(int count);
int sequencePoolMaximumScroll(juce::Rectangle<int> column, int count);

// The vertical thumb of a column: height clamp(v * v / content, 18, v) at its offset; empty when
// the column does not scroll.
juce::Rectangle<float> sequencePoolScrollThumb(juce::Rectangle<int> column, int count, int scroll);
// The horizontal thumb: at least 36 px wide; empty while the columns fit.
juce::Rectangle<float> sequencePoolsHorizontalThumb(const SequencePoolsLayout& layout);

// --- Controls popup --------------------------------------------------------------------------

constexpr int sequenceControlsPopupWidth = 150;
constexpr int sequenceControlsPopupHeight = 104;

// The 150 x 104 popup under the selector button (page coordinates), kept on a W x H page.
juce::Rectangle<int> sequenceControlsPopupBounds(juce::Rectangle<int> selectorButton, int pageWidth, int pageHeight);
// The SEQUENCE stepper (index 0) and the BARS stepper (index 1) inside it.
juce::Rectangle<int> sequenceControlsStepperBounds(juce::Rectangle<int> popup, int index);

// --- Pattern cards ---------------------------------------------------------------------------

struct SequenceCardLayout
{
    float titleFontHeight = 10.5f;
    float subtitleFontHeight = 9.5f;
    juce::Rectangle<int> title;
    juce::Rectangle<int> subtitle;
    // A card too short for the title above the subtitle has them on one line: both rectangles
    // are that line (the subtitle drawn at its right end, when the title leaves room).
    bool oneLine = false;
    // Present only when the card is tall enough for the event miniature.
    std::optional<juce::Rectangle<int>> preview;
    // Present only on cards drawn with a trash icon.
    std::optional<juce::Rectangle<int>> trash;
};

SequenceCardLayout sequenceCardLayout(juce::Rectangle<int> card, bool withTrash);

// One event bar of a card's miniature: `row` of `rowCount` rows over the preview area, the event's
// start and length on a pattern of `patternTicks` (at least 1) mapped onto the card's inner width.
juce::Rectangle<int> sequenceCardEventBounds(juce::Rectangle<int> preview, int row, int rowCount,
                                             std::int64_t startTick, std::int64_t lengthTicks,
                                             std::int64_t patternTicks);

} // namespace nolk::desktop
