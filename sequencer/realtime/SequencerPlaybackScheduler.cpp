#include "sequencer/realtime/SequencerPlaybackScheduler.h"

#include <algorithm>
#include <cmath>

namespace nolk::sequencer
{
namespace
{
constexpr std::uint64_t passMixer = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t probabilitySalt = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t humanizeSalt = 0x85655C7A4FA9D69Eull;
constexpr std::uint64_t velocitySalt = 0x48180AB7777EC1EDull;
constexpr int maximumDropPercent = 85; // of 200: an event is dropped in at most 42.5 % of passes

// Ticks beyond 2^52 would lose whole ticks in a double; such a block is refused.
constexpr double largestUsableTick = 4503599627370496.0;

// The 64-bit finaliser of MurmurHash3.
std::uint64_t mix(std::uint64_t x) noexcept
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

std::uint32_t low32(std::uint64_t x) noexcept
{
    return static_cast<std::uint32_t>(x);
}

bool isUsableTick(double tick) noexcept
{
    return std::isfinite(tick) && std::abs(tick) < largestUsableTick;
}

// Depends on the event and the pass only, so a note-on and its note-off go together and a
// pass drops the same notes every time it plays.
bool isDroppedByProbability(const PlaybackTrigger& trigger, std::uint64_t passMix) noexcept
{
    if (trigger.probabilityPercent <= 0)
        return false;

    const auto h = low32(mix(trigger.eventId ^ passMix ^ probabilitySalt));
    return static_cast<int>(h % 200u) < std::min(trigger.probabilityPercent, maximumDropPercent);
}

// -window..window ticks, the same for every event of a step in a pass.
std::int64_t humanizeOffset(const PlaybackTrigger& trigger, std::uint64_t passMix, std::int64_t window) noexcept
{
    if (window <= 0)
        return 0;

    const auto a = passMix ^ humanizeSalt;
    auto x = (a ^ (a >> 33)) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(trigger.stepIndex)) + 1);
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    const auto span = static_cast<std::uint64_t>(2 * window + 1);
    return static_cast<std::int64_t>(low32(x) % span) - window;
}

std::uint8_t humanizedVelocity(const PlaybackTrigger& trigger, std::uint64_t passMix, std::int32_t humanizePercent) noexcept
{
    if (! trigger.noteOn || humanizePercent <= 0)
        return trigger.velocity;

    const std::int64_t spread = std::max<std::int64_t>(1, static_cast<std::int64_t>(humanizePercent) * 32 / 99);
    const auto h = low32(mix(trigger.eventId ^ passMix ^ velocitySalt));
    const auto change = static_cast<std::int64_t>(h % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(trigger.velocity + change, 1, 127));
}

// Milliseconds of latency compensation as ticks at the block's tempo.
std::int64_t latencyTicks(std::uint8_t milliseconds, double bpm) noexcept
{
    if (milliseconds == 0 || bpm <= 0.0)
        return 0;
    return std::llround(bpm * static_cast<double>(milliseconds) * 96.0 / 60000.0);
}

std::int64_t padLatencyLead(const PatternPlaybackSnapshot& snapshot, const PlaybackTrigger& trigger, double bpm) noexcept
{
    if (trigger.instrumentTrack || trigger.globalPadIndex >= PatternPlaybackSnapshot::padCount)
        return 0;
    return latencyTicks(snapshot.padLatencyMs[trigger.globalPadIndex], bpm);
}

// Moved earlier by the latency lead and a negative humanize offset, never before the pass start.
std::int64_t shiftedTick(std::int64_t passStart, std::int64_t tick, std::int64_t humanize, std::int64_t lead) noexcept
{
    return passStart + tick + std::max(humanize - std::min(tick, lead), -tick);
}

// True when a belongs after b in a block: later offset, then note-offs before note-ons, then event id.
bool eventSortsAfter(const ScheduledPadEvent& a, const ScheduledPadEvent& b) noexcept
{
    if (a.sampleOffset != b.sampleOffset)
        return a.sampleOffset > b.sampleOffset;
    if (a.noteOn != b.noteOn)
        return a.noteOn;
    return a.eventId > b.eventId;
}
} // namespace

void SequencerPlaybackScheduler::prepare(double) noexcept {}

void SequencerPlaybackScheduler::reset() noexcept
{
    buffers.reset();
    overflowCount.store(0, std::memory_order_relaxed);
}

