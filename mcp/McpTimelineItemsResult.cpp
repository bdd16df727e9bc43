#include "mcp/McpTimelineItemsResult.h"

#include "mcp/DesktopTimelineItemView.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::desktop
{
namespace
{
juce::var id64(std::uint64_t id)
{
    return static_cast<juce::int64>(id);
}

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

void addKindMembers(juce::DynamicObject& item, const DesktopTimelineItemView& view,
                    const sequencer::SequencerArrangementEngine& arrangement)
{
    switch (view.kind)
    {
        case DesktopTimelineItemKind::sequenceBlock:
            if (const auto* block = arrangement.findSequenceBlock(view.id))
            {
                item.setProperty("sourceSequenceNumber", static_cast<int>(block->sourceSequenceNumber));
                item.setProperty("sourcePatternId", id64(block->sourcePatternId));
            }
            break;
        case DesktopTimelineItemKind::padClip:
            if (const auto* clip = arrangement.findPadClip(view.id))
            {
                item.setProperty("sequenceBlockId", id64(clip->sequenceBlockId));
                item.setProperty("globalPadIndex", static_cast<int>(clip->globalPadIndex));
                item.setProperty("sourcePatternId", id64(clip->sourcePatternId));
                item.setProperty("sourcePhraseId", id64(clip->sourcePhraseId));
                item.setProperty("detached", clip->sequenceBlockId == 0);
            }
            break;
        case DesktopTimelineItemKind::audioClip:
            if (const auto* clip = arrangement.findAudioClip(view.id))
            {
                const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
                item.setProperty("audioLaneId", id64(clip->audioLaneId));
                item.setProperty("audioTrackId", id64(lane != nullptr ? lane->outputRouteId : 0));
                item.setProperty("audioAssetId", id64(clip->audioAssetId));
                item.setProperty("reverse", clip->reverse);
                item.setProperty("holdTempo", clip->holdTempo);
                item.setProperty("muted", clip->muted);
            }
            break;
        case DesktopTimelineItemKind::midiClip:
            if (const auto* clip = arrangement.findMidiClip(view.id))
            {
                item.setProperty("midiClipId", id64(clip->midiClipId));
                item.setProperty("audioTrackId", id64(clip->audioTrackId));
                item.setProperty("sourceStartTick", static_cast<juce::int64>(clip->sourceStartTick));
                item.setProperty("sourceLengthTicks", static_cast<juce::int64>(clip->sourceLengthTicks));
                item.setProperty("muted", clip->muted);
                item.setProperty("noteCount", static_cast<int>(clip->notes.size()));
            }
            break;
    }
}
} // namespace

juce::var timelineItemsVar(const sequencer::SequencerArrangementEngine& arrangement)
{
    juce::Array<juce::var> items;

    for (const auto& view : buildDesktopTimelineItems(arrangement))
    {
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty("kind", kindName(view.kind));
        item->setProperty("id", id64(view.id));
        item->setProperty("parentId", id64(view.parentId));
        item->setProperty("laneIndex", static_cast<int>(view.laneIndex));
        item->setProperty("timelineStartTick", static_cast<juce::int64>(view.timelineStartTick));
        item->setProperty("timelineLengthTicks", static_cast<juce::int64>(view.timelineLengthTicks));
        item->setProperty("timelineEndTickExclusive", static_cast<juce::int64>(view.timelineEndTickExclusive));
        addKindMembers(*item, view, arrangement);
        items.add(juce::var(item.release()));
    }

    return juce::var(std::move(items));
}

} // namespace nolk::desktop
