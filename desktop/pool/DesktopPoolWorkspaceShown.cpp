/*
 * Limits repainting after a sequencer change by comparing what the page showed before with what it
 * shows now. shownNow gathers the scroll state and each card's place, texts and note rectangles,
 * and repaintWhatShowsDifferently stores that snapshot in shown and compares it with the one it
 * replaces. The snapshot walks patternCards and sequenceCards as they stand, so both lists must be
 * up to date before the comparison.
 */
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/pool/PoolCardNotes.h"
#include "sequencer/SequencerSequenceEngine.h"

namespace nolk::desktop
{

DesktopPoolWorkspace::ShownPage DesktopPoolWorkspace::shownNow() const
{
    ShownPage page;
    for (int group = 0; group < 8; ++group)
    {
        page.groupContentHeights[static_cast<std::size_t>(group)] = groupContentHeight(group);
        page.groupScrollOffsets[static_cast<std::size_t>(group)] = groupScrollOffset(group);
    }
    page.sequenceContentHeight = sequenceContentHeight();
    page.sequenceScroll = sequenceScroll;

    // The note areas as the painting places them.
    for (const auto& item : patternCards)
    {
        ShownCard card { .bounds = item.bounds,
                         .label = patternLabel(item.patternId),
                         .bars = patternBars(item.patternId) };
        const auto& b = item.bounds;
        if (const auto* pattern = patternById(item.patternId); pattern != nullptr && b.getHeight() - 8 >= 40)
            card.notes = poolPatternNoteRectangles(
                *pattern, { b.getX() + 8, b.getY() + 21, std::max(b.getWidth() - 16, 0), b.getHeight() - 40 });
        page.cards[{ 0, item.patternId }] = std::move(card);
    }
    for (const auto& item : sequenceCards)
    {
        ShownCard card { .bounds = item.bounds,
                         .label = sequenceLabel(item.sequenceNumber),
                         .bars = sequenceBars(item.sequenceNumber) };
        const auto& b = item.bounds;
        const juce::Rectangle<int> area { b.getX() + 8, b.getY() + 26, std::max(b.getWidth() - 16, 0),
                                          std::max(b.getHeight() - 47, 0) };
        if (const auto* sequence = sequenceByNumber(item.sequenceNumber);
            sequence != nullptr && engine != nullptr && area.getWidth() >= 19 && area.getHeight() >= 9)
        {
            const auto& patterns = engine->sequencerPatternEngine();
            const auto length = engine->sequencerSequenceEngine().getSequenceLengthTicks(patterns, item.sequenceNumber);
            for (const auto& note : poolSequenceNoteRectangles(patterns, *sequence, length, area))
            {
                // The group is kept beside each rectangle because it decides the note's colour; a
                // slot that changes only its group would otherwise look unchanged.
                card.notes.push_back(note.bounds);
                card.noteGroups.push_back(note.groupIndex);
            }
        }
        page.cards[{ 1, item.sequenceNumber }] = std::move(card);
    }
    return page;
}

void DesktopPoolWorkspace::repaintWhatShowsDifferently()
{
    // A hidden page draws nothing; its showing again repaints it whole.
    if (! isVisible())
    {
        // Without a snapshot, the next comparison on a visible page takes the path that repaints
        // everything.
        shown.reset();
        return;
    }
    auto now = shownNow();
    // The new snapshot is stored before any return below, so the next change is always compared
    // with the latest state.
    const auto earlier = std::exchange(shown, std::move(now));
    const auto& current = *shown;
    // Content heights and offsets also shape the scroll bars, which are not part of any card's
    // bounds, so a difference here needs the whole page.
    if (! earlier || earlier->groupContentHeights != current.groupContentHeights
        || earlier->groupScrollOffsets != current.groupScrollOffsets
        || earlier->sequenceContentHeight != current.sequenceContentHeight
        || earlier->sequenceScroll != current.sequenceScroll)
    {
        repaint();
        return;
    }
    for (const auto& [key, card] : current.cards)
        if (const auto before = earlier->cards.find(key); before == earlier->cards.end() || ! (before->second == card))
        {
            // A card that moved is repainted at its new place and its old one; otherwise its
            // former picture would stay behind.
            repaint(card.bounds);
            if (before != earlier->cards.end())
                repaint(before->second.bounds);
        }
    // Cards that are gone do not appear in the loop above, so their old places are cleared here.
    for (const auto& [key, card] : earlier->cards)
        if (current.cards.count(key) == 0)
            repaint(card.bounds);
}

} // namespace nolk::desktop