void SequencerPlaybackScheduler::publishPatternSnapshot(const PatternPlaybackSnapshot& snapshot)
{
    buffers.publish(snapshot);
}

int SequencerPlaybackScheduler::chooseWritableBuffer() const noexcept
{
    return buffers.chooseWritableSlot();
}

PatternPlaybackSnapshot& SequencerPlaybackScheduler::getWritableBuffer(int index) noexcept
{
    return buffers.slot(index);
}

void SequencerPlaybackScheduler::publishBuffer(int index) noexcept
{
    buffers.publishSlot(index);
}

void SequencerPlaybackScheduler::clearPublishedPattern() noexcept
{
    buffers.clear();
}

std::uint64_t SequencerPlaybackScheduler::getOverflowCount() const noexcept
{
    return overflowCount.load(std::memory_order_relaxed);
}

SchedulerBlockResult SequencerPlaybackScheduler::processBlock(const TransportBlockInfo& block, ScheduledPadEvent* events,
                                                              int capacity) noexcept
{
    SchedulerBlockResult result;
    result.generation = block.generation;

    if (events == nullptr || capacity <= 0 || ! block.playing || block.numSamples <= 0 || ! (block.ticksPerSample > 0.0))
        return result;

    // A block this scheduler's arithmetic cannot place plays nothing rather than garbage.
    if (! std::isfinite(block.ticksPerSample) || ! isUsableTick(block.startTickExact) || ! isUsableTick(block.endTickExact))
        return result;

    const auto snapshot = buffers.read();
    if (! snapshot)
        return result;

    result.revision = snapshot->revision;
    if (snapshot->sourceId == 0 || snapshot->playLengthTicks <= 0 || snapshot->orderCount <= 0)
        return result;

    scheduleSnapshot(*snapshot, block, events, std::min(capacity, maximumEventsPerBlock), result);
    return result;
}

