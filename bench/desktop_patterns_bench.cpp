/*
 * Times encoding a pattern's notes and drawing its card, first each alone and then both together.
 * All three benchmarks use the same generated pattern, built before the loop. The card is drawn
 * into an off-screen image, so no window is needed.
 */
#include "desktop/patterns/PatternDragCard.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "sequencer/Pattern.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <juce_events/juce_events.h>

using namespace nolk;

// Every paint of the STEPS page's details column encodes the pattern's notes (for its drag
// description) and draws its card; a long, busy pattern is the worst case.

namespace
{

// 64 bars of 4/4 with 4,000 events spread over the 16 pads of group 0.
sequencer::Pattern busyPattern()
{
    sequencer::Pattern pattern;
    pattern.patternId = 1;
    pattern.bars = 64;
    constexpr int eventCount = 4000;
    constexpr std::int64_t length = 64 * 384;
    pattern.padPhrases.resize(16);
    for (int pad = 0; pad < 16; ++pad)
        pattern.padPhrases[static_cast<std::size_t>(pad)].globalPadIndex = static_cast<std::uint8_t>(pad);
    for (int index = 0; index < eventCount; ++index)
    {
        sequencer::PadEvent event;
        event.eventId = static_cast<std::uint64_t>(index + 1);
        // Starts lie 38.4 ticks apart, rounded down, and wrap at 24,552: event 639 starts at
        // 24,537 and event 640 at 24. Even the latest start leaves room for the 24 ticks of the
        // note before the pattern ends at 24,576.
        event.startTick = (static_cast<std::int64_t>(index) * 24 * 16 / 10) % (length - 24);
        event.lengthTicks = 24;
        pattern.padPhrases[static_cast<std::size_t>(index % 16)].events.push_back(event);
    }
    // Each pad gets 250 events, and the wrapping start ticks leave them out of order, so they are
    // sorted here.
    for (auto& phrase : pattern.padPhrases)
        std::sort(phrase.events.begin(), phrase.events.end(), sequencer::eventBefore);
    return pattern;
}

void BM_EncodePatternPreviewNotes(benchmark::State& state)
{
    const auto pattern = busyPattern();
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop::encodePatternPreviewNotes(pattern));
}
BENCHMARK(BM_EncodePatternPreviewNotes);

void BM_DrawPatternDragCard(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    const auto pattern = busyPattern();
    // Worked out once before the loop, so this benchmark times the drawing alone; the combined one
    // below derives the notes again on every pass.
    const auto notes = desktop::patternPreviewNotesForPattern(pattern);
    juce::Image image(juce::Image::ARGB, 336, 78, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        desktop::drawPatternDragCard(g, image.getBounds(), "PATTERN 01", pattern.bars, 4, 4, 0, notes, theme, false,
                                     std::nullopt);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPatternDragCard);

// Both, as one details paint does them.
void BM_DetailsPreviewPaint(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    const auto pattern = busyPattern();
    juce::Image image(juce::Image::ARGB, 336, 78, true);
    for (auto _ : state)
    {
        // The encoded text is not used by the card, so DoNotOptimize keeps the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(desktop::encodePatternPreviewNotes(pattern));
        juce::Graphics g(image);
        desktop::drawPatternDragCard(g, image.getBounds(), "PATTERN 01", pattern.bars, 4, 4, 0,
                                     desktop::patternPreviewNotesForPattern(pattern), theme, false, std::nullopt);
    }
}
BENCHMARK(BM_DetailsPreviewPaint);

} // namespace
