#include "sequencer/realtime/NoteTruncation.h"

#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace nolk::sequencer
{
namespace
{
// Notes of the same lane cut each other; notes of different lanes never do. A lane is the
// instrument track and the pad and key, packed into two words for quick comparison.
using Lane = std::pair<std::uint64_t, std::uint64_t>;

Lane laneOf(const PlaybackTrigger& trigger) noexcept
{
    const auto padAndKey = (static_cast<std::uint64_t>(trigger.instrumentTrack) << 16)
                         | (static_cast<std::uint64_t>(trigger.globalPadIndex) << 8) | trigger.key;
    return { trigger.audioTrackId, padAndKey };
}

struct NoteOn
{
    Lane lane;
    std::int64_t tick;
    std::uint64_t eventId;
    // The next entry of the same lane with another event, or none: a note never cuts itself,
    // and one event may have many note-ons (a pattern placed twice), so skipping a run of one
    // event costs one step.
    std::int32_t nextOtherEvent;
};

constexpr std::int32_t none = -1;
} // namespace

void truncateNotesAtNextNoteOn(PatternPlaybackSnapshot& snapshot)
{
    const int count = std::clamp(snapshot.triggerCount, 0, snapshotTriggerCapacity(snapshot));
    if (count < 2 || snapshot.playLengthTicks <= 0)
        return;

    auto& triggers = snapshot.triggers;

    // The note-ons sorted by lane, then tick: the next note-on after a tick is one bisection away.
    std::vector<NoteOn> noteOns;
    noteOns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (const auto& trigger = triggers[static_cast<std::size_t>(i)]; trigger.noteOn)
            noteOns.push_back({ laneOf(trigger), trigger.tick, trigger.eventId, none });

    std::sort(noteOns.begin(), noteOns.end(), [](const NoteOn& a, const NoteOn& b) {
        if (a.lane != b.lane)
            return a.lane < b.lane;
        return a.tick != b.tick ? a.tick < b.tick : a.eventId < b.eventId;
    });

    const auto last = static_cast<std::int32_t>(noteOns.size()) - 1;
    for (std::int32_t k = last - 1; k >= 0; --k)
    {
        auto& here = noteOns[static_cast<std::size_t>(k)];
        const auto& next = noteOns[static_cast<std::size_t>(k + 1)];
        if (here.lane == next.lane)
            here.nextOtherEvent = here.eventId != next.eventId ? k + 1 : next.nextOtherEvent;
    }

    // The first entry from `from` on, inside the lane ending at `laneEnd`, of an event other than eventId.
    const auto firstOtherEvent = [&](std::vector<NoteOn>::const_iterator from, std::vector<NoteOn>::const_iterator laneEnd,
                                     std::uint64_t eventId) -> const NoteOn* {
        if (from == laneEnd)
            return nullptr;
        if (from->eventId != eventId)
            return &*from;
        return from->nextOtherEvent == none ? nullptr : &noteOns[static_cast<std::size_t>(from->nextOtherEvent)];
    };

    for (int i = 0; i < count; ++i)
    {
        auto& noteOff = triggers[static_cast<std::size_t>(i)];
        if (noteOff.noteOn)
            continue;

        const auto lane = laneOf(noteOff);
        const auto laneBegin = std::lower_bound(noteOns.cbegin(), noteOns.cend(), lane,
                                                [](const NoteOn& entry, const Lane& value) { return entry.lane < value; });
        const auto laneEnd = std::upper_bound(laneBegin, noteOns.cend(), lane,
                                              [](const Lane& value, const NoteOn& entry) { return value < entry.lane; });
        if (laneBegin == laneEnd)
            continue;

        auto cut = std::numeric_limits<std::int64_t>::max();

        // The next note-on of another event after this note's start, in this pass.
        const auto later = std::upper_bound(laneBegin, laneEnd, noteOff.noteOnTick,
                                            [](std::int64_t tick, const NoteOn& entry) { return tick < entry.tick; });
        if (const auto* next = firstOtherEvent(later, laneEnd, noteOff.eventId))
            cut = next->tick;

        // In a looping snapshot, the lane's first note-on of another event again in the next pass.
        if (snapshot.looping)
            if (const auto* first = firstOtherEvent(laneBegin, laneEnd, noteOff.eventId); first != nullptr && first->tick <= noteOff.noteOnTick)
                cut = std::min(cut, first->tick + snapshot.playLengthTicks);

        if (cut < noteOff.tick)
            noteOff.tick = cut;
    }
}

} // namespace nolk::sequencer
