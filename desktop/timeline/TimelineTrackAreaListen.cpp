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

void TimelineTrackArea::appendPadClipIdForListen(std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

std::optional<TimelineListenRequest> TimelineTrackArea::listenRequestForItem(const SelectedTimelineItem& item,
                                                                            float x) const
{
    auto tick = tickForTimelineItemPosition(x, item, true);
    if (const auto range = selectedItemRange(item); range && range->first < range->second)
        tick = std::clamp(tick, range->first, range->second - 1);
    TimelineListenRequest request;
    request.startTick = std::max<std::int64_t>(0, tick);
    switch (item.kind)
    {
        case 1:
            if (auditionEngine == nullptr)
                return std::nullopt;
            request.kind = 1;
            if (const auto* block = auditionEngine->getSequencerArrangement().findSequenceBlock(item.sequenceBlockId))
                for (const auto id : block->padClipIds)
                    appendPadClipIdForListen(request.padClipIds, id);
            break;
        case 2:
            request.kind = 1;
            for (const auto id : clipIdsForPatternInstance(item))
                appendPadClipIdForListen(request.padClipIds, id);
            break;
        case 3:
            request.kind = 1;
            appendPadClipIdForListen(request.padClipIds, item.padClipId);
            break;
        case 4:
            request.kind = 2;
            request.audioClipId = item.audioClipId;
            break;
        case 5:
            request.kind = 3;
            request.midiClipId = item.midiClipId;
            break;
        default: return std::nullopt;
    }
    if ((request.kind == 1 && request.padClipIds.empty()) || (request.kind == 2 && request.audioClipId == 0)
        || (request.kind == 3 && request.midiClipId == 0))
        return std::nullopt;
    return request;
}

} // namespace nolk::desktop
