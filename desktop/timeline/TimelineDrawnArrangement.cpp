/*
 * Copies everything the track area draws out of the view model and the engines into plain values,
 * then compares two such copies to find the tick ranges that look different. `of` follows the
 * model's pointers, so it has to run while the model still matches its arrangement; the result
 * holds copies and shared patterns and no longer needs the model. A linked pad clip stores just
 * its pattern's id, and the patterns are kept and compared apart from the items, so one edited
 * pattern marks each clip that shows it.
 */
#include "desktop/timeline/TimelineDrawnArrangement.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <set>

namespace nolk::desktop
{
namespace
{
TimelineTickRange rangeOf(std::int64_t start, std::int64_t length)
{
    // A negative length counts as empty, so the end never lies before the start: start 100 with
    // length -5 gives [100, 100).
    return { start, start + std::max<std::int64_t>(length, 0) };
}

template <typename Map, typename Key>
auto valueOr(const Map& map, const Key& key, typename Map::mapped_type fallback) -> typename Map::mapped_type
{
    // Looks up with find because the map is const; operator[] would need to insert a missing key.
    const auto found = map.find(key);
    return found != map.end() ? found->second : fallback;
}
} // namespace

TimelineDrawnArrangement TimelineDrawnArrangement::of(const TimelineArrangementViewModel& model,
                                                      const sequencer::SequencerArrangementEngine& arrangement,
                                                      const sequencer::SequencerPatternEngine& patterns)
{
    TimelineDrawnArrangement drawn;
    for (const auto& cached : model.sequenceBlocks)
        if (cached.block != nullptr)
            drawn.items[{ DesktopTimelineItemKind::sequenceBlock, cached.block->blockId }] =
                Item { .range = rangeOf(cached.block->timelineStartTick, cached.block->timelineLengthTicks),
                       .record = *cached.block,
                       .label = cached.label };

    for (const auto* clip : model.padClips)
    {
        if (clip == nullptr)
            continue;
        Item item { .range = rangeOf(clip->timelineStartTick, clip->timelineLengthTicks),
                    .record = *clip,
                    .label = valueOr(model.padClipLabels, clip->clipId, std::string()),
                    .lanes = valueOr(model.patternInstancePadIndices, clip->clipId, std::vector<std::int32_t>()) };
        // Several clips may link the same pattern: the first enters it and try_emplace leaves that
        // entry alone for the others.
        if (clip->contentKind == sequencer::PadClipContentKind::linkedPatternPhrase)
        {
            item.shownPattern = clip->sourcePatternId;
            drawn.shownPatterns.try_emplace(clip->sourcePatternId, patterns.sharedPattern(clip->sourcePatternId));
        }
        else
        {
            const int count = arrangement.getEffectivePadClipEventCount(patterns, clip->clipId);
            // Without the max, a negative count would turn into a huge size in the cast; with it
            // the list stays empty and the loop does not run.
            item.events.resize(static_cast<std::size_t>(std::max(count, 0)));
            for (int index = 0; index < count; ++index)
                arrangement.getEffectivePadClipEventAt(patterns, clip->clipId, index,
                                                       item.events[static_cast<std::size_t>(index)]);
        }
        // The kind is part of the key, so a pad clip and an audio clip with the same id stay two
        // items.
        drawn.items[{ DesktopTimelineItemKind::padClip, clip->clipId }] = std::move(item);
    }

    for (const auto* clip : model.audioClips)
    {
        if (clip == nullptr)
            continue;
        Item item { .range = rangeOf(clip->timelineStartTick, clip->timelineLengthTicks),
                    .record = *clip,
                    .label = valueOr(model.audioClipLabels, clip->audioClipId, std::string()) };
        // An asset without metadata leaves the field empty, so the clip compares as changed once
        // metadata turns up.
        if (const auto asset = model.audioAssetMetadataById.find(clip->audioAssetId);
            asset != model.audioAssetMetadataById.end())
            item.asset = asset->second;
        drawn.items[{ DesktopTimelineItemKind::audioClip, clip->audioClipId }] = std::move(item);
    }

    for (const auto* clip : model.midiClips)
        if (clip != nullptr)
            drawn.items[{ DesktopTimelineItemKind::midiClip, clip->midiClipId }] =
                Item { .range = rangeOf(clip->timelineStartTick, clip->timelineLengthTicks), .record = *clip };
    return drawn;
}

std::vector<TimelineTickRange>
TimelineDrawnArrangement::rangesDrawnDifferentlyFrom(const TimelineDrawnArrangement& earlier) const
{
    std::set<std::uint64_t> changedPatterns;
    // Compares the pointers and not the events, which suffices as long as an edited pattern is a
    // new object.
    for (const auto& [id, pattern] : shownPatterns)
        if (const auto before = earlier.shownPatterns.find(id);
            before == earlier.shownPatterns.end() || before->second != pattern)
            changedPatterns.insert(id);
    for (const auto& [id, pattern] : earlier.shownPatterns)
        if (shownPatterns.count(id) == 0)
            changedPatterns.insert(id);

    std::vector<TimelineTickRange> ranges;
    for (const auto& [key, item] : items)
    {
        // The item comparison catches moves, label and event changes; a linked clip can be equal
        // there and still look different, so its pattern is checked too. 0 means no linked
        // pattern.
        const auto before = earlier.items.find(key);
        const bool same = before != earlier.items.end() && before->second == item
                          && (item.shownPattern == 0 || changedPatterns.count(item.shownPattern) == 0);
        if (same)
            continue;
        // A clip moved from 0..384 to 384..768 yields both ranges: the new place to draw it, the
        // old one to clear it.
        ranges.push_back(item.range);
        if (before != earlier.items.end())
            ranges.push_back(before->second.range);
    }
    for (const auto& [key, item] : earlier.items)
        if (items.count(key) == 0)
            ranges.push_back(item.range);
    return ranges;
}

} // namespace nolk::desktop
