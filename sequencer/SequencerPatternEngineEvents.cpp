/*
 * Carries out the pad phrase, event and step operations of the engine. Lookups hand out pointers
 * into the held immutable pattern, while edits run as a lambda inside editPattern, which works on
 * a copy and puts it in place only when the lambda answers changed. Edits of an existing event go
 * through changeEvent, which finds the event again in that copy. toggleStep is built from
 * findStepEvent, removeEvent and addEvent. Sorted insertion and the step lookup both need the
 * events of a phrase in eventBefore order, so an edit of a start tick must sort again.
 */
#include "sequencer/SequencerPatternEngine.h"

#include "sequencer/InclusiveRange.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>
#include <utility>

// Phrases, events and steps of the pattern engine.

namespace nolk::sequencer
{
namespace
{
// Callers test the index with isValidGlobalPadIndex first. A valid pad of another group makes
// edits fail and lookups come back empty.
bool padBelongsToPattern(const Pattern& pattern, int globalPadIndex) noexcept
{
    return globalPadIndexBelongsToGroup(globalPadIndex, pattern.groupIndex);
}
} // namespace

// Phrases -----------------------------------------------------------------------------------

bool SequencerPatternEngine::setPadPhraseProbabilityPercent(std::uint64_t patternId, int globalPadIndex, int percent)
{
    if (! isValidGlobalPadIndex(globalPadIndex) || ! isInRange(percent, 0, 99))
        return false;

    return editPattern(patternId, [&](Pattern& pattern) {
        if (! padBelongsToPattern(pattern, globalPadIndex))
            return Edit::refused;

        if (auto* phrase = findPadPhrase(pattern, globalPadIndex))
        {
            if (phrase->probabilityPercent == percent)
                return Edit::unchanged;

            phrase->probabilityPercent = percent;
            // Going back to 0 can leave a phrase with neither events nor a probability. The phrase
            // pointer must not be used after this call, because erasing from the vector moves or
            // destroys its elements.
            removeEmptyPhrases(pattern);
            return Edit::changed;
        }

        // A pad without a phrase already counts as 0, so the call succeeds without creating a
        // phrase, using up an id or raising the revision.
        if (percent == 0)
            return Edit::unchanged;

        findOrCreatePadPhrase(pattern, globalPadIndex).probabilityPercent = percent;
        return Edit::changed;
    });
}

bool SequencerPatternEngine::clearPadPhrase(std::uint64_t patternId, int globalPadIndex)
{
    if (! isValidGlobalPadIndex(globalPadIndex))
        return false;

    return editPattern(patternId, [globalPadIndex](Pattern& pattern) {
        if (! padBelongsToPattern(pattern, globalPadIndex))
            return Edit::refused;
        const auto removed = std::erase_if(pattern.padPhrases, [globalPadIndex](const PadPhrase& phrase) {
            return phrase.globalPadIndex == globalPadIndex;
        });
        // A pad that has no phrase is a refusal here, unlike clearPattern, which accepts a pattern
        // that is already empty.
        return removed == 0 ? Edit::refused : Edit::changed;
    });
}

bool SequencerPatternEngine::clearPattern(std::uint64_t patternId)
{
    return editPattern(patternId, [](Pattern& pattern) {
        if (pattern.padPhrases.empty())
            return Edit::unchanged;
        pattern.padPhrases.clear();
        return Edit::changed;
    });
}

int SequencerPatternEngine::getPadPhraseCount(std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern(patternId);
    // A missing pattern and one without phrases both give 0; hasPattern tells them apart.
    return pattern != nullptr ? static_cast<int>(pattern->padPhrases.size()) : 0;
}

// The index is a place in the pattern's phrase list, not a pad index, so it can mean another
// phrase after an edit.
const PadPhrase* SequencerPatternEngine::getPadPhraseAt(std::uint64_t patternId, int index) const noexcept
{
    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || index < 0 || index >= static_cast<int>(pattern->padPhrases.size()))
        return nullptr;

    return &pattern->padPhrases[static_cast<std::size_t>(index)];
}

const PadPhrase* SequencerPatternEngine::findPadPhrase(std::uint64_t patternId, int globalPadIndex) const noexcept
{
    if (! isValidGlobalPadIndex(globalPadIndex))
        return nullptr;

    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! padBelongsToPattern(*pattern, globalPadIndex))
        return nullptr;

    // The non-null pattern reference selects the private static overload, which leaves the pad and
    // group checks to its caller.
    return findPadPhrase(*pattern, globalPadIndex);
}

const PadPhrase* SequencerPatternEngine::findPadPhraseById(std::uint64_t patternId, std::uint64_t phraseId) const noexcept
{
    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || phraseId == 0)
        return nullptr;

    for (const auto& phrase : pattern->padPhrases)
        if (phrase.phraseId == phraseId)
            return &phrase;

    return nullptr;
}

// Events ------------------------------------------------------------------------------------

