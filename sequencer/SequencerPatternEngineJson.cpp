/*
 * Turns the engine's whole content into a JSON tree and back. Saving builds one object per
 * pattern, leaves out phrases and events that would not survive a load, and adds the three next
 * ids. Loading reads into a separate list, skips unusable elements, and replaces the engine's
 * content only once everything has been read, so a failed load changes nothing. The highest ids
 * met on the way go into the reading of the stored counters. restoreKeptContent puts content back
 * by sharing the patterns, without any JSON.
 */
#include "sequencer/SequencerPatternEngine.h"

#include "sequencer/InclusiveRange.h"
#include "sequencer/PadEventJson.h"
#include "sequencer/PatternStateJson.h"
#include "sequencer/SequencerJsonReaders.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <optional>

// The "PatternEngine" object of the sequencer state.

namespace nolk::sequencer
{
namespace
{
namespace patternKey
{
// These names are the stored format. Renaming one makes existing documents read as if the member
// were absent, mostly without an error, because many readers have a fallback.
const juce::Identifier patterns { "patterns" };
const juce::Identifier nextPatternId { "nextPatternId" };
const juce::Identifier nextPhraseId { "nextPhraseId" };
const juce::Identifier nextEventId { "nextEventId" };

const juce::Identifier patternId { "patternId" };
const juce::Identifier groupIndex { "groupIndex" };
const juce::Identifier name { "name" };
const juce::Identifier bars { "bars" };
const juce::Identifier signatureNumerator { "signatureNumerator" };
const juce::Identifier signatureDenominator { "signatureDenominator" };
const juce::Identifier timing { "timing" };
const juce::Identifier swingPercent { "swingPercent" };
const juce::Identifier humanizePercent { "humanizePercent" };
// Used in pattern objects and in phrase objects alike.
const juce::Identifier probabilityPercent { "probabilityPercent" };
const juce::Identifier padPhrases { "padPhrases" };

const juce::Identifier phraseId { "phraseId" };
const juce::Identifier globalPadIndex { "globalPadIndex" };
const juce::Identifier events { "events" };

// Event members are read with these two names but written by writePadEventFields, so both places
// have to agree.
const juce::Identifier startTick { "startTick" };
const juce::Identifier lengthTicks { "lengthTicks" };
} // namespace patternKey

// Reading -----------------------------------------------------------------------------------

struct HighestLoadedIds
{
    // Only elements that are kept raise these values; 0 means that none was loaded.
    std::uint64_t pattern { 0 };
    std::uint64_t phrase { 0 };
    std::uint64_t event { 0 };
};


// The pattern's settings, or nothing when the pattern is to be skipped.
std::optional<Pattern> readPatternSettings(const juce::var& object)
{
    Pattern pattern;
    pattern.patternId = readJsonId(jsonMember(object, patternKey::patternId));
    pattern.name = readJsonText(jsonMember(object, patternKey::name));

    // The second arguments are fallbacks: two bars of 4/4 in sixteenths, with swing at 50 and both
    // percentages at 0.
    const int bars = readJsonInt32(jsonMember(object, patternKey::bars), 2);
    const int numerator = readJsonInt32(jsonMember(object, patternKey::signatureNumerator), 4);
    const int denominator = readJsonInt32(jsonMember(object, patternKey::signatureDenominator), 4);
    const int timing = readJsonInt32(jsonMember(object, patternKey::timing), static_cast<int>(TimingDivision::Sixteenth));
    const int swing = readJsonInt32(jsonMember(object, patternKey::swingPercent), 50);
    const int humanize = readJsonInt32(jsonMember(object, patternKey::humanizePercent), 0);
    const int probability = readJsonInt32(jsonMember(object, patternKey::probabilityPercent), 0);

    // A setting out of range drops the whole pattern instead of being clamped: a swing of 80 skips
    // it, and the load goes on with the next one.
    if (pattern.patternId == 0 || ! isInRange(bars, 1, 64) || ! isValidSignature(numerator, denominator)
        || ! isValidTimingDivision(static_cast<TimingDivision>(timing)) || ! isInRange(swing, 50, 75)
        || ! isInRange(humanize, 0, 99) || ! isInRange(probability, 0, 99))
        return std::nullopt;

    // Too few bars for the signature are raised, not refused. This must be settled before the
    // phrases are read, since the pattern's length decides which events fit.
    pattern.bars = std::max(bars, minimumPatternBars(numerator, denominator));
    pattern.signatureNumerator = numerator;
    pattern.signatureDenominator = denominator;
    pattern.timing = static_cast<TimingDivision>(timing);
    pattern.swingPercent = swing;
    pattern.humanizePercent = humanize;
    pattern.probabilityPercent = probability;
    return pattern;
}

std::optional<PadEvent> readEvent(const juce::var& object, const PatternMetrics& metrics)
{
    // An event without a start goes to tick 0, and one without a length gets a grid step.
    const auto startTick = readJsonTick(jsonMember(object, patternKey::startTick), 0);
    const auto lengthTicks = readJsonTick(jsonMember(object, patternKey::lengthTicks), metrics.gridTicks);

    PadEvent event;
    if (! readPadEventFields(object, event) || ! startTick.has_value() || ! lengthTicks.has_value())
        return std::nullopt;

    // An event starting outside the pattern is dropped, while one that only reaches past the end
    // is shortened. With 1000 ticks, a start of 1000 is dropped; a start of 900 with length 300 is
    // kept with 100.
    if (*startTick < 0 || *startTick >= metrics.lengthTicks || *lengthTicks <= 0)
        return std::nullopt;

    event.startTick = *startTick;
    event.lengthTicks = std::min(*lengthTicks, metrics.lengthTicks - *startTick);
    return event;
}

// Reads the phrases into the pattern. False when a phrase lies outside the pattern's group,
// which fails the whole load.
bool readPhrases(const juce::var& patternObject, Pattern& pattern, std::optional<int>& group, HighestLoadedIds& highest)
{
    const auto* phraseElements = jsonArrayMember(patternObject, patternKey::padPhrases);
    if (phraseElements == nullptr)
        return true;

    // Needs the pattern's settings in place, because length and grid come from them.
    const auto metrics = patternMetrics(pattern);
    // Counts over all phrases of the pattern, as the cap does.
    int keptEvents = 0;

    for (const auto& phraseObject : *phraseElements)
    {
        if (! isJsonObject(phraseObject))
            continue;

        PadPhrase phrase;
        phrase.phraseId = readJsonId(jsonMember(phraseObject, patternKey::phraseId));
        const auto pad = readJsonInt32(jsonMember(phraseObject, patternKey::globalPadIndex));
        const int probability = readJsonInt32(jsonMember(phraseObject, patternKey::probabilityPercent), 0);
        // An unusable phrase is skipped before its group is looked at, so it cannot fail the load.
        if (phrase.phraseId == 0 || ! pad.has_value() || ! isValidGlobalPadIndex(*pad) || ! isInRange(probability, 0, 99))
            continue;

        // Tested before the events: a phrase of another group fails the load even when empty.
        const int padGroup = groupIndexFromGlobalPadIndex(*pad);
        // The first usable phrase settles a group that was not stored, even if that phrase is
        // dropped below for being empty.
        if (! group.has_value())
            group = padGroup;
        else if (*group != padGroup)
            return false;

        phrase.globalPadIndex = static_cast<std::uint8_t>(*pad);
        phrase.probabilityPercent = probability;

        if (const auto* eventElements = jsonArrayMember(phraseObject, patternKey::events))
        {
            for (const auto& eventObject : *eventElements)
            {
                // Playback refuses patterns above the cap, so the loader keeps the first
                // events in document order, as addEvent would have.
                if (keptEvents >= SequencerPatternEngine::maximumEventsPerPattern)
                    break;

                if (! isJsonObject(eventObject))
                    continue;

                if (auto event = readEvent(eventObject, metrics))
                {
                    highest.event = std::max(highest.event, event->eventId);
                    phrase.events.push_back(*event);
                    // Only events that could be read count towards the cap; skipped elements do
                    // not use it up.
                    ++keptEvents;
                }
            }
        }

        // The same rule as in saving: a phrase needs an event or a probability. Once the cap is
        // reached, later phrases therefore stay only if they have a probability.
        if (phrase.events.empty() && phrase.probabilityPercent == 0)
            continue;

        // Document order is not relied on. addEvent and findStepEvent search by halves and would
        // miss places in an unsorted phrase.
        std::sort(phrase.events.begin(), phrase.events.end(), eventBefore);
        highest.phrase = std::max(highest.phrase, phrase.phraseId);
        pattern.padPhrases.push_back(std::move(phrase));
    }
    return true;
}
} // namespace

juce::var SequencerPatternEngine::saveToVar() const
{
    juce::Array<juce::var> patternArray;
    patternArray.ensureStorageAllocated(static_cast<int>(patterns.size()));
    for (const auto& pattern : patterns)
        patternArray.add(patternstate::patternVar(*pattern));
    return patternstate::engineVar(*this, std::move(patternArray));
}

// Writing -----------------------------------------------------------------------------------

namespace patternstate
{

// Mirrors the tests in readEvent, so that an event is written only if its start and length would
// be accepted again with the same pattern length.
bool isWritten(const PadEvent& event, std::int64_t patternLength) noexcept
{
    return event.startTick >= 0 && event.startTick < patternLength && event.lengthTicks > 0;
}

juce::var eventVar(const PadEvent& event, std::int64_t patternLength)
{
    // The var returned below takes a counted reference to the object and so owns it; no delete is
    // needed here or in the other builders.
    auto* object = new juce::DynamicObject();
    // Callers check isWritten first; for an event past the end this minimum would be 0 or
    // negative. In 1000 ticks, length 300 at tick 900 is written as 100.
    writePadEventFields(*object, event, std::min(event.lengthTicks, patternLength - event.startTick));
    return juce::var(object);
}

bool isWritten(const PadPhrase& phrase, std::int64_t patternLength) noexcept
{
    // A probability alone is enough, so such a phrase is written even when its event list comes
    // out empty.
    return phrase.probabilityPercent != 0
           || std::any_of(phrase.events.begin(), phrase.events.end(),
                          [patternLength](const PadEvent& event) { return isWritten(event, patternLength); });
}

juce::var phraseVar(const PadPhrase& phrase, juce::Array<juce::var> events)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(patternKey::phraseId, jsonIdValue(phrase.phraseId));
    object->setProperty(patternKey::globalPadIndex, static_cast<int>(phrase.globalPadIndex));
    object->setProperty(patternKey::probabilityPercent, phrase.probabilityPercent);
    object->setProperty(patternKey::events, std::move(events));
    return juce::var(object);
}

// Takes the phrases ready made; the overload with one argument below picks and builds them first.
juce::var patternVar(const Pattern& pattern, juce::Array<juce::var> phrases)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(patternKey::patternId, jsonIdValue(pattern.patternId));
    object->setProperty(patternKey::groupIndex, static_cast<int>(pattern.groupIndex));
    object->setProperty(patternKey::name, pattern.name);
    object->setProperty(patternKey::bars, pattern.bars);
    object->setProperty(patternKey::signatureNumerator, pattern.signatureNumerator);
    object->setProperty(patternKey::signatureDenominator, pattern.signatureDenominator);
    // Stored as the enum's number, which makes the values of TimingDivision part of the format:
    // renumbering them changes the meaning of saved patterns.
    object->setProperty(patternKey::timing, static_cast<int>(pattern.timing));
    object->setProperty(patternKey::swingPercent, pattern.swingPercent);
    object->setProperty(patternKey::humanizePercent, pattern.humanizePercent);
    object->setProperty(patternKey::probabilityPercent, pattern.probabilityPercent);
    object->setProperty(patternKey::padPhrases, std::move(phrases));
    return juce::var(object);
}

