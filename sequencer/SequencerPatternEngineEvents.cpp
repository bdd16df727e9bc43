#include "sequencer/SequencerPatternEngine.h"

#include "sequencer/InclusiveRange.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>

// Phrases, events and steps of the pattern engine.

namespace nolk::sequencer
{
namespace
{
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

    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! padBelongsToPattern(*pattern, globalPadIndex))
        return false;

    if (auto* phrase = findPadPhrase(*pattern, globalPadIndex))
    {
        if (phrase->probabilityPercent == percent)
            return true;

        phrase->probabilityPercent = percent;
        removeEmptyPhrases(*pattern);
        bumpRevision();
        return true;
    }

    if (percent == 0)
        return true;

    findOrCreatePadPhrase(*pattern, globalPadIndex).probabilityPercent = percent;
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::clearPadPhrase(std::uint64_t patternId, int globalPadIndex)
{
    if (! isValidGlobalPadIndex(globalPadIndex))
        return false;

    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! padBelongsToPattern(*pattern, globalPadIndex))
        return false;

    const auto removed = std::erase_if(pattern->padPhrases, [globalPadIndex](const PadPhrase& phrase) {
        return phrase.globalPadIndex == globalPadIndex;
    });
    if (removed == 0)
        return false;

    bumpRevision();
    return true;
}

bool SequencerPatternEngine::clearPattern(std::uint64_t patternId)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr)
        return false;

    if (pattern->padPhrases.empty())
        return true;

    pattern->padPhrases.clear();
    bumpRevision();
    return true;
}

int SequencerPatternEngine::getPadPhraseCount(std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern(patternId);
    return pattern != nullptr ? static_cast<int>(pattern->padPhrases.size()) : 0;
}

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
    return isInRange(defaults.velocity, 1, 127) && isInRange(defaults.key, 0, 127) && defaults.lengthTicks >= 0
        && isInRange(defaults.nudgePercent, -30, 30) && isInRange(defaults.panPercent, -100, 100)
        && isInRange(defaults.sliceNumber, 0, 64);
}

std::uint64_t SequencerPatternEngine::addEvent(std::uint64_t patternId, int globalPadIndex, std::int64_t startTick,
                                               const PadEventDefaults& defaults)
{
    if (! isValidGlobalPadIndex(globalPadIndex) || ! isValidDefaults(defaults))
        return 0;

    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! padBelongsToPattern(*pattern, globalPadIndex))
        return 0;

    const auto metrics = patternMetrics(*pattern);
    if (startTick < 0 || startTick >= metrics.lengthTicks)
        return 0;

    if (getTotalEventCount(*pattern) >= maximumEventsPerPattern)
        return 0;

    const auto requestedLength = defaults.lengthTicks != 0 ? defaults.lengthTicks : metrics.gridTicks;

    PadEvent event;
    event.eventId = nextEventId();
    event.startTick = startTick;
    event.lengthTicks = std::min(requestedLength, metrics.lengthTicks - startTick);
    event.velocity = defaults.velocity;
    event.nudgePercent = defaults.nudgePercent;
    event.key = defaults.key;
    event.panPercent = defaults.panPercent;
    event.sliceNumber = defaults.sliceNumber;

    // Inserting at its sorted place gives the same order as appending and re-sorting, in
    // linear rather than n log n time on a full phrase.
    auto& events = findOrCreatePadPhrase(*pattern, globalPadIndex).events;
    events.insert(std::upper_bound(events.begin(), events.end(), event, eventBefore), event);

    bumpRevision();
    return event.eventId;
}

