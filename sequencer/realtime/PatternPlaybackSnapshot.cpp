#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include "sequencer/realtime/NoteTruncation.h"

#include <algorithm>

namespace nolk::sequencer
{

void resetPlaybackSnapshot(PatternPlaybackSnapshot& snapshot) noexcept
{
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

bool appendPlaybackTrigger(PatternPlaybackSnapshot& snapshot, const PlaybackTrigger& trigger) noexcept
{
    if (snapshot.triggerCount < 0 || snapshot.triggerCount >= PatternPlaybackSnapshot::triggerCapacity)
        return false;

    snapshot.triggers[static_cast<std::size_t>(snapshot.triggerCount++)] = trigger;
    return true;
}

void finaliseSnapshotTriggers(PatternPlaybackSnapshot& snapshot)
{
    snapshot.triggerCount = std::clamp(snapshot.triggerCount, 0, PatternPlaybackSnapshot::triggerCapacity);
    truncateNotesAtNextNoteOn(snapshot);

    const int count = snapshot.triggerCount;
    snapshot.orderCount = count;
    snapshot.lastTriggerTick = 0;
    for (int i = 0; i < count; ++i)
        snapshot.lastTriggerTick = std::max(snapshot.lastTriggerTick, snapshot.triggers[static_cast<std::size_t>(i)].tick);

    if (count == 0)
        return;

    const auto first = snapshot.order.begin();
    const auto last = first + count;
    for (int i = 0; i < count; ++i)
        snapshot.order[static_cast<std::size_t>(i)] = i;

    // Ties in all three keys fall back to build order, so a rebuild gives the same index.
    const auto& triggers = snapshot.triggers;
    std::sort(first, last, [&](std::int32_t a, std::int32_t b) {
        const auto& ta = triggers[static_cast<std::size_t>(a)];
        const auto& tb = triggers[static_cast<std::size_t>(b)];
        if (triggerBefore(ta, tb))
            return true;
        if (triggerBefore(tb, ta))
            return false;
        return a < b;
    });
}

} // namespace nolk::sequencer
