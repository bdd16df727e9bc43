/*
 * Flattens one pattern into a list of note-on and note-off triggers in a snapshot the caller owns.
 * The pattern's settings are copied first, then checked, and only then are its phrases walked
 * event by event. Swing and nudge go into each tick here, while humanize and probability are
 * passed on as values in the snapshot. A false return can leave the snapshot partly filled.
 */
#include "sequencer/PlaybackSnapshotBuilders.h"

#include "sequencer/Pattern.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/PadEventTiming.h"

#include <algorithm>
#include <cmath>

namespace nolk::sequencer
{
namespace
{
// Longer notes are played as this long; it keeps tick sums far from overflow.
constexpr std::int64_t longestNoteTicks = std::int64_t { 1 } << 40;

// Needs a length above zero. The remainder keeps the sign of the tick, so with length 384 a tick
// of -10 gives -10 and becomes 374.
std::int64_t wrapIntoPattern(std::int64_t tick, std::int64_t length) noexcept
{
    const auto wrapped = tick % length;
    return wrapped < 0 ? wrapped + length : wrapped;
}
} // namespace

bool buildPatternPlaybackSnapshot(const Pattern& pattern, std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    resetPlaybackSnapshot(snapshot);
    snapshot.sourceId = pattern.patternId;
    snapshot.revision = revision;

    const auto metrics = patternMetrics(pattern);
    const auto length = metrics.lengthTicks;
    const auto grid = metrics.gridTicks;
    snapshot.playLengthTicks = length;
    snapshot.loopLengthTicks = length;
    snapshot.timing = pattern.timing;
    snapshot.swingPercent = pattern.swingPercent;
    snapshot.humanizePercent = pattern.humanizePercent;
    snapshot.probabilityPercent = pattern.probabilityPercent;

    // Past this check, length and grid are safe divisors for the wrapping and the step index
    // below.
    if (pattern.patternId == 0 || length <= 0 || ! isValidTimingDivision(pattern.timing) || grid <= 0)
        return false;

    // The window grows linearly to 0.3 of a grid step at 99 percent: 50 percent on a 96-tick grid
    // gives 14.5, rounded to 15.
    if (pattern.humanizePercent > 0)
        snapshot.humanizeWindowTicks = std::llround(static_cast<double>(pattern.humanizePercent) * (0.3 * static_cast<double>(grid)) / 99.0);

    // Room for every note at once (a note-on and a note-off each), up to the most a pattern plays.
    std::size_t events = 0;
    for (const auto& phrase : pattern.padPhrases)
        events += phrase.events.size();
    // Capped before the cast and doubling; a pattern with too many events still fails in the loop.
    growSnapshotTriggerCapacity(snapshot,
                                2 * static_cast<int>(std::min<std::size_t>(events, PatternPlaybackSnapshot::noteCapacity)));

    int notes = 0;
    for (const auto& phrase : pattern.padPhrases)
    {
        if (! isValidGlobalPadIndex(phrase.globalPadIndex))
            return false;

        for (const auto& event : phrase.events)
        {
            // The count runs across all phrases, so the limit holds for the whole pattern.
            if (notes == PatternPlaybackSnapshot::noteCapacity || event.eventId == 0 || event.lengthTicks < 1)
                return false;

            // Wrapped first and moved after, which is the same modulo the length and cannot overflow.
            const auto moved = wrapIntoPattern(event.startTick, length) + swingOffsetTicks(event.startTick, grid, pattern.swingPercent, pattern.timing)
                             + nudgeOffsetTicks(event.nudgePercent, grid);
            // Wrapped again because the offsets can push a note over either end.
            const auto on = wrapIntoPattern(moved, length);

            PlaybackTrigger noteOn;
            noteOn.tick = on;
            noteOn.noteOnTick = on;
            // Taken from the unshifted start, so swing and nudge leave the step unchanged: tick
            // 250 on a 96-tick grid is step 2.
            noteOn.stepIndex = static_cast<std::int32_t>(event.startTick / grid);
            noteOn.eventId = event.eventId;
            noteOn.globalPadIndex = phrase.globalPadIndex;
            noteOn.probabilityPercent = phrase.probabilityPercent;
            noteOn.velocity = event.velocity;
            noteOn.key = event.key;
            noteOn.panPercent = event.panPercent;
            noteOn.nudgePercent = event.nudgePercent;
            noteOn.sliceNumber = event.sliceNumber;
            noteOn.noteOn = true;

            // Not wrapped: a note-off past the pattern end plays in the next pass's time.
            auto noteOff = noteOn;
            // With length 384, a 10-tick note at 380 ends at 390.
            noteOff.tick = on + std::min(event.lengthTicks, longestNoteTicks);
            noteOff.noteOn = false;

            appendPlaybackTrigger(snapshot, noteOn);
            appendPlaybackTrigger(snapshot, noteOff);
            ++notes;
        }
    }

    finaliseSnapshotTriggers(snapshot);
    return true;
}

} // namespace nolk::sequencer
