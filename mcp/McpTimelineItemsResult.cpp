/*
 * Gathers the arrangement's sequence blocks, pad clips, audio clips and MIDI clips into one list
 * in timeline order and writes it as JSON values. The work has two stages: each record is first
 * copied into a `TimelineItemContent`, a plain value that can be compared, and `timelineItemVar`
 * then builds the JSON object from that value alone, without going back to the arrangement. The
 * slots of `kindFields` tie the stages together: the `contentOf` overload of a kind fills them in
 * a fixed order, and `addKindMembers` reads them back by the same indexes. Nothing is kept between
 * calls.
 */
#include "mcp/McpTimelineItemsResult.h"

#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "sequencer/NearlySortedOrder.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// The texts become the item's "kind" member, so whoever reads the result depends on their
// spelling. The return after the switch covers a value outside the four cases.
const char* kindName(DesktopTimelineItemKind kind)
{
    switch (kind)
    {
        case DesktopTimelineItemKind::sequenceBlock: return "sequence_block";
        case DesktopTimelineItemKind::padClip: return "pad_clip";
        case DesktopTimelineItemKind::audioClip: return "audio_clip";
        case DesktopTimelineItemKind::midiClip: return "midi_clip";
    }
    return "unknown";
}

// Each record's item with the kind's fields as `addKindMembers` writes them.
TimelineItemContent contentOf(const sequencer::SequenceBlock& block)
{
    // Only two of the six slots are given. Aggregate initialisation zeroes the other four, so
    // unused slots cannot make equal blocks compare as different.
    return { desktopTimelineItemView(block), true, { block.sourceSequenceNumber, block.sourcePatternId } };
}

TimelineItemContent contentOf(const sequencer::PadClip& clip)
{
    // Slot 0 serves twice: it is written as the block id, and `addKindMembers` also derives
    // "detached" from it.
    return { desktopTimelineItemView(clip),
             true,
             { clip.sequenceBlockId, static_cast<std::uint64_t>(clip.globalPadIndex), clip.sourcePatternId,
               clip.sourcePhraseId } };
}

TimelineItemContent contentOf(const sequencer::AudioClip& clip, const sequencer::SequencerArrangementEngine& arrangement)
{
    // The lane index and the track id are looked up from the clip's lane id, which is why this
    // overload needs the arrangement too. The flags are stored as 0 or 1.
    return { desktopTimelineItemView(clip, desktopAudioLaneIndex(arrangement, clip.audioLaneId)),
             true,
             { clip.audioLaneId, audioLaneTrackId(arrangement, clip.audioLaneId), clip.audioAssetId, clip.reverse,
               clip.holdTempo, clip.muted } };
}

TimelineItemContent contentOf(const sequencer::MidiClip& clip)
{
    // Ticks are cast to unsigned to fit the shared slots, and `tickField` casts them back. Of the
    // notes only their number goes into the slots.
    return { desktopTimelineItemView(clip),
             true,
             { clip.midiClipId, clip.audioTrackId, static_cast<std::uint64_t>(clip.sourceStartTick),
               static_cast<std::uint64_t>(clip.sourceLengthTicks), clip.muted, clip.notes.size() } };
}

// The order depends on the view alone; `found` and the kind's slots play no part.
bool contentLess(const TimelineItemContent& a, const TimelineItemContent& b)
{
    return desktopTimelineItemViewLess(a.view, b.view);
}

// Appends one kind's items and merges them into those before. Each list is kept in start order,
// so its items are mostly in timeline order already: fixing and merging beats one big sort.
template <typename RecordAt, typename ContentOf>
void mergeKind(std::vector<TimelineItemContent>& items, int count, RecordAt&& recordAt, ContentOf&& makeContent)
{
    // The kind is collected and sorted apart because the merge below needs both halves ordered by
    // `contentLess`. Null records are skipped, so it may end up shorter than `count`.
    std::vector<TimelineItemContent> kind;
    kind.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        if (const auto* record = recordAt(index))
            kind.push_back(makeContent(*record));
    sequencer::sortNearlySorted(kind, contentLess);
    // An offset, not an iterator, because the insert invalidates an end iterator taken before it.
    // With 3 items before and 2 added, the merge joins positions 0 to 2 with 3 to 4.
    const auto middle = static_cast<std::ptrdiff_t>(items.size());
    items.insert(items.end(), kind.begin(), kind.end());
    std::inplace_merge(items.begin(), items.begin() + middle, items.end(), contentLess);
}

// Undoes the cast made in `contentOf`: a tick of -480 is stored as a huge unsigned number and
// comes back as -480.
std::int64_t tickField(std::uint64_t field)
{
    return static_cast<std::int64_t>(field);
}

int intField(std::uint64_t field)
{
    return static_cast<int>(field);
}

