#pragma once

#include "domain/PadTrackId.h"

#include <cstdint>
#include <vector>

namespace nolk::runtime
{

// One live-recorded note still held, waiting for its release to set its length.
struct HeldLiveRecording
{
    domain::PadTrackId padTrackId;
    std::int32_t triggerId { 0 };
    std::int32_t key { 0 };
    std::uint64_t patternId { 0 };
    std::uint64_t eventId { 0 };
    std::int64_t hitPlayheadTick { 0 }; // the transport's own tick of the hit
    std::int64_t recordedTick { 0 };
};

// The notes of live recording still held down, in the order they were hit.
class HeldLiveRecordings
{
public:
    // A new hit of the same pad, trigger and key replaces the one held.
    void hold(HeldLiveRecording recording);
    // Every note of the pad's trigger, now no longer held: a chord from one pad ends together.
    std::vector<HeldLiveRecording> release(const domain::PadTrackId& padTrackId, std::int32_t triggerId);
    void clear() noexcept { held.clear(); }
    bool empty() const noexcept { return held.empty(); }
    std::size_t size() const noexcept { return held.size(); }

private:
    std::vector<HeldLiveRecording> held;
};

} // namespace nolk::runtime
