/*
 * Turns pattern events into small rectangles within a card's note area, with time running across
 * and pads running down. Both public functions first collect the pads that have events, then walk
 * the same phrases again and look up each pad's row. Pads without events take no row, so the used
 * ones share the full height, lowest index at the top. Nothing is stored between calls; painting
 * and the page's change comparison both use the results.
 */
#include "desktop/pool/PoolCardNotes.h"

#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// Nearest, halves to even.
int nearest(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Appends without looking for duplicates, so a pad used by several patterns can appear repeatedly
// until sortUnique has run.
void addPadsWithEvents(const sequencer::Pattern& pattern, std::vector<int>& rows)
{
    for (const auto& phrase : pattern.padPhrases)
        if (!phrase.events.empty())
            rows.push_back(phrase.globalPadIndex);
}

void sortUnique(std::vector<int>& rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

// Needs rows sorted and free of duplicates. With rows 2, 5, 9, pad 5 gives row 1 and pad 4 gives
// -1.
int rowOf(const std::vector<int>& rows, int pad)
{
    const auto found = std::lower_bound(rows.begin(), rows.end(), pad);
    return found != rows.end() && *found == pad ? static_cast<int>(found - rows.begin()) : -1;
}

int noteTop(juce::Rectangle<int> area, int noteHeight, int row, double rowHeight)
{
    // Centres the note in its row: area top 100, row 1, row height 10 and note height 5 give 100 -
    // 2 + 15 = 113.
    return area.getY() - noteHeight / 2 + nearest(row * rowHeight + 0.5 * rowHeight);
}
} // namespace

std::vector<juce::Rectangle<int>> poolPatternNoteRectangles(const sequencer::Pattern& pattern, juce::Rectangle<int> area)
{
    std::vector<int> rows;
    addPadsWithEvents(pattern, rows);
    sortUnique(rows);
    // At least one tick, so an empty pattern cannot cause a division by zero; the row count below
    // is guarded in the same way.
    const double span = static_cast<double>(std::max<std::int64_t>(sequencer::patternLengthTicks(pattern), 1));
    const double rowHeight = static_cast<double>(area.getHeight()) / std::max<int>(static_cast<int>(rows.size()), 1);
    const int noteHeight = std::clamp(nearest(0.48 * rowHeight), 3, 9);
    const auto spanTicks = static_cast<std::int64_t>(span);
    std::vector<juce::Rectangle<int>> notes;
    for (const auto& phrase : pattern.padPhrases)
    {
        const int row = rowOf(rows, phrase.globalPadIndex);
        if (row < 0)
            continue;
        for (const auto& event : phrase.events)
        {
            const auto start = std::clamp<std::int64_t>(event.startTick, 0, spanTicks);
            const auto length = event.lengthTicks <= 0 ? std::int64_t { 1 } : std::min(event.lengthTicks, spanTicks);
            const int x = area.getX() + nearest(static_cast<double>(start) / span * area.getWidth());
            const int width = nearest(static_cast<double>(length) / span * area.getWidth());
            // Takes two pixels off so that adjoining notes stay apart, but never draws less than
            // 4: a width of 10 becomes 8, one of 2 becomes 4.
            const int drawn = width < 6 ? 4 : width == 6 ? 5 : width - 2;
            notes.emplace_back(x, noteTop(area, noteHeight, row, rowHeight), drawn, noteHeight);
        }
    }
    return notes;
}

std::vector<PoolSequenceNote> poolSequenceNoteRectangles(const sequencer::SequencerPatternEngine& patterns,
                                                         const sequencer::Sequence& sequence,
                                                         std::int64_t sequenceLengthTicks, juce::Rectangle<int> area)
{
    std::vector<int> rows;
    // The rows are gathered over all slots, so a pad keeps the same height throughout the
    // sequence. Slots whose pattern is not found add nothing.
    for (const auto& slot : sequence.patternSlots)
        if (const auto* pattern = patterns.findPattern(slot.patternId))
            addPadsWithEvents(*pattern, rows);
    sortUnique(rows);
    const auto total = std::max<std::int64_t>(sequenceLengthTicks, 1);
    const double rowHeight = static_cast<double>(area.getHeight()) / std::max<int>(static_cast<int>(rows.size()), 1);
    const int noteHeight = std::clamp(nearest(0.5 * rowHeight), 3, 8);
    std::vector<PoolSequenceNote> notes;
    for (const auto& slot : sequence.patternSlots)
    {
        const auto* pattern = patterns.findPattern(slot.patternId);
        if (pattern == nullptr)
            continue;
        const auto patternSpan = std::max<std::int64_t>(sequencer::patternLengthTicks(*pattern), 1);
        for (const auto& phrase : pattern->padPhrases)
        {
            const int row = rowOf(rows, phrase.globalPadIndex);
            if (row < 0)
                continue;
            for (const auto& event : phrase.events)
            {
                // Moves the event from pattern time to sequence time. With a total of 1000, a slot
                // at 800 and an event at 100 lasting 300, the note starts at 900 and is cut to 100
                // ticks; in an area 100 wide that is x 90 and width 10, drawn as 8. Events
                // starting at or after the end are dropped.
                const auto start = std::clamp<std::int64_t>(event.startTick, 0, patternSpan) + slot.startTick;
                if (start >= total)
                    continue;
                const auto length = event.lengthTicks <= 0 ? std::int64_t { 1 } : std::min(event.lengthTicks, total - start);
                const int x = area.getX() + nearest(static_cast<double>(start) * area.getWidth() / static_cast<double>(total));
                const int width = nearest(static_cast<double>(length) * area.getWidth() / static_cast<double>(total));
                const int drawn = width < 5 ? 3 : width == 5 ? 4 : width == 6 ? 5 : width - 2;
                notes.push_back({ { x, noteTop(area, noteHeight, row, rowHeight), drawn, noteHeight }, slot.groupIndex });
            }
        }
    }
    return notes;
}

} // namespace nolk::desktop
