// Sequencer commands on steps and pad events.

#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/PatternMetrics.h"

#include <algorithm>
#include <vector>

namespace nolk::runtime
{

namespace
{
// Whether an event starting at `tick` sits on `step`. Off the grid (timing NO) an event belongs
// to its nearest step; on a grid only an event exactly on the step's first tick does.
bool isOnStep(std::int64_t tick, int step, const sequencer::PatternMetrics& metrics, sequencer::TimingDivision timing)
{
    // Both values are used as divisors below, so a pattern without a grid or length has no event
    // on any step.
    const auto grid = metrics.gridTicks;
    if (grid <= 0 || metrics.lengthTicks <= 0)
        return false;

    if (timing != sequencer::TimingDivision::NoGrid)
        return tick == static_cast<std::int64_t>(step) * grid;

    // The remainder of a negative tick is negative in C++, so the length is added and the
    // remainder taken again. With a length of 384, tick -10 gives -10, then 374, and stays 374.
    const auto withinPattern = ((tick % metrics.lengthTicks) + metrics.lengthTicks) % metrics.lengthTicks;
    // Adding half a grid rounds to the nearest step, with the middle going up. With a grid of 24,
    // tick 11 gives 35 / 24 = 1 - wait
    auto nearest = (withinPattern + grid / 2) / grid;
    // Ticks close to the pattern's end round to one step past the last, which is the first step of
    // the next pass. With 16 steps of 24 ticks, tick 375 gives 387 / 24 = 16 and becomes step 0.
    if (nearest >= metrics.stepCount)
        nearest = 0;
    return nearest == step;
}
} // namespace

bool ProjectSession::toggleSequencerStep(SessionSequencerEngine& engine, std::uint64_t patternId, int globalPadIndex,
                                         int step, const sequencer::PadEventDefaults& defaults)
{
    if (! engine.sequencerPatternEngine().toggleStep(patternId, globalPadIndex, step, defaults))
        return false;
    // The helper always returns true, so the result here means that the engine accepted the change
    // and the session has recorded it.
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// Unlike the toggle, this may be repeated: asking for the state the step already has returns false
// and marks nothing.
bool ProjectSession::setSequencerStepEnabled(SessionSequencerEngine& engine, std::uint64_t patternId,
                                             int globalPadIndex, int step, bool enabled,
                                             const sequencer::PadEventDefaults& defaults)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto existing = patterns.findStepEvent(patternId, globalPadIndex, step);

    bool changed = false;
    // Event id 0 stands for no event, both in the lookup above and as the answer of a refused
    // addEvent.
    if (enabled && existing == 0)
        changed = patterns.addEvent(patternId, globalPadIndex, patterns.getStepStartTick(patternId, step), defaults) != 0;
    else if (! enabled && existing != 0)
        changed = patterns.removeEvent(patternId, existing);

    if (! changed)
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// Returns the new event's id, or 0 when the engine refused it; in that case nothing is synced or
// marked.
std::uint64_t ProjectSession::addSequencerEvent(SessionSequencerEngine& engine, std::uint64_t patternId,
                                                int globalPadIndex, std::int64_t startTick,
                                                const sequencer::PadEventDefaults& defaults)
{
    const auto eventId = engine.sequencerPatternEngine().addEvent(patternId, globalPadIndex, startTick, defaults);
    if (eventId != 0)
        syncPatternAndMark(engine, patternId, withPatternResync);
    return eventId;
}

bool ProjectSession::removeSequencerEvent(SessionSequencerEngine& engine, std::uint64_t patternId,
                                          std::uint64_t eventId)
{
    if (! engine.sequencerPatternEngine().removeEvent(patternId, eventId))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::moveSequencerEvent(SessionSequencerEngine& engine, std::uint64_t patternId,
                                        std::uint64_t eventId, std::int64_t startTick)
{
    if (! engine.sequencerPatternEngine().moveEvent(patternId, eventId, startTick))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// Puts an event on a step of the given pad and clears away the pad's other events there. The event
// must already belong to that pad's phrase, so this does not carry an event from one pad to
// another.
bool ProjectSession::moveSequencerStepEvent(SessionSequencerEngine& engine, std::uint64_t patternId,
                                            std::uint64_t eventId, int globalPadIndex, int step)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto* pattern = patterns.findPattern(patternId);
    if (! sequencer::isValidGlobalPadIndex(globalPadIndex) || pattern == nullptr || step < 0
        || step >= patterns.getPatternStepCount(patternId))
        return false;

    const auto* phrase = patterns.findPadPhrase(patternId, globalPadIndex);
    if (phrase == nullptr)
        return false;
    const auto moving = std::find_if(phrase->events.begin(), phrase->events.end(),
                                     [eventId](const sequencer::PadEvent& e) { return e.eventId == eventId; });
    if (moving == phrase->events.end())
        return false;

    // Taken from the pattern as it stands, so grid, length and step count match its current bars,
    // signature and timing.
    const auto metrics = sequencer::patternMetrics(*pattern);
    const auto targetTick = patterns.getStepStartTick(patternId, step);
    if (targetTick < 0 || targetTick >= metrics.lengthTicks)
        return false;

    // Start tick and displaced ids are copied out before the first removal, because removing
    // events may shift the list and leave the iterator pointing at something else.
    const auto movingStart = moving->startTick;
    std::vector<std::uint64_t> displaced;
    for (const auto& event : phrase->events)
        if (event.eventId != eventId && isOnStep(event.startTick, step, metrics, pattern->timing))
            displaced.push_back(event.eventId);

    // An event alone on its step is left as it is. Without a grid this also keeps its offset: with
    // steps of 24 ticks, an event at tick 27 already sits on step 1 and is not pulled to 24.
    if (displaced.empty() && isOnStep(movingStart, step, metrics, pattern->timing))
        return false;

    // The pad keeps one event on the step: the moved one.
    bool changed = false;
    // The call stands to the left of the or, so it runs for each id; the other way round, the
    // first success would skip the remaining removals.
    for (const auto id : displaced)
        changed = patterns.removeEvent(patternId, id) || changed;
    // An event already at the step's first tick needs no move, but displaced neighbours alone
    // still count as a change.
    if (movingStart != targetTick)
        changed = patterns.moveEvent(patternId, eventId, targetTick) || changed;

    if (! changed)
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// A length of zero or less is refused before anything moves, and a refused move leaves the length
// untouched.
bool ProjectSession::setSequencerEventRange(SessionSequencerEngine& engine, std::uint64_t patternId,
                                            std::uint64_t eventId, std::int64_t startTick, std::int64_t lengthTicks)
{
    auto& patterns = engine.sequencerPatternEngine();
    if (lengthTicks <= 0 || ! patterns.moveEvent(patternId, eventId, startTick))
        return false;
    patterns.setEventLength(patternId, eventId, lengthTicks);
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// No range is checked here or in the pan, nudge, key, slice and length setters below: the engine
// decides, and its refusal returns false before the session is synced or marked.
bool ProjectSession::setSequencerEventVelocity(SessionSequencerEngine& engine, std::uint64_t patternId,
                                               std::uint64_t eventId, int velocity)
{
    if (! engine.sequencerPatternEngine().setEventVelocity(patternId, eventId, velocity))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::setSequencerEventPan(SessionSequencerEngine& engine, std::uint64_t patternId,
                                          std::uint64_t eventId, int pan)
{
    if (! engine.sequencerPatternEngine().setEventPan(patternId, eventId, pan))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::setSequencerEventNudge(SessionSequencerEngine& engine, std::uint64_t patternId,
                                            std::uint64_t eventId, int nudge)
{
    if (! engine.sequencerPatternEngine().setEventNudge(patternId, eventId, nudge))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::setSequencerEventKey(SessionSequencerEngine& engine, std::uint64_t patternId,
                                          std::uint64_t eventId, int key)
{
    if (! engine.sequencerPatternEngine().setEventKey(patternId, eventId, key))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::setSequencerEventSlice(SessionSequencerEngine& engine, std::uint64_t patternId,
                                            std::uint64_t eventId, int slice)
{
    if (! engine.sequencerPatternEngine().setEventSlice(patternId, eventId, slice))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::setSequencerEventLength(SessionSequencerEngine& engine, std::uint64_t patternId,
                                             std::uint64_t eventId, std::int64_t lengthTicks)
{
    if (! engine.sequencerPatternEngine().setEventLength(patternId, eventId, lengthTicks))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

} // namespace nolk::runtime
