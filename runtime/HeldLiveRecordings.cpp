/*
 * Keeps held notes in one vector: hold appends to it, release takes out those of one pad and
 * trigger.
 */
#include "runtime/HeldLiveRecordings.h"

#include <utility>

namespace nolk::runtime
{

void HeldLiveRecordings::hold(HeldLiveRecording recording)
{
    // Dropped before the append, so release returns at most one note per key.
    std::erase_if(held, [&recording](const HeldLiveRecording& note) {
        return note.padTrackId == recording.padTrackId && note.triggerId == recording.triggerId
            && note.key == recording.key;
    });
    held.push_back(std::move(recording));
}

std::vector<HeldLiveRecording> HeldLiveRecordings::release(const domain::PadTrackId& padTrackId, std::int32_t triggerId)
{
    std::vector<HeldLiveRecording> released;
    std::erase_if(held, [&](const HeldLiveRecording& note) {
        if (note.padTrackId != padTrackId || note.triggerId != triggerId)
            return false;
        // Copied out here because returning true makes erase_if discard the element.
        released.push_back(note);
        return true;
    });
    return released;
}

} // namespace nolk::runtime
