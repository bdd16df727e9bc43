#include "mcp/McpTimelineItemsResult.h"

#include "mcp/DesktopTimelineItemView.h"
#include "mcp/McpResultFragments.h"
#include "sequencer/SequencerArrangementEngine.h"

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

void addKindMembers(juce::DynamicObject& item, const DesktopTimelineItemView& view,
                    const sequencer::SequencerArrangementEngine& arrangement)
{
    switch (view.kind)
    {
        case DesktopTimelineItemKind::sequenceBlock:
            if (const auto* block = arrangement.findSequenceBlock(view.id))
            {
                item.setProperty("sourceSequenceNumber", static_cast<int>(block->sourceSequenceNumber));
                item.setProperty("sourcePatternId", idVar(block->sourcePatternId));
            }
            break;
        case DesktopTimelineItemKind::padClip:
            if (const auto* clip = arrangement.findPadClip(view.id))
            {
                item.setProperty("sequenceBlockId", idVar(clip->sequenceBlockId));
                item.setProperty("globalPadIndex", static_cast<int>(clip->globalPadIndex));
                item.setProperty("sourcePatternId", idVar(clip->sourcePatternId));
                item.setProperty("sourcePhraseId", idVar(clip->sourcePhraseId));
                item.setProperty("detached", clip->sequenceBlockId == 0);
            }
            break;
        case DesktopTimelineItemKind::audioClip:
            if (const auto* clip = arrangement.findAudioClip(view.id))
            {
                item.setProperty("audioLaneId", idVar(clip->audioLaneId));
                item.setProperty("audioTrackId", idVar(audioLaneTrackId(arrangement, clip->audioLaneId)));
                item.setProperty("audioAssetId", idVar(clip->audioAssetId));
                item.setProperty("reverse", clip->reverse);
                item.setProperty("holdTempo", clip->holdTempo);
                item.setProperty("muted", clip->muted);
            }
            break;
        case DesktopTimelineItemKind::midiClip:
            if (const auto* clip = arrangement.findMidiClip(view.id))
            {
                item.setProperty("midiClipId", idVar(clip->midiClipId));
                item.setProperty("audioTrackId", idVar(clip->audioTrackId));
                item.setProperty("sourceStartTick", tickVar(clip->sourceStartTick));
                item.setProperty("sourceLengthTicks", tickVar(clip->sourceLengthTicks));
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
        item->setProperty("id", idVar(view.id));
        item->setProperty("parentId", idVar(view.parentId));
        item->setProperty("laneIndex", static_cast<int>(view.laneIndex));
        item->setProperty("timelineStartTick", tickVar(view.timelineStartTick));
        item->setProperty("timelineLengthTicks", tickVar(view.timelineLengthTicks));
        item->setProperty("timelineEndTickExclusive", tickVar(view.timelineEndTickExclusive));
        addKindMembers(*item, view, arrangement);
        items.add(juce::var(item.release()));
    }

    return juce::var(std::move(items));
}

} // namespace nolk::desktop
