#pragma once

#include "sequencer/realtime/PlaybackTrigger.h"
#include "sequencer/realtime/TimingDivision.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// A playback source flattened for the audio thread: every note as a note-on and a note-off
// trigger, an index of the triggers in playing order, and the loop geometry that repeats them.
// A new snapshot holds room for startingTriggerRoom triggers. Only the building thread grows
// it (growSnapshotTriggerCapacity), as the builders do for what they place; copying one into a
// publishing slot then grows that slot on the publishing thread too, so the audio thread, which
// only reads a published slot, never allocates or frees. Keep a snapshot on the heap: it grows
// to megabytes.
struct PatternPlaybackSnapshot
{
    // The room of a new snapshot: a bar of 16 pads on every 1/16 step, so most patterns never
    // grow it, while an engine's several snapshots cost kilobytes until a song needs more.
    static constexpr int startingTriggerRoom = 512;
    // The most a pattern or a sequence uses.
    static constexpr int triggerCapacity = 16384;
    static constexpr int noteCapacity = triggerCapacity / 2;
    // The most any snapshot grows to: 131072 notes, about 17 MB.
    static constexpr int largestTriggerCapacity = 1 << 18;
    static constexpr int largestNoteCapacity = largestTriggerCapacity / 2;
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
    std::vector<PlaybackTrigger> triggers = std::vector<PlaybackTrigger>(startingTriggerRoom);
    std::vector<std::int32_t> order = std::vector<std::int32_t>(startingTriggerRoom); // indices into triggers, in trigger order
};

// The triggers the snapshot has room for now.
int snapshotTriggerCapacity(const PatternPlaybackSnapshot& snapshot) noexcept;

// Building thread only, never on a published snapshot: gives room for at least the given
// number of triggers, keeping those present. False, with nothing changed, above
// largestTriggerCapacity.
bool growSnapshotTriggerCapacity(PatternPlaybackSnapshot& snapshot, int triggers);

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