void SequencerPlaybackScheduler::scheduleSnapshot(const PatternPlaybackSnapshot& s, const TransportBlockInfo& block,
                                                  ScheduledPadEvent* events, int capacity, SchedulerBlockResult& result) noexcept
{
    const double start = block.startTickExact;
    const double end = block.endTickExact;
    const double bpm = std::isfinite(block.bpm) ? block.bpm : 0.0;
    const int orderCount = std::min(s.orderCount, snapshotTriggerCapacity(s));

    const std::int64_t period = s.looping && s.loopLengthTicks > 0 ? s.loopLengthTicks : s.playLengthTicks;
    // How far a trigger can move: later only by humanize, earlier by humanize and latency lead.
    const std::int64_t lateMargin = std::max<std::int64_t>(0, s.humanizeWindowTicks);
    const std::int64_t earlyMargin = latencyTicks(s.maxPadLatencyMs, bpm) + lateMargin;
    const double origin = static_cast<double>(s.originTick);

    const std::int64_t humanizeWindow = s.humanizePercent > 0
        ? std::llround(static_cast<double>(s.humanizePercent) * (static_cast<double>(gridTicks(s.timing)) * 0.3) / 99.0)
        : 0;

    // Passes whose triggers, moved by at most the margins, can reach the block.
    std::int64_t firstPass = 0;
    std::int64_t lastPass = 0;
    // Passes after the first play only material from the loop start on (a note-off never
    // precedes its note-on), so for them the window and the range of passes start there.
    std::int64_t lastRepeatPass = 0;
    if (s.looping)
    {
        const double span = static_cast<double>(period);
        firstPass = static_cast<std::int64_t>(std::floor((start - origin - static_cast<double>(s.lastTriggerTick + lateMargin)) / span)) - 1;
        lastPass = static_cast<std::int64_t>(std::floor((end - origin + static_cast<double>(earlyMargin)) / span)) + 1;
        lastRepeatPass = static_cast<std::int64_t>(
                             std::floor((end - origin + static_cast<double>(earlyMargin) - static_cast<double>(s.loopStartTick)) / span)) + 1;
    }

    const auto tickAt = [&](int position) { return s.triggers[static_cast<std::size_t>(s.order[static_cast<std::size_t>(position)])].tick; };
    // The first position in the index whose trigger tick is above the given tick (or at least it).
    const auto firstPositionAbove = [&](std::int64_t tick, bool inclusive) {
        int low = 0;
        int high = orderCount;
        while (low < high)
        {
            const int middle = low + (high - low) / 2;
            const bool before = inclusive ? tickAt(middle) < tick : tickAt(middle) <= tick;
            if (before)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };

    for (std::int64_t pass = std::max<std::int64_t>(firstPass, 0); pass <= lastPass; ++pass)
    {
        const bool repeat = s.looping && pass > 0;
        if (repeat && pass > lastRepeatPass)
            break;

        const std::int64_t passStart = pass * period + s.originTick;
        const std::uint64_t passMix = static_cast<std::uint64_t>(pass) * passMixer;

        auto lowestTick = static_cast<std::int64_t>(std::floor(start - static_cast<double>(passStart) - static_cast<double>(lateMargin))) - 1;
        if (repeat)
            lowestTick = std::max(lowestTick, s.loopStartTick);
        const auto highestTick = static_cast<std::int64_t>(std::ceil(end - static_cast<double>(passStart) + static_cast<double>(earlyMargin)));

        const int last = firstPositionAbove(highestTick, false);
        for (int position = firstPositionAbove(lowestTick, true); position < last; ++position)
        {
            const auto& trigger = s.triggers[static_cast<std::size_t>(s.order[static_cast<std::size_t>(position)])];

            // Material before the loop start plays in the first pass only.
            if (repeat && trigger.noteOnTick < s.loopStartTick)
                continue;

            // Whatever humanize does, a trigger outside these bounds misses the block: skip
            // it before hashing. Dense snapshots with a wide latency margin put thousands of
            // triggers into the window of a small block.
            const auto lead = padLatencyLead(s, trigger, bpm);
            const auto latest = static_cast<double>(shiftedTick(passStart, trigger.tick, humanizeWindow, lead));
            const auto earliest = static_cast<double>(shiftedTick(passStart, trigger.tick, -humanizeWindow, lead));
            // A tick up to one frame before the block's start can still sound on its first frame.
            if (latest < start - 2.0 * block.ticksPerSample || earliest >= end + block.ticksPerSample)
                continue;

            if (isDroppedByProbability(trigger, passMix))
                continue;

            const auto humanize = s.humanizePercent > 0 ? humanizeOffset(trigger, passMix, humanizeWindow) : 0;
            const auto fireTick = static_cast<double>(shiftedTick(passStart, trigger.tick, humanize, lead));

            // A trigger sounds on the first frame at or after its tick, in the block that holds
            // that frame; a trigger exactly at the block's end belongs to the next block.
            const auto frame = block.frameOffsetOfTick(fireTick);
            if (frame < 0 || frame >= block.numSamples)
                continue;

            ScheduledPadEvent event;
            event.noteOn = trigger.noteOn;
            event.eventId = trigger.eventId;
            event.globalPadIndex = trigger.globalPadIndex;
            event.velocity = humanizedVelocity(trigger, passMix, s.humanizePercent);
            event.key = trigger.key;
            event.panPercent = trigger.panPercent;
            event.sliceNumber = trigger.sliceNumber;
            event.sampleOffset = static_cast<std::int32_t>(frame);
            event.tick = shiftedTick(passStart, trigger.noteOnTick, humanize, lead);
            event.instrumentTrack = trigger.instrumentTrack;
            event.audioTrackId = trigger.audioTrackId;
            event.noteTag = trigger.noteTag;
            insertEvent(event, events, capacity, result);
        }
    }
}

void SequencerPlaybackScheduler::insertEvent(const ScheduledPadEvent& event, ScheduledPadEvent* events, int capacity,
                                             SchedulerBlockResult& result) noexcept
{
    if (events == nullptr)
        return;

    capacity = std::max(capacity, 0);
    result.count = std::clamp(result.count, 0, capacity);

    // Right after the last event that does not sort after the new one, so equal events keep
    // the order in which they came.
    int position = result.count;
    while (position > 0 && eventSortsAfter(events[position - 1], event))
        --position;

    if (result.count < capacity)
    {
        std::move_backward(events + position, events + result.count, events + result.count + 1);
        events[position] = event;
        ++result.count;
        return;
    }

    // Full: keep the events that sort first. Either the old last event or the new one goes.
    result.overflowed = true;
    overflowCount.fetch_add(1, std::memory_order_relaxed);
    if (position < capacity)
    {
        std::move_backward(events + position, events + capacity - 1, events + capacity);
        events[position] = event;
    }
}

} // namespace nolk::sequencer
