/*
 * Turns a timeline item and a pointer position into a play request, or into nothing when there is
 * nothing to hear. The start tick is worked out first and held inside the item, then the item's
 * kind decides which ids go in. A last check turns down requests whose ids came out empty or 0, so
 * lookups along the way may fail quietly.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

// The LISTEN tool: while the button is held the controller plays the song from the pressed
// tick with only the pressed item audible. The area only says what to hear and from where (the
// press itself is gestures/TimelineListenGesture).
namespace nolk::desktop
{

// Skips id 0 and ids already in the list, and keeps the order in which they were found.
void TimelineTrackArea::appendPadClipIdForListen(std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

std::optional<TimelineListenRequest> TimelineTrackArea::listenRequestForItem(const SelectedTimelineItem& item,
                                                                            float x) const
{
    auto tick = tickForTimelineItemPosition(x, item, true);
    // The end of the range is exclusive, so the last playable tick is one before it: for an item
    // from 960 to 1920, a press on its right edge starts at 1919. An empty range skips the clamp,
    // because std::clamp needs its lower limit not to exceed the upper.
    if (const auto range = selectedItemRange(item); range && range->first < range->second)
        tick = std::clamp(tick, range->first, range->second - 1);
    TimelineListenRequest request;
    request.startTick = std::max<std::int64_t>(0, tick);
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
            if (auditionEngine == nullptr)
                return std::nullopt;
            request.kind = TimelineListenRequest::padClips;
            // A block that is no longer in the arrangement leaves the id list empty, and the check
            // at the end then refuses the request.
            if (const auto* block = auditionEngine->getSequencerArrangement().findSequenceBlock(item.sequenceBlockId))
                for (const auto id : block->padClipIds)
                    appendPadClipIdForListen(request.padClipIds, id);
            break;
        case TimelineItemKind::patternInstance:
            request.kind = TimelineListenRequest::padClips;
            for (const auto id : clipIdsForPatternInstance(item))
                appendPadClipIdForListen(request.padClipIds, id);
            break;
        case TimelineItemKind::padClip:
            request.kind = TimelineListenRequest::padClips;
            appendPadClipIdForListen(request.padClipIds, item.padClipId);
            break;
        case TimelineItemKind::audioClip:
            request.kind = TimelineListenRequest::audioClip;
            request.audioClipId = item.audioClipId;
            break;
        case TimelineItemKind::midiClip:
            request.kind = TimelineListenRequest::midiClip;
            request.midiClipId = item.midiClipId;
            break;
        default: return std::nullopt;
    }
    // Each kind is tested only on its own id field, since the other fields are not filled in for
    // it.
    const bool nothingToHear = (request.kind == TimelineListenRequest::padClips && request.padClipIds.empty())
                               || (request.kind == TimelineListenRequest::audioClip && request.audioClipId == 0)
                               || (request.kind == TimelineListenRequest::midiClip && request.midiClipId == 0);
    if (nothingToHear)
        return std::nullopt;
    return request;
}

} // namespace nolk::desktop
