/*
 * Manages the life of a playback snapshot on the building side. A builder resets it, grows it if
 * needed, appends triggers in whatever order it likes, then finalises it once. Finalising cuts
 * overlapping notes and fills the order index through which the scheduler reads the triggers by
 * bisection, so triggers appended later stay unseen until it runs again.
 */
#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include "sequencer/realtime/NoteTruncation.h"

#include <algorithm>
#include <vector>

namespace nolk::sequencer
{

void resetPlaybackSnapshot(PatternPlaybackSnapshot& snapshot) noexcept
{
    // With sourceId and playLengthTicks at 0 the scheduler plays nothing, so a builder has to set
    // both.
    snapshot.sourceId = 0;
    snapshot.revision = 0;
    snapshot.originTick = 0;
    snapshot.playLengthTicks = 0;
    snapshot.loopStartTick = 0;
    snapshot.loopLengthTicks = 0;
    snapshot.timing = TimingDivision::Sixteenth;
    snapshot.swingPercent = 50;
    snapshot.humanizePercent = 0;
    snapshot.probabilityPercent = 0;
    snapshot.looping = true;
    snapshot.triggerCount = 0;
    snapshot.orderCount = 0;
    snapshot.humanizeWindowTicks = 0;
    snapshot.lastTriggerTick = 0;
    snapshot.padLatencyMs.fill(0);
    snapshot.maxPadLatencyMs = 0;
}

int snapshotTriggerCapacity(const PatternPlaybackSnapshot& snapshot) noexcept
{
    // Every trigger needs a slot in both arrays, so the smaller one sets the limit.
    return static_cast<int>(std::min(snapshot.triggers.size(), snapshot.order.size()));
}

bool growSnapshotTriggerCapacity(PatternPlaybackSnapshot& snapshot, int triggers)
{
    if (triggers > PatternPlaybackSnapshot::largestTriggerCapacity)
        return false;

    if (triggers <= snapshotTriggerCapacity(snapshot))
        return true;

    const auto size = static_cast<std::size_t>(triggers);
    snapshot.triggers.resize(size);
    snapshot.order.resize(size);
    return true;
}

bool appendPlaybackTrigger(PatternPlaybackSnapshot& snapshot, const PlaybackTrigger& trigger) noexcept
{
    if (snapshot.triggerCount < 0 || snapshot.triggerCount >= snapshotTriggerCapacity(snapshot))
        return false;

    snapshot.triggers[static_cast<std::size_t>(snapshot.triggerCount++)] = trigger;
    return true;
}

void finaliseSnapshotTriggers(PatternPlaybackSnapshot& snapshot)
{
    snapshot.triggerCount = std::clamp(snapshot.triggerCount, 0, snapshotTriggerCapacity(snapshot));
    // Must come before the ticks are read below: it can move note-offs earlier, which changes both
    // the last tick and the order.
    truncateNotesAtNextNoteOn(snapshot);

    const int count = snapshot.triggerCount;
    snapshot.orderCount = count;
    // The scheduler uses this maximum to find the earliest pass that can still reach a block; too
    // low a value would lose the tail of a pass.
    snapshot.lastTriggerTick = 0;
    for (int i = 0; i < count; ++i)
        snapshot.lastTriggerTick = std::max(snapshot.lastTriggerTick, snapshot.triggers[static_cast<std::size_t>(i)].tick);

    if (count == 0)
        return;

    // Sorting compact keys rather than indices into the large triggers keeps the sort in cache.
    // Ties in all three keys fall back to build order, so a rebuild gives the same index.
    struct SortKey
    {
        std::int64_t tick;
        std::uint32_t noteOn; // note-offs first
        std::int32_t index;
        std::uint64_t eventId;
    };
    std::vector<SortKey> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const auto& trigger = snapshot.triggers[static_cast<std::size_t>(i)];
        keys.push_back({ trigger.tick, trigger.noteOn ? 1u : 0u, i, trigger.eventId });
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        // A note cut at tick 96 by a note-on at 96 thus gets its note-off into the index first.
        if (a.noteOn != b.noteOn)
            return a.noteOn < b.noteOn;
        // std::sort is not stable, so the index has to settle full ties.
        return a.eventId != b.eventId ? a.eventId < b.eventId : a.index < b.index;
    });
    for (int i = 0; i < count; ++i)
        snapshot.order[static_cast<std::size_t>(i)] = keys[static_cast<std::size_t>(i)].index;
}

} // namespace nolk::sequencer
