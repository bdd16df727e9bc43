/*
 * Builds playback snapshots by hand, so the realtime tests need no pattern engine. makeSnapshot
 * gives an empty snapshot with room for triggers, addNote appends notes to it, and the caller then
 * runs finaliseSnapshotTriggers before publishing. PrintTo makes scheduled events readable in
 * failure messages.
 */
#pragma once

#include "sequencer/realtime/PatternPlaybackSnapshot.h"
#include "sequencer/realtime/ScheduledPadEvent.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace nolk::sequencer::test
{

// A note to put into a hand-made snapshot.
struct NoteSpec
{
    // Tests fill this by position, so the field order matters: { 7, 3, 96, 24 } is event 7 on pad
    // 3, from tick 96 for 24 ticks.
    std::uint64_t eventId { 1 };
    int pad { 0 };
    std::int64_t tick { 0 };
    std::int64_t length { 24 };
    int probability { 0 };
    int velocity { 100 };
    int key { 60 };
    bool instrumentTrack { false };
    std::uint64_t audioTrackId { 0 };
};

// Empties the snapshot into a looping one-bar 4/4 pattern at 1/16, "built with revision 1".
inline void resetSnapshot(PatternPlaybackSnapshot& snapshot, std::int64_t length = 384, bool looping = true)
{
    resetPlaybackSnapshot(snapshot);
    snapshot.sourceId = 1;
    snapshot.revision = 1;
    snapshot.playLengthTicks = length;
    snapshot.loopLengthTicks = length;
    snapshot.looping = looping;
}

// Snapshots are large: always on the heap.
inline std::unique_ptr<PatternPlaybackSnapshot> makeSnapshot(std::int64_t length = 384, bool looping = true)
{
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    // Room has to be made before any note is added.
    growSnapshotTriggerCapacity(*snapshot, PatternPlaybackSnapshot::triggerCapacity); // a pattern's most
    resetSnapshot(*snapshot, length, looping);
    return snapshot;
}

// Appends the on and off as neighbours, so in a snapshot that began empty note n sits at 2n and 2n
// + 1. The append results are not checked: grow the capacity first when adding more notes than it
// holds.
inline void addNote(PatternPlaybackSnapshot& snapshot, const NoteSpec& note)
{
    PlaybackTrigger on;
    on.tick = note.tick;
    on.noteOnTick = note.tick;
    on.stepIndex = static_cast<std::int32_t>(note.tick / 24);
    on.eventId = note.eventId;
    on.globalPadIndex = static_cast<std::uint8_t>(note.pad);
    on.probabilityPercent = note.probability;
    on.velocity = static_cast<std::uint8_t>(note.velocity);
    on.key = static_cast<std::uint8_t>(note.key);
    on.instrumentTrack = note.instrumentTrack;
    on.audioTrackId = note.audioTrackId;
    // The off copies the on, so it keeps the note's starting tick and step; only its own tick and
    // the noteOn flag differ.
    auto off = on;
    off.tick = note.tick + note.length;
    off.noteOn = false;
    appendPlaybackTrigger(snapshot, on);
    appendPlaybackTrigger(snapshot, off);
}

} // namespace nolk::sequencer::test

namespace nolk::sequencer
{
// GoogleTest finds this by argument-dependent lookup, so it must stay in the event's own
// namespace.
inline void PrintTo(const ScheduledPadEvent& event, std::ostream* out)
{
    *out << "{" << (event.noteOn ? "on" : "off") << " id " << event.eventId << " pad " << static_cast<int>(event.globalPadIndex)
         << " offset " << event.sampleOffset << " tick " << event.tick << " velocity " << static_cast<int>(event.velocity) << "}";
}
} // namespace nolk::sequencer
