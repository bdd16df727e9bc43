/*
 * Limits repainting to what changed, by comparing a snapshot of what the page shows with the one
 * kept in shown from the previous check. One method builds the snapshot from the same labels, card
 * bounds and patterns that painting uses; the other swaps it in and repaints the whole page or
 * single cards. Anything new that painting reads must also go into the snapshot, or a change in it
 * will not lead to a repaint from here.
 */
#include "desktop/patterns/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/SequencePageGeometry.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"

namespace nolk::desktop
{

DesktopSequenceWorkspace::ShownPage DesktopSequenceWorkspace::shownNow() const
{
    ShownPage page;
    auto& layout = page.layout;
    layout.label = sequenceLabel();
    layout.bars = sequenceBars();
    layout.ticksPerBar = selectedTicksPerBar();
    if (const auto* sequence = selectedSequence())
        for (const auto& slot : sequence->patternSlots)
            if (slot.groupIndex <= 7)
                layout.cards.emplace_back(clipBoundsForSlot(slot), slot.patternId, slot.groupIndex);
    for (const auto& item : poolItems)
        layout.cards.emplace_back(item.bounds, item.patternId, item.group);
    for (int group = 0; group < 8; ++group)
        layout.poolCounts[static_cast<std::size_t>(group)] = poolPatternCount(group);
    layout.poolScroll = poolColumnScroll;
    layout.poolsScrollX = pools.scrollX;

    for (const auto& card : layout.cards)
    {
        const auto patternId = std::get<1>(card);
        // One pattern can have several cards, on the timeline and in the pools; its content is
        // recorded once.
        if (page.patterns.count(patternId) != 0)
            continue;
        ShownPattern shownPattern { .label = patternLabel(patternId) };
        // A pattern that is not found keeps its label and the default values for the rest.
        if (const auto* pattern = engine != nullptr ? engine->sequencerPatternEngine().findPattern(patternId) : nullptr)
        {
            shownPattern.bars = pattern->bars;
            for (const auto& phrase : pattern->padPhrases)
                for (const auto& event : phrase.events)
                    shownPattern.events.emplace_back(phrase.globalPadIndex, event.startTick, event.lengthTicks);
        }
        page.patterns.emplace(patternId, std::move(shownPattern));
    }
    return page;
}

void DesktopSequenceWorkspace::repaintWhatShowsDifferently()
{
    // A hidden page draws nothing; its showing again repaints it whole.
    if (! isVisible())
    {
        // Without a snapshot, the next check on a visible page repaints everything.
        shown.reset();
        return;
    }
    auto now = shownNow();
    // From here shown holds the new snapshot and earlier the previous one, which is empty on the
    // first check.
    const auto earlier = std::exchange(shown, std::move(now));
    if (! earlier || ! (earlier->layout == shown->layout))
    {
        repaint();
        return;
    }
    // The layouts are equal here, so each card still has its old bounds, and repainting those
    // covers both the old and the new picture.
    for (const auto& [patternId, pattern] : shown->patterns)
        if (const auto before = earlier->patterns.find(patternId);
            before == earlier->patterns.end() || ! (before->second == pattern))
            for (const auto& card : shown->layout.cards)
                if (std::get<1>(card) == patternId)
                    repaint(std::get<0>(card));
}

} // namespace nolk::desktop
