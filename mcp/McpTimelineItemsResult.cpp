#include "mcp/McpTimelineItemsResult.h"

#include "mcp/DesktopTimelineItemView.h"
#include "mcp/McpJson.h"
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
                mcp::json::set(item, "sourceSequenceNumber", static_cast<int>(block->sourceSequenceNumber));
                mcp::json::set(item, "sourcePatternId", idVar(block->sourcePatternId));
            }
            break;
        case DesktopTimelineItemKind::padClip:
            if (const auto* clip = arrangement.findPadClip(view.id))
            {
                mcp::json::set(item, "sequenceBlockId", idVar(clip->sequenceBlockId));
                mcp::json::set(item, "globalPadIndex", static_cast<int>(clip->globalPadIndex));
                mcp::json::set(item, "sourcePatternId", idVar(clip->sourcePatternId));
                mcp::json::set(item, "sourcePhraseId", idVar(clip->sourcePhraseId));
                mcp::json::set(item, "detached", clip->sequenceBlockId == 0);
            }
            break;
        case DesktopTimelineItemKind::audioClip:
            if (const auto* clip = arrangement.findAudioClip(view.id))
            {
                mcp::json::set(item, "audioLaneId", idVar(clip->audioLaneId));
                mcp::json::set(item, "audioTrackId", idVar(audioLaneTrackId(arrangement, clip->audioLaneId)));
                mcp::json::set(item, "audioAssetId", idVar(clip->audioAssetId));
                mcp::json::set(item, "reverse", clip->reverse);
                mcp::json::set(item, "holdTempo", clip->holdTempo);
                mcp::json::set(item, "muted", clip->muted);
            }
            break;
        case DesktopTimelineItemKind::midiClip:
            if (const auto* clip = arrangement.findMidiClip(view.id))
            {
                mcp::json::set(item, "midiClipId", idVar(clip->midiClipId));
                mcp::json::set(item, "audioTrackId", idVar(clip->audioTrackId));
                mcp::json::set(item, "sourceStartTick", tickVar(clip->sourceStartTick));
                mcp::json::set(item, "sourceLengthTicks", tickVar(clip->sourceLengthTicks));
                mcp::json::set(item, "muted", clip->muted);
                mcp::json::set(item, "noteCount", static_cast<int>(clip->notes.size()));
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
        mcp::json::set(*item, "kind", kindName(view.kind));
        mcp::json::set(*item, "id", idVar(view.id));
        mcp::json::set(*item, "parentId", idVar(view.parentId));
        mcp::json::set(*item, "laneIndex", static_cast<int>(view.laneIndex));
        mcp::json::set(*item, "timelineStartTick", tickVar(view.timelineStartTick));
        mcp::json::set(*item, "timelineLengthTicks", tickVar(view.timelineLengthTicks));
        mcp::json::set(*item, "timelineEndTickExclusive", tickVar(view.timelineEndTickExclusive));
        addKindMembers(*item, view, arrangement);
        items.add(juce::var(item.release()));
    }

    return juce::var(std::move(items));
}

} // namespace nolk::desktop
