#pragma once

#include "audio/engine/TimelineAudioClipSnapshot.h"
#include "sequencer/realtime/TripleBufferHandover.h"

#include <memory>

namespace nolk::audio
{

// The timeline clip snapshots on their way to the audio thread: a staging copy and the three
// slots of the shared handover. Every publication keeps the previously published slot intact
// until the next one (the audio thread may still be picking it up) and empties the older
// slots and the staging copy, which drops their references to decoded audio on this thread.
//
// Writer side (everything but read) on the message thread; read on the audio thread.
class TimelineAudioClipSlots
{
public:
    using Handover = sequencer::TripleBufferHandover<TimelineAudioClipSnapshot>;

    TimelineAudioClipSlots();

    // The staging copy to build the next snapshot in.
    TimelineAudioClipSnapshot& staging() noexcept { return *stagingSnapshot; }
    // Copies the staging copy into the writable slot, publishes it and releases what the
    // publication before the previous one left.
    void publishStaging();
    // The published snapshot copied into the staging copy; false when nothing is published.
    bool stagePublished();

    // From the next block on the audio thread plays no clips; nothing is freed.
    void clearPublished() noexcept;
    // Unpublishes and releases every slot the audio thread cannot be reading.
    void unpublish() noexcept;
    // Empties the staging copy and every slot that is neither keptSlot, published nor read.
    void releaseUnused(int keptSlot) noexcept;

    int chooseWritableSlot() const noexcept { return handover.chooseWritableSlot(); }
    int publishedSlot() const noexcept { return handover.publishedSlot(); }
    int readingSlot() const noexcept { return handover.readingSlot(); }
    // Writer side: a slot's content, for inspection.
    const TimelineAudioClipSnapshot& slot(int index) noexcept { return handover.slot(index); }

    // Audio thread: the published snapshot, held until the access is destroyed.
    Handover::ReadAccess read() noexcept { return handover.read(); }

private:
    Handover handover;
    std::unique_ptr<TimelineAudioClipSnapshot> stagingSnapshot;
};

} // namespace nolk::audio
