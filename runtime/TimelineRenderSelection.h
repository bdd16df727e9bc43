#pragma once

#include <cstdint>
#include <set>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::runtime
{

// The song timeline items an offline render plays. A selected sequence block plays all its
// pad clips.
struct TimelineRenderSelection
{
    std::set<std::uint64_t> sequenceBlockIds;
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;

    bool isEmpty() const noexcept
    {
        return sequenceBlockIds.empty() && padClipIds.empty() && audioClipIds.empty() && midiClipIds.empty();
    }
};

// Whether an item starting at itemStart overlaps [startTick, endTick): it starts before the end
// and ends after the start (a negative length counts as 0), so an item that only touches the
// range at either end is not taken.
bool timelineItemOverlapsRange(std::int64_t itemStart, std::int64_t itemLength, std::int64_t startTick,
                               std::int64_t endTick);

// Every sequence block, audio clip and MIDI clip that overlaps [startTick, endTick):
// it starts before the end and ends after the start (a negative length counts as 0), so an
// item that only touches the range at either end is not taken.
TimelineRenderSelection overlappingTimelineRenderSelection(const sequencer::SequencerArrangementEngine& arrangement,
                                                           std::int64_t startTick, std::int64_t endTick);

// Deletes every audio and MIDI clip outside the selection, and every pad clip that is neither
// selected itself nor in a selected sequence block (the blocks themselves stay).
void keepOnlyTimelineRenderSelection(sequencer::SequencerArrangementEngine& arrangement,
                                     const TimelineRenderSelection& selection);

// Whether the arrangement still holds a pad, audio or MIDI clip.
bool timelineArrangementHasRenderableClips(const sequencer::SequencerArrangementEngine& arrangement);

} // namespace nolk::runtime
