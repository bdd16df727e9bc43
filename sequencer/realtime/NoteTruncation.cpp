#include "sequencer/realtime/NoteTruncation.h"

#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

namespace nolk::sequencer
{
namespace
{
// Notes of the same lane cut each other; notes of different lanes never do.
using Lane = std::tuple<bool, std::uint8_t, std::uint64_t, std::uint8_t>;

Lane laneOf(const PlaybackTrigger& trigger) noexcept
{
    return { trigger.instrumentTrack, trigger.globalPadIndex, trigger.audioTrackId, trigger.key };
}

constexpr int none = -1;
} // namespace

void truncateNotesAtNextNoteOn(PatternPlaybackSnapshot& snapshot)
{
    const int count = std::clamp(snapshot.triggerCount, 0, PatternPlaybackSnapshot::triggerCapacity);
    if (count < 2 || snapshot.playLengthTicks <= 0)
        return;

    auto& triggers = snapshot.triggers;

    // The note-ons sorted by lane, then tick: the note-ons after a tick are one bisection away.
    std::vector<std::int32_t> noteOns;
    noteOns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (triggers[static_cast<std::size_t>(i)].noteOn)
            noteOns.push_back(i);

    const auto at = [&](std::int32_t index) -> const PlaybackTrigger& { return triggers[static_cast<std::size_t>(index)]; };
    std::sort(noteOns.begin(), noteOns.end(), [&](std::int32_t a, std::int32_t b) {
        return std::make_tuple(laneOf(at(a)), at(a).tick, at(a).eventId) < std::make_tuple(laneOf(at(b)), at(b).tick, at(b).eventId);
    });

    // A note never cuts itself, and one event may have many note-ons (a pattern placed twice).
    // For each sorted position: the next position of the same lane with another event, so
    // skipping a run of one event costs one step.
    const int noteOnCount = static_cast<int>(noteOns.size());
    std::vector<std::int32_t> nextOtherEvent(noteOns.size(), none);
    for (int k = noteOnCount - 2; k >= 0; --k)
    {
        const auto& here = at(noteOns[static_cast<std::size_t>(k)]);
        const auto& next = at(noteOns[static_cast<std::size_t>(k + 1)]);
        if (laneOf(here) != laneOf(next))
            continue;
        nextOtherEvent[static_cast<std::size_t>(k)] = here.eventId != next.eventId ? k + 1 : nextOtherEvent[static_cast<std::size_t>(k + 1)];
    }

    // The first position at or after k, inside the lane ending at laneEnd, of an event other than eventId.
    const auto firstOtherEvent = [&](int k, int laneEnd, std::uint64_t eventId) {
        if (k >= laneEnd)
            return none;
        return at(noteOns[static_cast<std::size_t>(k)]).eventId != eventId ? k : nextOtherEvent[static_cast<std::size_t>(k)];
    };

    for (int i = 0; i < count; ++i)
    {
        auto& noteOff = triggers[static_cast<std::size_t>(i)];
        if (noteOff.noteOn)
            continue;

        const auto lane = laneOf(noteOff);
        const auto laneBegin = std::lower_bound(noteOns.begin(), noteOns.end(), lane,
                                                [&](std::int32_t index, const Lane& value) { return laneOf(at(index)) < value; });
        const auto laneEnd = std::upper_bound(laneBegin, noteOns.end(), lane,
                                              [&](const Lane& value, std::int32_t index) { return value < laneOf(at(index)); });
        if (laneBegin == laneEnd)
            continue;

        const int begin = static_cast<int>(laneBegin - noteOns.begin());
        const int end = static_cast<int>(laneEnd - noteOns.begin());
        auto cut = std::numeric_limits<std::int64_t>::max();

        // The next note-on of another event after this note's start, in this pass.
        const auto later = std::upper_bound(laneBegin, laneEnd, noteOff.noteOnTick,
                                            [&](std::int64_t tick, std::int32_t index) { return tick < at(index).tick; });
        if (const int k = firstOtherEvent(static_cast<int>(later - noteOns.begin()), end, noteOff.eventId); k != none)
            cut = at(noteOns[static_cast<std::size_t>(k)]).tick;

        // In a looping snapshot, the lane's first note-on of another event again in the next pass.
        if (snapshot.looping)
            if (const int k = firstOtherEvent(begin, end, noteOff.eventId); k != none)
                if (const auto tick = at(noteOns[static_cast<std::size_t>(k)]).tick; tick <= noteOff.noteOnTick)
                    cut = std::min(cut, tick + snapshot.playLengthTicks);

        if (cut < noteOff.tick)
            noteOff.tick = cut;
    }
}

} // namespace nolk::sequencer
