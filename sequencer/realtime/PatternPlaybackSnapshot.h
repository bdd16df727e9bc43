#pragma once

#include "sequencer/realtime/PlaybackTrigger.h"
#include "sequencer/realtime/TimingDivision.h"

#include <array>
#include <cstdint>

namespace nolk::sequencer
{

// A playback source flattened for the audio thread: every note as a note-on and a note-off
// trigger, an index of the triggers in playing order, and the loop geometry that repeats them.
// Fixed capacity and no pointers, so publishing it is one copy into a preallocated buffer.
// It is about a megabyte: keep it on the heap, never on a stack.
struct PatternPlaybackSnapshot
{
    static constexpr int triggerCapacity = 16384;
    static constexpr int noteCapacity = triggerCapacity / 2;
    static constexpr int padCount = 128;

    std::uint64_t sourceId { 0 };  // pattern id, sequence number, or 1; 0 plays nothing
    std::uint64_t revision { 0 };  // the builder's revision key, reported with every block
    std::int64_t originTick { 0 }; // transport tick where pass 0 starts
    std::int64_t playLengthTicks { 0 };
    std::int64_t loopStartTick { 0 };
    std::int64_t loopLengthTicks { 0 };
    TimingDivision timing { TimingDivision::Sixteenth };
    std::int32_t swingPercent { 50 };       // already applied to the triggers
    std::int32_t humanizePercent { 0 };     // applied per block by the scheduler
    std::int32_t probabilityPercent { 0 };  // carried along, not used by the scheduler
    bool looping { true };
    std::int32_t triggerCount { 0 };
    std::int32_t orderCount { 0 };
    std::int64_t humanizeWindowTicks { 0 }; // the most humanize can move a trigger
    std::int64_t lastTriggerTick { 0 };
    std::array<std::uint8_t, padCount> padLatencyMs {}; // external-instrument pads, 0..100
    std::uint8_t maxPadLatencyMs { 0 };
    std::array<PlaybackTrigger, triggerCapacity> triggers {};
    std::array<std::int32_t, triggerCapacity> order {}; // indices into triggers, in trigger order
};

// The first step of every builder: the header back to its defaults and no triggers. The
// trigger arrays are left as they are; only the counts bound them.
void resetPlaybackSnapshot(PatternPlaybackSnapshot& snapshot) noexcept;

// Appends a trigger when there is room; false when the trigger array is full.
bool appendPlaybackTrigger(PatternPlaybackSnapshot& snapshot, const PlaybackTrigger& trigger) noexcept;

// The last step of every builder: cuts each note at the next note-on of another event on the
// same pad and key (or instrument track and key), sets orderCount and lastTriggerTick, and
// sorts the index. Runs on the building thread, never the audio thread: it allocates scratch.
void finaliseSnapshotTriggers(PatternPlaybackSnapshot& snapshot);

} // namespace nolk::sequencer
