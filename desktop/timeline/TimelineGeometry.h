#pragma once

// The song timeline's track area as rectangles and numbers: sidebar, 42 px header band, canvas,
// 14 px scroll bars; ticks to x and back, rows to y, clip rectangles, the scroll range with its
// growth and the scroll bar layout. Pure functions of their inputs; none changes the project.
#include "desktop/timeline/TimelineRow.h"
#include "desktop/timeline/TimelineViewState.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop
{

inline constexpr int timelineScrollBarThickness = 14;
inline constexpr int timelineHeaderBandHeight = 42;
inline constexpr int timelineDefaultTrackListWidth = 220;
inline constexpr std::int64_t timelineDefaultTicksPerBar = 384;

struct TimelineAreaRects
{
    int innerWidth = 0;  // W
    int innerHeight = 0; // H
    int sidebarWidth = 0;
    int headerHeight = 0;
    juce::Rectangle<int> canvas;
    juce::Rectangle<int> headerBand;
    // The canvas with the header band above it: the clip area.
    juce::Rectangle<int> content;
};

TimelineAreaRects timelineAreaRects(juce::Rectangle<int> bounds, int trackListWidth) noexcept;

// round(canvasLeft + P × tick / T − scrollX), as one floating-point expression.
int timelineXForTick(int canvasLeft, const TimelineViewState& view, std::int64_t ticksPerBar,
                     double tick) noexcept;
int timelineWidthForTicks(const TimelineViewState& view, std::int64_t ticksPerBar, std::int64_t ticks) noexcept;
// The tick under x, rounded down, within 0..T × barCount; no snapping.
std::int64_t timelineRawTickForX(int x, int canvasLeft, const TimelineViewState& view,
                                 std::int64_t ticksPerBar) noexcept;

// Row i's band: the canvas top − scrollY plus the heights of the rows above.
juce::Rectangle<int> timelineRowBounds(juce::Rectangle<int> canvas, const std::vector<TimelineRow>& rows,
                                       int scrollY, std::size_t index) noexcept;
// The index of the row whose band holds y, or −1.
int timelineRowIndexAtY(juce::Rectangle<int> canvas, const std::vector<TimelineRow>& rows, int scrollY,
                        int y) noexcept;

// Clip rectangles in a row (minimum widths 10 audio, 8 MIDI and pad, 28 sequence block).
juce::Rectangle<int> timelineAudioClipRect(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                           const TimelineViewState& view, std::int64_t ticksPerBar,
                                           std::int64_t startTick, std::int64_t lengthTicks) noexcept;
juce::Rectangle<int> timelineMidiClipRect(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                          const TimelineViewState& view, std::int64_t ticksPerBar,
                                          std::int64_t startTick, std::int64_t lengthTicks) noexcept;
juce::Rectangle<int> timelinePadClipRect(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                         const TimelineViewState& view, std::int64_t ticksPerBar,
                                         std::int64_t startTick, std::int64_t lengthTicks) noexcept;
juce::Rectangle<int> timelineSequenceBlockRect(juce::Rectangle<int> headerBand, const TimelineViewState& view,
                                               std::int64_t ticksPerBar, std::int64_t startTick,
                                               std::int64_t lengthTicks) noexcept;

// Sum of the row heights plus two bottom-margin rows.
int timelineContentHeight(const std::vector<TimelineRow>& rows, float rowHeightScale) noexcept;

// Grows barCount when the view nears the end, then clamps both scroll offsets.
void clampTimelineScrollOffsets(TimelineViewState& view, juce::Rectangle<int> bounds, int trackListWidth,
                                int contentHeight) noexcept;

struct TimelineScrollbarLayout
{
    juce::Rectangle<int> viewport;
    juce::Rectangle<int> horizontalTrack;
    juce::Rectangle<int> horizontalThumb;
    juce::Rectangle<int> verticalTrack;
    juce::Rectangle<int> verticalThumb;
};

TimelineScrollbarLayout timelineScrollbarLayout(juce::Rectangle<int> bounds, int trackListWidth,
                                                const TimelineViewState& view, int contentHeight) noexcept;

} // namespace nolk::desktop