bool SequencerPatternEngine::removeEvent(std::uint64_t patternId, std::uint64_t eventId)
{
    auto found = findEvent(patternId, eventId);
    if (! found)
        return false;

    auto& events = found.phrase->events;
    events.erase(events.begin() + (found.event - events.data()));
    removeEmptyPhrases(*found.pattern);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::moveEvent(std::uint64_t patternId, std::uint64_t eventId, std::int64_t newStartTick)
{
    auto found = findEvent(patternId, eventId);
    if (! found)
        return false;

    const auto length = patternLengthTicks(*found.pattern);
    if (newStartTick < 0 || newStartTick >= length)
        return false;

    found.event->startTick = newStartTick;
    found.event->lengthTicks = std::min(found.event->lengthTicks, length - newStartTick);
    sortEvents(*found.phrase);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setEventLength(std::uint64_t patternId, std::uint64_t eventId, std::int64_t lengthTicks)
{
    auto found = findEvent(patternId, eventId);
    if (! found || lengthTicks <= 0)
        return false;

    const auto patternLength = patternLengthTicks(*found.pattern);
    if (found.event->startTick >= patternLength)
        return false;

    found.event->lengthTicks = std::min(lengthTicks, patternLength - found.event->startTick);
    bumpRevision();
    return true;
}

template <typename Change>
bool SequencerPatternEngine::changeEvent(std::uint64_t patternId, std::uint64_t eventId, Change&& change)
{
    auto found = findEvent(patternId, eventId);
    if (! found)
        return false;

    change(*found.event);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setEventVelocity(std::uint64_t patternId, std::uint64_t eventId, int velocity)
{
    return isInRange(velocity, 1, 127)
        && changeEvent(patternId, eventId, [velocity](PadEvent& event) { event.velocity = static_cast<std::uint8_t>(velocity); });
}

bool SequencerPatternEngine::setEventNudge(std::uint64_t patternId, std::uint64_t eventId, int nudgePercent)
{
    return isInRange(nudgePercent, -30, 30)
        && changeEvent(patternId, eventId,
                       [nudgePercent](PadEvent& event) { event.nudgePercent = static_cast<std::int8_t>(nudgePercent); });
}

bool SequencerPatternEngine::setEventKey(std::uint64_t patternId, std::uint64_t eventId, int key)
{
    return isInRange(key, 0, 127)
        && changeEvent(patternId, eventId, [key](PadEvent& event) { event.key = static_cast<std::uint8_t>(key); });
}

bool SequencerPatternEngine::setEventPan(std::uint64_t patternId, std::uint64_t eventId, int panPercent)
{
    return isInRange(panPercent, -100, 100)
        && changeEvent(patternId, eventId,
                       [panPercent](PadEvent& event) { event.panPercent = static_cast<std::int8_t>(panPercent); });
}

bool SequencerPatternEngine::setEventSlice(std::uint64_t patternId, std::uint64_t eventId, int sliceNumber)
{
    return isInRange(sliceNumber, 0, 64)
        && changeEvent(patternId, eventId,
                       [sliceNumber](PadEvent& event) { event.sliceNumber = static_cast<std::uint8_t>(sliceNumber); });
}

PatternEventRef SequencerPatternEngine::findEvent(std::uint64_t patternId, std::uint64_t eventId) noexcept
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || eventId == 0)
        return {};

    for (auto& phrase : pattern->padPhrases)
        for (auto& event : phrase.events)
            if (event.eventId == eventId)
                return { pattern, &phrase, &event };

    return {};
}

ConstPatternEventRef SequencerPatternEngine::findEvent(std::uint64_t patternId, std::uint64_t eventId) const noexcept
{
    const auto found = const_cast<SequencerPatternEngine*>(this)->findEvent(patternId, eventId);
    return { found.pattern, found.phrase, found.event };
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
    const auto first = std::lower_bound(phrase->events.begin(), phrase->events.end(), stepTick,
                                        [](const PadEvent& event, std::int64_t tick) { return event.startTick < tick; });
    if (first == phrase->events.end() || first->startTick != stepTick)
        return 0;

    return first->eventId;
}

bool SequencerPatternEngine::toggleStep(std::uint64_t patternId, int globalPadIndex, int step, const PadEventDefaults& defaults)
{
    if (! isValidGlobalPadIndex(globalPadIndex) || ! isValidDefaults(defaults))
        return false;

    const auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidStepIndex(*pattern, step) || ! padBelongsToPattern(*pattern, globalPadIndex))
        return false;

    if (const auto existing = findStepEvent(patternId, globalPadIndex, step); existing != 0)
        return removeEvent(patternId, existing);

    return addEvent(patternId, globalPadIndex, step * patternMetrics(*pattern).gridTicks, defaults) != 0;
}

} // namespace nolk::sequencer