juce::var engineVar(const SequencerPatternEngine& engine, juce::Array<juce::var> patterns)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(patternKey::patterns, std::move(patterns));
    // The counters are stored because the content cannot give them back. After patterns 1 to 5 are
    // made and 5 is deleted, the highest id present is 4, but the next one is still 6.
    const auto next = engine.nextIds();
    object->setProperty(patternKey::nextPatternId, jsonIdValue(next.pattern));
    object->setProperty(patternKey::nextPhraseId, jsonIdValue(next.phrase));
    object->setProperty(patternKey::nextEventId, jsonIdValue(next.event));
    return juce::var(object);
}

juce::var patternVar(const Pattern& pattern)
{
    // One length serves both the choice of events and the cutting of their lengths, so the two
    // cannot disagree.
    const auto length = patternMetrics(pattern).lengthTicks;
    juce::Array<juce::var> phrases;
    for (const auto& phrase : pattern.padPhrases)
    {
        if (! isWritten(phrase, length))
            continue;
        juce::Array<juce::var> events;
        events.ensureStorageAllocated(static_cast<int>(phrase.events.size()));
        for (const auto& event : phrase.events)
            if (isWritten(event, length))
                events.add(eventVar(event, length));
        phrases.add(phraseVar(phrase, std::move(events)));
    }
    return patternVar(pattern, std::move(phrases));
}

} // namespace patternstate

