#pragma once

#include "sequencer/realtime/PatternPlaybackSnapshot.h"
#include "sequencer/realtime/ScheduledPadEvent.h"
#include "sequencer/realtime/SchedulerBlockResult.h"
#include "sequencer/realtime/TransportBlockInfo.h"
#include "sequencer/realtime/TripleBufferHandover.h"

#include <atomic>
#include <cstdint>

namespace nolk::sequencer
{

// Turns the published playback snapshot into the sample-accurate events of one audio block.
// Keeps no playback state between blocks: every block is computed from the snapshot and the
// block's tick range alone, so seeks and tempo changes need no notice, and probability and
// humanize come from a fixed hash of event and pass, so a block's result is a pure function
// of both. The message thread publishes; the audio thread calls processBlock, which never
// allocates, locks or waits.
class SequencerPlaybackScheduler
{
public:
    static constexpr int maximumEventsPerBlock = 512;

    SequencerPlaybackScheduler() = default;
    SequencerPlaybackScheduler(const SequencerPlaybackScheduler&) = delete;
    SequencerPlaybackScheduler& operator=(const SequencerPlaybackScheduler&) = delete;

    // Timing comes from each block, so there is nothing to prepare.
    void prepare(double sampleRate) noexcept;

    // Forgets the publication and the overflow count; only while the audio device is stopped.
    void reset() noexcept;

    // Message thread. Copies the snapshot into a free buffer and publishes it for the next block.
    void publishPatternSnapshot(const PatternPlaybackSnapshot& snapshot);

    // Message thread, to build in place: choose a free buffer, fill it, publish it.
    int chooseWritableBuffer() const noexcept;
    PatternPlaybackSnapshot& getWritableBuffer(int index) noexcept;
    void publishBuffer(int index) noexcept;

    // Message thread. From the next block on nothing is scheduled, note-offs included.
    void clearPublishedPattern() noexcept;

    // Audio thread. Writes at most min(capacity, 512) events, sorted by sample offset, then
    // note-offs before note-ons, then event id.
    SchedulerBlockResult processBlock(const TransportBlockInfo& block, ScheduledPadEvent* events, int capacity) noexcept;

    // Inserts one event into the sorted array of at most capacity events. When the array is
    // full the event that sorts last is dropped (the new one, or the old last one) and the
    // overflow is counted.
    void insertEvent(const ScheduledPadEvent& event, ScheduledPadEvent* events, int capacity,
                     SchedulerBlockResult& result) noexcept;

    // Any thread: events dropped for lack of room since construction or reset.
    std::uint64_t getOverflowCount() const noexcept;

private:
    void scheduleSnapshot(const PatternPlaybackSnapshot& snapshot, const TransportBlockInfo& block,
                          ScheduledPadEvent* events, int capacity, SchedulerBlockResult& result) noexcept;

    TripleBufferHandover<PatternPlaybackSnapshot> buffers;
    std::atomic<std::uint64_t> overflowCount { 0 };
};

} // namespace nolk::sequencer
