/*
 * Works out which arrangement items a render takes and where the song's content ends. The
 * selecting functions read the tick range from the request, or take it as arguments, and collect
 * the ids of overlapping items in sets, so an item met twice is held once. The master path relies
 * on the runtime's general selection, while the stem path filters by pad and by track itself. Ids
 * already in the request are kept.
 */
#include "mcp/McpSongRenderSelection.h"

#include "runtime/TimelineRenderSelection.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <limits>

namespace nolk::mcp
{
namespace
{
// A start 10 below the largest value with length 20 answers the largest value instead of wrapping
// to a negative end. A zero length answers the start.
std::int64_t endOf(std::int64_t start, std::int64_t length)
{
    // Stored items start at 0 or later; a damaged one must not overflow the sum.
    if (length > 0 && start > std::numeric_limits<std::int64_t>::max() - length)
        return std::numeric_limits<std::int64_t>::max();
    return start + length;
}
} // namespace

std::set<std::uint64_t> overlappingAudioClipsOfTracks(const sequencer::SequencerArrangementEngine& arrangement,
                                                      const std::set<std::uint64_t>& audioTrackIds,
                                                      std::int64_t startTick, std::int64_t endTick)
{
    std::set<std::uint64_t> clipIds;
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
    {
        const auto* lane = arrangement.getAudioLaneAt(index);
        // Tracks are matched through the lane's output route, not the lane's own id, so several
        // lanes feeding one track all contribute.
        if (lane == nullptr || audioTrackIds.count(lane->outputRouteId) == 0)
            continue;
        // A lane may list an id whose clip can't be found; such an id is skipped.
        for (const auto clipId : lane->audioClipIds)
            if (const auto* clip = arrangement.findAudioClip(clipId);
                clip != nullptr
                && runtime::timelineItemOverlapsRange(clip->timelineStartTick, clip->timelineLengthTicks, startTick,
                                                      endTick))
                clipIds.insert(clipId);
    }
    return clipIds;
}

std::int64_t songTimelineContentEndTick(const sequencer::SequencerArrangementEngine& arrangement)
{
    // Starting from 0 keeps the result from going negative. Items covering 0 to 400 and 100 to 900
    // give 900, whichever comes first.
    std::int64_t end = 0;
    const auto widen = [&end](const auto* item) {
        if (item != nullptr)
            end = std::max(end, endOf(item->timelineStartTick, item->timelineLengthTicks));
    };
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        widen(arrangement.getSequenceBlockAt(index));
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        widen(arrangement.getPadClipAt(index));
    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
        widen(arrangement.getAudioClipAt(index));
    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
        widen(arrangement.getMidiClipAt(index));
    return end;
}

void addAllRenderableClips(const sequencer::SequencerArrangementEngine& arrangement,
                           runtime::TimelineExportRenderRequest& request)
{
    auto selection = runtime::overlappingTimelineRenderSelection(arrangement, request.startTick, request.endTick);
    // merge moves over only the ids the request doesn't hold yet, so calling this on a partly
    // filled request is harmless to its earlier entries.
    request.sequenceBlockIds.merge(selection.sequenceBlockIds);
    request.padClipIds.merge(selection.padClipIds);
    request.audioClipIds.merge(selection.audioClipIds);
    request.midiClipIds.merge(selection.midiClipIds);
}

void addClipsForRenderStem(const sequencer::SequencerArrangementEngine& arrangement,
                           runtime::TimelineExportRenderRequest& request, const std::set<int>& globalPadIndices,
                           const std::set<std::uint64_t>& audioTrackIds)
{
    // An empty pad set matches no clip, which lets a stem consist of audio tracks alone.
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        if (const auto* clip = arrangement.getPadClipAt(index);
            clip != nullptr && globalPadIndices.count(clip->globalPadIndex) != 0
            && runtime::timelineItemOverlapsRange(clip->timelineStartTick, clip->timelineLengthTicks,
                                                  request.startTick, request.endTick))
            request.padClipIds.insert(clip->clipId);

    request.audioClipIds.merge(
        overlappingAudioClipsOfTracks(arrangement, audioTrackIds, request.startTick, request.endTick));
}

} // namespace nolk::mcp