bool SequencerPatternEngine::isValidDefaults(const PadEventDefaults& defaults) const noexcept
{
    // A length of 0 is allowed here because addEvent replaces it with one grid step. The other
    // ranges are the same as those in the single setters below.
    return isInRange(defaults.velocity, 1, 127) && isInRange(defaults.key, 0, 127) && defaults.lengthTicks >= 0
        && isInRange(defaults.nudgePercent, -30, 30) && isInRange(defaults.panPercent, -100, 100)
        && isInRange(defaults.sliceNumber, 0, 64);
}

std::uint64_t SequencerPatternEngine::addEvent(std::uint64_t patternId, int globalPadIndex, std::int64_t startTick,
                                               const PadEventDefaults& defaults)
{
    if (! isValidGlobalPadIndex(globalPadIndex) || ! isValidDefaults(defaults))
        return 0;

    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! padBelongsToPattern(*pattern, globalPadIndex))
        return 0;

    const auto metrics = patternMetrics(*pattern);
    if (startTick < 0 || startTick >= metrics.lengthTicks)
        return 0;

    if (getTotalEventCount(*pattern) >= maximumEventsPerPattern)
        return 0;

    // The length is cut at the pattern's end. In a pattern of 1000 ticks, an event of 240 ticks at
    // tick 900 gets min(240, 1000 - 900) = 100.
    const auto requestedLength = defaults.lengthTicks != 0 ? defaults.lengthTicks : metrics.gridTicks;

    PadEvent event;
    // The id is taken only after the last check, so a refused call uses none up.
    event.eventId = nextEventId();
    event.startTick = startTick;
    event.lengthTicks = std::min(requestedLength, metrics.lengthTicks - startTick);
    event.velocity = defaults.velocity;
    event.nudgePercent = defaults.nudgePercent;
    event.key = defaults.key;
    event.panPercent = defaults.panPercent;
    event.sliceNumber = defaults.sliceNumber;

    // The result can be ignored: the pattern was found above and the lambda has no refusal. The
    // event is built beforehand because this call replaces the object that `pattern` points to.
    editPattern(patternId, [&](Pattern& edited) {
        // Inserting at its sorted place gives the same order as appending and re-sorting, in
        // linear rather than n log n time on a full phrase.
        auto& events = findOrCreatePadPhrase(edited, globalPadIndex).events;
        // Several events of a pad may start at the same tick; nothing refuses the second one.
        events.insert(std::upper_bound(events.begin(), events.end(), event, eventBefore), event);
        return Edit::changed;
    });
    return event.eventId;
}

namespace
{
// The event's phrase and place in it, or null.
std::pair<PadPhrase*, PadEvent*> findEventIn(Pattern& pattern, std::uint64_t eventId) noexcept
{
    if (eventId == 0)
        return {};
    for (auto& phrase : pattern.padPhrases)
        for (auto& event : phrase.events)
            if (event.eventId == eventId)
                return { &phrase, &event };
    return {};
}
} // namespace

template <typename Change>
bool SequencerPatternEngine::changeEvent(std::uint64_t patternId, std::uint64_t eventId, Change&& change)
{
    // Looked for first: a missing event costs no copy of the pattern.
    if (! findEvent(patternId, eventId))
        return false;

    return editPattern(patternId, [&](Pattern& pattern) {
        // The event found above lies in the immutable pattern, so it is looked up again in the
        // copy. The copy holds the same ids, which is why neither pointer can be null here.
        const auto [phrase, event] = findEventIn(pattern, eventId);
        return change(pattern, *phrase, *event);
    });
}

bool SequencerPatternEngine::removeEvent(std::uint64_t patternId, std::uint64_t eventId)
{
    return changeEvent(patternId, eventId, [](Pattern& pattern, PadPhrase& phrase, PadEvent& event) {
        // The event is an element of this vector, so its distance from data() is its index: the
        // third event gives 2. After the erase the reference no longer means the removed event.
        phrase.events.erase(phrase.events.begin() + (&event - phrase.events.data()));
        // The phrase itself may go here too, so neither it nor the event is touched afterwards.
        removeEmptyPhrases(pattern);
        return Edit::changed;
    });
}

bool SequencerPatternEngine::moveEvent(std::uint64_t patternId, std::uint64_t eventId, std::int64_t newStartTick)
{
    return changeEvent(patternId, eventId, [newStartTick](Pattern& pattern, PadPhrase& phrase, PadEvent& event) {
        const auto length = patternLengthTicks(pattern);
        if (newStartTick < 0 || newStartTick >= length)
            return Edit::refused;

        event.startTick = newStartTick;
        // A length cut by a move stays cut. In a pattern of 1000 ticks, an event of 300 moved to
        // tick 800 becomes 200 long and keeps 200 when moved back.
        event.lengthTicks = std::min(event.lengthTicks, length - newStartTick);
        // Sorting comes last because it may put another event in the slot that `event` refers to.
        sortEvents(phrase);
        return Edit::changed;
    });
}

