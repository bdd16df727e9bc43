#include "sequencer/PlaybackSnapshotBuilders.h"

#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <memory>

namespace nolk::sequencer
{
namespace
{
// Each slot's pattern is built here first. One per thread, so builds on different threads do
// not meet; made on first use, because a snapshot is far too big for a thread's static block.
PatternPlaybackSnapshot& scratchSnapshotOfThisThread()
{
    thread_local std::unique_ptr<PatternPlaybackSnapshot> scratch;
    if (scratch == nullptr)
        scratch = std::make_unique<PatternPlaybackSnapshot>();
    return *scratch;
}
} // namespace

bool buildSequencePlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                                   std::uint8_t sequenceNumber, std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    resetPlaybackSnapshot(snapshot);
    const auto* sequence = sequences.findSequence(sequenceNumber);
    if (sequence == nullptr)
        return false;

    snapshot.sourceId = sequenceNumber;
    snapshot.revision = revision;
    const auto length = sequences.getSequenceLengthTicks(patterns, sequenceNumber);
    snapshot.playLengthTicks = length;
    snapshot.loopLengthTicks = length;
    if (length <= 0)
        return false;

    auto& slotSnapshot = scratchSnapshotOfThisThread();
    int mergedNotes = 0;
    for (const auto& slot : sequence->patternSlots)
    {
        const auto* pattern = patterns.findPattern(slot.patternId);
        if (pattern == nullptr || pattern->groupIndex != slot.groupIndex)
            continue;

        if (! buildPatternPlaybackSnapshot(*pattern, patterns.getRevision(), slotSnapshot) || slotSnapshot.playLengthTicks <= 0)
            return false;

        snapshot.humanizeWindowTicks = std::max(snapshot.humanizeWindowTicks, slotSnapshot.humanizeWindowTicks);

        // A slot's pattern plays once from the slot's start; notes starting after the sequence
        // end are cut off. A note that starts in time keeps its note-off even past the end (it
        // plays in the next pass's time, as in pattern playback): dropping it would leave the
        // note sounding for good.
        growSnapshotTriggerCapacity(snapshot, std::min(snapshot.triggerCount + slotSnapshot.triggerCount,
                                                       PatternPlaybackSnapshot::triggerCapacity));
        for (int i = 0; i < slotSnapshot.triggerCount; ++i)
        {
            if (snapshot.triggerCount >= PatternPlaybackSnapshot::triggerCapacity)
                return false;

            auto trigger = slotSnapshot.triggers[static_cast<std::size_t>(i)];
            if (trigger.noteOnTick + slot.startTick > length)
                continue;

            trigger.tick += slot.startTick;
            trigger.noteOnTick += slot.startTick;
            appendPlaybackTrigger(snapshot, trigger);
            snapshot.lastTriggerTick = std::max(snapshot.lastTriggerTick, trigger.tick);
            if (trigger.noteOn)
                ++mergedNotes;
        }

        if (mergedNotes > PatternPlaybackSnapshot::noteCapacity)
            return false;
    }

    finaliseSnapshotTriggers(snapshot);
    return snapshot.orderCount > 0;
}

} // namespace nolk::sequencer