void addKindMembers(juce::DynamicObject& item, const TimelineItemContent& content)
{
    // A default-made content has `found` false and zeroed slots; returning here keeps those zeros
    // from being written as real members.
    if (! content.found)
        return;
    const auto& fields = content.kindFields;
    // A slot's meaning depends on the kind: slot 0 is a sequence number for a block but a lane id
    // for an audio clip. Change an index only together with the matching `contentOf`.
    switch (content.view.kind)
    {
        case DesktopTimelineItemKind::sequenceBlock:
            mcp::json::set(item, "sourceSequenceNumber", intField(fields[0]));
            mcp::json::set(item, "sourcePatternId", idVar(fields[1]));
            break;
        case DesktopTimelineItemKind::padClip:
            mcp::json::set(item, "sequenceBlockId", idVar(fields[0]));
            mcp::json::set(item, "globalPadIndex", intField(fields[1]));
            mcp::json::set(item, "sourcePatternId", idVar(fields[2]));
            mcp::json::set(item, "sourcePhraseId", idVar(fields[3]));
            // Derived, not stored: a block id of 0 gives true, 12 gives false.
            mcp::json::set(item, "detached", fields[0] == 0);
            break;
        case DesktopTimelineItemKind::audioClip:
            mcp::json::set(item, "audioLaneId", idVar(fields[0]));
            mcp::json::set(item, "audioTrackId", idVar(fields[1]));
            mcp::json::set(item, "audioAssetId", idVar(fields[2]));
            mcp::json::set(item, "reverse", fields[3] != 0);
            mcp::json::set(item, "holdTempo", fields[4] != 0);
            mcp::json::set(item, "muted", fields[5] != 0);
            break;
        case DesktopTimelineItemKind::midiClip:
            mcp::json::set(item, "midiClipId", idVar(fields[0]));
            mcp::json::set(item, "audioTrackId", idVar(fields[1]));
            mcp::json::set(item, "sourceStartTick", tickVar(tickField(fields[2])));
            mcp::json::set(item, "sourceLengthTicks", tickVar(tickField(fields[3])));
            mcp::json::set(item, "muted", fields[4] != 0);
            mcp::json::set(item, "noteCount", intField(fields[5]));
            break;
    }
}
} // namespace

// The same items, in the same order, as `buildDesktopTimelineItems` makes: the order is total
// because ids are unique within a kind.
std::vector<TimelineItemContent> timelineItemContents(const sequencer::SequencerArrangementEngine& arrangement)
{
    std::vector<TimelineItemContent> items;
    // The sum is an upper bound, since null records are skipped, so the inserts never have to
    // reallocate this list.
    items.reserve(static_cast<std::size_t>(arrangement.getSequenceBlockCount() + arrangement.getPadClipCount()
                                           + arrangement.getAudioClipCount() + arrangement.getMidiClipCount()));
    // Each call leaves the whole list ordered, which the next call's merge relies on.
    mergeKind(
        items, arrangement.getSequenceBlockCount(), [&](int index) { return arrangement.getSequenceBlockAt(index); },
        [](const sequencer::SequenceBlock& block) { return contentOf(block); });
    mergeKind(
        items, arrangement.getPadClipCount(), [&](int index) { return arrangement.getPadClipAt(index); },
        [](const sequencer::PadClip& clip) { return contentOf(clip); });
    mergeKind(
        items, arrangement.getAudioClipCount(), [&](int index) { return arrangement.getAudioClipAt(index); },
        [&](const sequencer::AudioClip& clip) { return contentOf(clip, arrangement); });
    mergeKind(
        items, arrangement.getMidiClipCount(), [&](int index) { return arrangement.getMidiClipAt(index); },
        [](const sequencer::MidiClip& clip) { return contentOf(clip); });
    return items;
}

juce::var timelineItemVar(const TimelineItemContent& content)
{
    const auto& view = content.view;
    auto item = std::make_unique<juce::DynamicObject>();
    mcp::json::set(*item, "kind", kindName(view.kind));
    mcp::json::set(*item, "id", idVar(view.id));
    mcp::json::set(*item, "parentId", idVar(view.parentId));
    mcp::json::set(*item, "laneIndex", static_cast<int>(view.laneIndex));
    mcp::json::set(*item, "timelineStartTick", tickVar(view.timelineStartTick));
    mcp::json::set(*item, "timelineLengthTicks", tickVar(view.timelineLengthTicks));
    mcp::json::set(*item, "timelineEndTickExclusive", tickVar(view.timelineEndTickExclusive));
    addKindMembers(*item, content);
    // The pointer owns the object while its members are set, so an exception there leaks nothing;
    // `release` then hands it to the reference-counting `juce::var`.
    return juce::var(item.release());
}

juce::var timelineItemsVar(const sequencer::SequencerArrangementEngine& arrangement)
{
    juce::Array<juce::var> items;
    for (const auto& content : timelineItemContents(arrangement))
        items.add(timelineItemVar(content));
    return juce::var(std::move(items));
}

} // namespace nolk::desktop