bool SequencerPatternEngine::setEventLength(std::uint64_t patternId, std::uint64_t eventId, std::int64_t lengthTicks)
{
    // Unlike in the defaults, 0 does not stand for one grid step here and is refused.
    if (lengthTicks <= 0)
        return false;

    return changeEvent(patternId, eventId, [lengthTicks](Pattern& pattern, PadPhrase&, PadEvent& event) {
        const auto patternLength = patternLengthTicks(pattern);
        // Without this test the cut below could give a length of 0 or less: a start at 1000 in
        // 1000 ticks leaves nothing.
        if (event.startTick >= patternLength)
            return Edit::refused;

        event.lengthTicks = std::min(lengthTicks, patternLength - event.startTick);
        return Edit::changed;
    });
}

namespace
{
// A change of one member of an event that cannot fail; it counts as a change even when the
// event already had the value, as it always has.
template <typename Edit, typename Member, typename Value>
auto setEventMember(Member PadEvent::*member, Value value)
{
    // Edit is a template parameter because the engine's enum is private and a free function cannot
    // name it; the member functions pass it in. The cast may narrow, so callers check the range
    // before the change runs.
    return [member, value](Pattern&, PadPhrase&, PadEvent& event) {
        event.*member = static_cast<Member>(value);
        return Edit::changed;
    };
}
} // namespace

bool SequencerPatternEngine::setEventVelocity(std::uint64_t patternId, std::uint64_t eventId, int velocity)
{
    // The range test stands first in this and the following setters, so a bad value ends the call
    // before any lookup or copy.
    return isInRange(velocity, 1, 127)
        && changeEvent(patternId, eventId, setEventMember<Edit>(&PadEvent::velocity, velocity));
}

bool SequencerPatternEngine::setEventNudge(std::uint64_t patternId, std::uint64_t eventId, int nudgePercent)
{
    return isInRange(nudgePercent, -30, 30)
        && changeEvent(patternId, eventId, setEventMember<Edit>(&PadEvent::nudgePercent, nudgePercent));
}

bool SequencerPatternEngine::setEventKey(std::uint64_t patternId, std::uint64_t eventId, int key)
{
    return isInRange(key, 0, 127) && changeEvent(patternId, eventId, setEventMember<Edit>(&PadEvent::key, key));
}

bool SequencerPatternEngine::setEventPan(std::uint64_t patternId, std::uint64_t eventId, int panPercent)
{
    return isInRange(panPercent, -100, 100)
        && changeEvent(patternId, eventId, setEventMember<Edit>(&PadEvent::panPercent, panPercent));
}

bool SequencerPatternEngine::setEventSlice(std::uint64_t patternId, std::uint64_t eventId, int sliceNumber)
{
    return isInRange(sliceNumber, 0, 64)
        && changeEvent(patternId, eventId, setEventMember<Edit>(&PadEvent::sliceNumber, sliceNumber));
}

ConstPatternEventRef SequencerPatternEngine::findEvent(std::uint64_t patternId, std::uint64_t eventId) const noexcept
{
    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || eventId == 0)
        return {};

    // Ids belong to the whole pattern, so the search goes through the phrases one by one and its
    // cost grows with the event count.
    for (const auto& phrase : pattern->padPhrases)
        for (const auto& event : phrase.events)
            if (event.eventId == eventId)
                return { pattern, &phrase, &event };

    return {};
}

// Steps -------------------------------------------------------------------------------------

std::uint64_t SequencerPatternEngine::findStepEvent(std::uint64_t patternId, int globalPadIndex, int step) const noexcept
{
    if (! isValidGlobalPadIndex(globalPadIndex))
        return 0;

    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidStepIndex(*pattern, step) || ! padBelongsToPattern(*pattern, globalPadIndex))
        return 0;

    const auto* phrase = findPadPhrase(*pattern, globalPadIndex);
    if (phrase == nullptr)
        return 0;

    // Events are sorted by start then id, so the first at the step's tick is the lowest id there.
    const auto stepTick = step * patternMetrics(*pattern).gridTicks;
    // Only an exact start counts, and the nudge is not looked at. With 240 grid ticks, step 3 is
    // tick 720: an event at 720 is found, one at 719 or 721 is not.
    const auto first = std::lower_bound(phrase->events.begin(), phrase->events.end(), stepTick,
                                        [](const PadEvent& event, std::int64_t tick) { return event.startTick < tick; });
    if (first == phrase->events.end() || first->startTick != stepTick)
        return 0;

    return first->eventId;
}

bool SequencerPatternEngine::toggleStep(std::uint64_t patternId, int globalPadIndex, int step, const PadEventDefaults& defaults)
{
    // The defaults must be valid even when the toggle turns out to be a removal.
    if (! isValidGlobalPadIndex(globalPadIndex) || ! isValidDefaults(defaults))
        return false;

    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidStepIndex(*pattern, step) || ! padBelongsToPattern(*pattern, globalPadIndex))
        return false;

    // One event goes per call. When three share the step's tick, three toggles remove them, lowest
    // id first, and only the fourth adds one.
    if (const auto existing = findStepEvent(patternId, globalPadIndex, step); existing != 0)
        return removeEvent(patternId, existing);

    // This can still fail on a pattern that already holds the maximum number of events.
    return addEvent(patternId, globalPadIndex, step * patternMetrics(*pattern).gridTicks, defaults) != 0;
}

} // namespace nolk::sequencer