bool SequencerPatternEngine::loadFromVar(const juce::var& value)
{
    if (! isJsonObject(value))
        return false;

    std::vector<std::shared_ptr<const Pattern>> loaded;
    HighestLoadedIds highest;

    // An object without a pattern array is accepted and leaves the engine with no patterns.
    if (const auto* patternElements = jsonArrayMember(value, patternKey::patterns))
    {
        for (const auto& patternObject : *patternElements)
        {
            if (! isJsonObject(patternObject))
                continue;

            auto pattern = readPatternSettings(patternObject);
            if (! pattern.has_value())
                continue;

            // Older documents carry no group; it is then taken from the first valid phrase.
            std::optional<int> group;
            // An invalid stored group is treated like an absent one. A valid one binds the
            // phrases: a usable phrase from another group fails the load.
            if (const auto storedGroup = readJsonInt32(jsonMember(patternObject, patternKey::groupIndex));
                storedGroup.has_value() && isValidGroupIndex(*storedGroup))
                group = *storedGroup;

            // Nothing has been assigned to the engine yet, so leaving here keeps its patterns,
            // counters and revision.
            if (! readPhrases(patternObject, *pattern, group, highest))
                return false;

            // With neither a stored group nor a usable phrase, the pattern lands in group 0.
            pattern->groupIndex = static_cast<std::uint8_t>(group.value_or(0));
            highest.pattern = std::max(highest.pattern, pattern->patternId);
            loaded.push_back(std::make_shared<const Pattern>(std::move(*pattern)));
        }
    }

    // No failure is possible from here on. The revision comes last because the listener is told at
    // once and must find patterns and counters that belong together.
    patterns = std::move(loaded);
    patternIdCounter = readJsonIdCounter(jsonMember(value, patternKey::nextPatternId), highest.pattern);
    phraseIdCounter = readJsonIdCounter(jsonMember(value, patternKey::nextPhraseId), highest.phrase);
    eventIdCounter = readJsonIdCounter(jsonMember(value, patternKey::nextEventId), highest.event);
    bumpRevision();
    return true;
}

void SequencerPatternEngine::restoreKeptContent(const Kept& kept)
{
    // Copies the pointers, not the patterns. Later edits put new objects in the engine's slots, so
    // the kept value stays as it is and can be restored again.
    patterns = kept.patterns;
    patternIdCounter = kept.nextIds.pattern;
    phraseIdCounter = kept.nextIds.phrase;
    eventIdCounter = kept.nextIds.event;
    // The revision moves on instead of returning to an earlier number, so stamps taken before the
    // restore do not match the content put back.
    bumpRevision();
}

} // namespace nolk::sequencer
