#include "mcp/McpTimelineItemsResult.h"

#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <unordered_map>

namespace nolk::desktop
{
namespace
{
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

// The kind's fields as `addKindMembers` writes them.
// The records by id, found once for every item rather than by a walk of the list each.
struct RecordIndex
{
    explicit RecordIndex(const sequencer::SequencerArrangementEngine& arrangement)
    {
        for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
            blocks.emplace(arrangement.getSequenceBlockAt(index)->blockId, arrangement.getSequenceBlockAt(index));
        for (int index = 0; index < arrangement.getPadClipCount(); ++index)
            padClips.emplace(arrangement.getPadClipAt(index)->clipId, arrangement.getPadClipAt(index));
        for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
            audioClips.emplace(arrangement.getAudioClipAt(index)->audioClipId, arrangement.getAudioClipAt(index));
        for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
            midiClips.emplace(arrangement.getMidiClipAt(index)->midiClipId, arrangement.getMidiClipAt(index));
    }

    template <typename Record>
    static const Record* find(const std::unordered_map<std::uint64_t, const Record*>& records, std::uint64_t id)
    {
        const auto found = records.find(id);
        return found != records.end() ? found->second : nullptr;
    }

    std::unordered_map<std::uint64_t, const sequencer::SequenceBlock*> blocks;
    std::unordered_map<std::uint64_t, const sequencer::PadClip*> padClips;
    std::unordered_map<std::uint64_t, const sequencer::AudioClip*> audioClips;
    std::unordered_map<std::uint64_t, const sequencer::MidiClip*> midiClips;
};

TimelineItemContent contentOf(const DesktopTimelineItemView& view, const RecordIndex& records,
                              const sequencer::SequencerArrangementEngine& arrangement)
{
    TimelineItemContent item { view };
    auto& fields = item.kindFields;
    switch (view.kind)
    {
        case DesktopTimelineItemKind::sequenceBlock:
            if (const auto* block = RecordIndex::find(records.blocks, view.id))
                fields = { block->sourceSequenceNumber, block->sourcePatternId };
            else
                return item;
            break;
        case DesktopTimelineItemKind::padClip:
            if (const auto* clip = RecordIndex::find(records.padClips, view.id))
                fields = { clip->sequenceBlockId, static_cast<std::uint64_t>(clip->globalPadIndex), clip->sourcePatternId,
                           clip->sourcePhraseId };
            else
                return item;
            break;
        case DesktopTimelineItemKind::audioClip:
            if (const auto* clip = RecordIndex::find(records.audioClips, view.id))
                fields = { clip->audioLaneId, audioLaneTrackId(arrangement, clip->audioLaneId), clip->audioAssetId,
                           clip->reverse,     clip->holdTempo,                                  clip->muted };
            else
                return item;
            break;
        case DesktopTimelineItemKind::midiClip:
            if (const auto* clip = RecordIndex::find(records.midiClips, view.id))
                fields = { clip->midiClipId,
                           clip->audioTrackId,
                           static_cast<std::uint64_t>(clip->sourceStartTick),
                           static_cast<std::uint64_t>(clip->sourceLengthTicks),
                           clip->muted,
                           clip->notes.size() };
            else
                return item;
            break;
    }
    item.found = true;
    return item;
}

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
    if (! content.found)
        return;
    const auto& fields = content.kindFields;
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

std::vector<TimelineItemContent> timelineItemContents(const sequencer::SequencerArrangementEngine& arrangement)
{
    const RecordIndex records(arrangement);
    std::vector<TimelineItemContent> items;
    const auto views = buildDesktopTimelineItems(arrangement);
    items.reserve(views.size());
    for (const auto& view : views)
        items.push_back(contentOf(view, records, arrangement));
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
