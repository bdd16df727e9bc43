/*
 * Compares selection entries by the identity fields of their kind and reduces a selection to
 * entries that do not contain one another. The normaliser checks each entry against the result so
 * far for repeats and against the whole input for containers. Each check is a linear scan, so the
 * cost grows with the square of the selection size.
 */
#include "desktop/timeline/TimelineSelectionItems.h"

#include <algorithm>

namespace nolk::desktop
{

bool sameTimelineItem(const SelectedTimelineItem& a, const SelectedTimelineItem& b) noexcept
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
        case TimelineItemKind::none: return true;
        case TimelineItemKind::sequenceBlock: return a.sequenceBlockId == b.sequenceBlockId;
        case TimelineItemKind::patternInstance:
            return a.sequenceBlockId == b.sequenceBlockId && a.sourcePatternId == b.sourcePatternId
                   && a.startTick == b.startTick;
        case TimelineItemKind::padClip: return a.padClipId == b.padClipId;
        case TimelineItemKind::audioClip: return a.audioClipId == b.audioClipId;
        case TimelineItemKind::midiClip: return a.midiClipId == b.midiClipId;
        // A kind not listed above does not even equal itself, so a new kind needs its own case
        // here or its repeats survive normalising.
        default: return false;
    }
}

bool containsTimelineItem(const std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& item) noexcept
{
    return std::any_of(items.begin(), items.end(),
                       [&item](const SelectedTimelineItem& other) { return sameTimelineItem(other, item); });
}

std::vector<SelectedTimelineItem> normalizeTimelineItems(const std::vector<SelectedTimelineItem>& items)
{
    // Searches the input, not the result, so a clip listed before its block is dropped too.
    const auto blockListed = [&items](std::uint64_t blockId) {
        return std::any_of(items.begin(), items.end(), [blockId](const SelectedTimelineItem& other) {
            return other.isSequenceBlock() && other.sequenceBlockId == blockId;
        });
    };
    const auto instanceListed = [&items](const SelectedTimelineItem& clip) {
        return std::any_of(items.begin(), items.end(), [&clip](const SelectedTimelineItem& other) {
            return other.isPatternInstance() && other.sequenceBlockId == clip.sequenceBlockId
                   && other.sourcePatternId == clip.sourcePatternId && other.startTick == clip.startTick;
        });
    };
    std::vector<SelectedTimelineItem> result;
    for (const auto& item : items)
    {
        if (item.isNone() || containsTimelineItem(result, item))
            continue;
        // The test must be false for a block entry itself, or each block would find itself listed
        // and vanish.
        if (item.isPartOfSequenceBlock() && blockListed(item.sequenceBlockId))
            continue;
        // With instance (block 4, pattern 7, tick 960) listed, a pad clip carrying the same three
        // values is left out.
        if (item.isPadClip() && instanceListed(item))
            continue;
        result.push_back(item);
    }
    return result;
}

} // namespace nolk::desktop
