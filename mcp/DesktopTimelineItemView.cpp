/*
 * Flattens the arrangement's four kinds of record into one sorted list of plain values.
 * buildDesktopTimelineItems walks each kind in turn, converts every record through the matching
 * desktopTimelineItemView overload, and sorts once at the end with desktopTimelineItemViewLess.
 * Audio clips need an extra step, because they store a lane id while the list shows the lane's
 * position. The items hold copies and no pointers, so they stay readable after the arrangement
 * changes but do not follow it.
 */
#include "mcp/DesktopTimelineItemView.h"

#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// Kinds above 3 are all ranked 3: audioClip stays 2, while a value of 7 becomes 3 and ties with
// midiClip, leaving the id to decide.
int kindRank(DesktopTimelineItemKind kind)
{
    return std::min(static_cast<int>(kind), 3);
}

// The end is derived here so that it always agrees with start and length. Start 960 with length
// 480 ends at 1440, exclusive: an item starting at 1440 touches it without overlapping.
DesktopTimelineItemView makeView(DesktopTimelineItemKind kind, std::uint64_t id, std::uint64_t parentId,
                                 std::int32_t laneIndex, std::int64_t start, std::int64_t length)
{
    return { kind, id, parentId, laneIndex, start, length, start + length };
}

} // namespace

// A linear search by id that steps over null lanes. The result is a position, so it goes stale
// once lanes are added, removed or reordered.
std::int32_t desktopAudioLaneIndex(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t laneId)
{
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->audioLaneId == laneId)
            return index;
    return -1;
}

DesktopTimelineItemView desktopTimelineItemView(const sequencer::SequenceBlock& block)
{
    return makeView(DesktopTimelineItemKind::sequenceBlock, block.blockId, 0, -1, block.timelineStartTick,
                    block.timelineLengthTicks);
}

DesktopTimelineItemView desktopTimelineItemView(const sequencer::PadClip& clip)
{
    return makeView(DesktopTimelineItemKind::padClip, clip.clipId, clip.sequenceBlockId, clip.globalPadIndex,
                    clip.timelineStartTick, clip.timelineLengthTicks);
}

DesktopTimelineItemView desktopTimelineItemView(const sequencer::AudioClip& clip, std::int32_t laneIndex)
{
    // The clip knows only its lane's id, so the caller looks up the position and passes it in.
    return makeView(DesktopTimelineItemKind::audioClip, clip.audioClipId, clip.audioLaneId, laneIndex,
                    clip.timelineStartTick, clip.timelineLengthTicks);
}

DesktopTimelineItemView desktopTimelineItemView(const sequencer::MidiClip& clip)
{
    return makeView(DesktopTimelineItemKind::midiClip, clip.midiClipId, clip.audioTrackId, -1, clip.timelineStartTick,
                    clip.timelineLengthTicks);
}

bool desktopTimelineItemViewLess(const DesktopTimelineItemView& a, const DesktopTimelineItemView& b)
{
    // With equal starts the lane decides: at tick 960 a block on lane -1 comes before a pad clip
    // on lane 0, whatever their ids.
    if (a.timelineStartTick != b.timelineStartTick)
        return a.timelineStartTick < b.timelineStartTick;
    if (a.laneIndex != b.laneIndex)
        return a.laneIndex < b.laneIndex;
    if (kindRank(a.kind) != kindRank(b.kind))
        return kindRank(a.kind) < kindRank(b.kind);
    // Last tie-break. Kinds are compared first, so ids of different known kinds never meet here.
    return a.id < b.id;
}

std::vector<DesktopTimelineItemView> buildDesktopTimelineItems(const sequencer::SequencerArrangementEngine& arrangement)
{
    std::vector<DesktopTimelineItemView> items;
    // An upper bound that avoids regrowth; the list ends up shorter if an accessor returns null.
    items.reserve(static_cast<std::size_t>(arrangement.getSequenceBlockCount() + arrangement.getPadClipCount()
                                           + arrangement.getAudioClipCount() + arrangement.getMidiClipCount()));

    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        if (const auto* block = arrangement.getSequenceBlockAt(index))
            items.push_back(desktopTimelineItemView(*block));

    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        if (const auto* clip = arrangement.getPadClipAt(index))
            items.push_back(desktopTimelineItemView(*clip));

    // Searches the lanes again for each clip, so the cost grows with clips times lanes.
    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
        if (const auto* clip = arrangement.getAudioClipAt(index))
            items.push_back(desktopTimelineItemView(*clip, desktopAudioLaneIndex(arrangement, clip->audioLaneId)));

    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
        if (const auto* clip = arrangement.getMidiClipAt(index))
            items.push_back(desktopTimelineItemView(*clip));

    // std::sort does not keep the order of equal items, so a repeatable list depends on the
    // comparison going down to the id.
    std::sort(items.begin(), items.end(), desktopTimelineItemViewLess);
    return items;
}

} // namespace nolk::desktop
