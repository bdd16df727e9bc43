/*
 * Keeps the list of patterns and carries out edits to whole patterns and their settings. Patterns
 * are held as shared pointers to const, so an edit produces a new Pattern for the slot and leaves
 * alone the one a holder may still be reading. The setters check their arguments, then pass
 * editPattern a function that changes the pattern and answers changed, unchanged or refused. New
 * patterns, phrases and events draw their ids from running counters. Operations that alter the
 * list directly finish with bumpRevision, which advances the revision and calls the listener.
 */
#include "sequencer/SequencerPatternEngine.h"

#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>

namespace nolk::sequencer
{
namespace
{
bool isValidSwingPercent(int percent) noexcept
{
    return percent >= 50 && percent <= 75;
}

bool isValidPercentBelowHundred(int percent) noexcept
{
    return percent >= 0 && percent <= 99;
}

// Doubling these gives 2, 4, 8 or 16 bars. A count such as 3 or 16 is refused.
bool isDoublableBarCount(int bars) noexcept
{
    return bars == 1 || bars == 2 || bars == 4 || bars == 8;
}
} // namespace

// Engine ------------------------------------------------------------------------------------

void SequencerPatternEngine::setListener(Listener* newListener) noexcept
{
    // The pointer is not owned, and null turns the calls off. A listener has to be unset here
    // before it is destroyed.
    listener = newListener;
}

std::uint64_t SequencerPatternEngine::getRevision() const noexcept
{
    return revision;
}

void SequencerPatternEngine::clear()
{
    // Clearing an empty engine is no change, so neither the revision nor the listener is touched.
    // The id counters are left as they are, so ids given out after a clear do not repeat earlier
    // ones.
    if (patterns.empty())
        return;

    patterns.clear();
    bumpRevision();
}

// Patterns ----------------------------------------------------------------------------------

std::uint64_t SequencerPatternEngine::createPattern(int groupIndex, const juce::String& name)
{
    // Refused before an id is drawn; the 0 returned tells the caller that nothing was created.
    if (! isValidGroupIndex(groupIndex))
        return 0;

    Pattern pattern;
    pattern.patternId = nextPatternId();
    pattern.groupIndex = static_cast<std::uint8_t>(groupIndex);
    pattern.name = name;
    // Taken before the pattern is moved away. The listener runs inside addPattern, so it hears of
    // the new pattern before the caller has its id.
    const auto id = pattern.patternId;
    addPattern(std::move(pattern));
    return id;
}

std::uint64_t SequencerPatternEngine::createPattern(const juce::String& name)
{
    return createPattern(0, name);
}

// The copy keeps the source's settings, name and group included, and goes to the end of the list.
// Phrases and events receive new ids, so no id is shared with the source. On failure newPatternId
// is 0.
bool SequencerPatternEngine::duplicatePattern(std::uint64_t patternId, std::uint64_t& newPatternId)
{
    newPatternId = 0;
    const auto* source = findPattern(patternId);
    if (source == nullptr)
        return false;

    Pattern copy = *source;
    copy.padPhrases.clear();
    copy.patternId = nextPatternId();
    copyPhrasesWithNewIds(*source, copy);

    // Set before addPattern, so the output already holds the id when the listener is called.
    newPatternId = copy.patternId;
    addPattern(std::move(copy));
    return true;
}

// Replaces the target's content while keeping its id and its place in the list. Group, bars,
// signature and timing all come from the source. Anyone still holding the old target through
// sharedPattern keeps the old version.
bool SequencerPatternEngine::duplicatePatternInto(std::uint64_t sourcePatternId, std::uint64_t targetPatternId,
                                                  const juce::String& name)
{
    // With equal ids there would be nothing to copy, and the phrases would merely lose their ids.
    if (patterns.empty() || sourcePatternId == targetPatternId)
        return false;

    // The slot pointer leads into the vector, so nothing may add or remove patterns before the new
    // version is stored through it.
    auto* target = findSlot(targetPatternId);
    const auto source = sharedPattern(sourcePatternId);
    if (target == nullptr || source == nullptr)
        return false;

    Pattern replacement = *source;
    replacement.padPhrases.clear();
    replacement.patternId = targetPatternId;
    // Without a name from the caller the target takes the source's name and loses its own.
    replacement.name = name.isNotEmpty() ? name : source->name;
    copyPhrasesWithNewIds(*source, replacement);

    *target = std::make_shared<const Pattern>(std::move(replacement));
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::doublePattern(std::uint64_t patternId)
{
    // A refusal leaves even a pattern that needed trimming untouched: the edit works on a copy.
    return editPattern(patternId, [this](Pattern& doubled) {
        if (! isDoublableBarCount(doubled.bars))
            return Edit::refused;
        // Trimming comes first so that events outside the pattern do not count against the limit
        // below and the kept ones end within the old length.
        trimPatternToLength(doubled);

        const auto activeLength = patternLengthTicks(doubled);
        if (activeLength <= 0 || getTotalEventCount(doubled) > maximumEventsToDouble)
            return Edit::refused;

        // The new length is asked for with the doubled bar count instead of being assumed to be
        // twice the old one. If it does not grow there is no room for the copies, and the edit is
        // refused.
        const auto newLength = patternMetrics(doubled.bars * 2, doubled.signatureNumerator,
                                              doubled.signatureDenominator, doubled.timing)
                                   .lengthTicks;
        if (newLength <= activeLength)
            return Edit::refused;

        doubled.bars *= 2;
        for (auto& phrase : doubled.padPhrases)
        {
            // Fixed before the loop because the copies are appended to the same list; reading the
            // size each time would copy the copies too.
            const auto originalCount = phrase.events.size();
            for (std::size_t index = 0; index < originalCount; ++index)
            {
                // Taken by value, since push_back may move the list's storage and leave a
                // reference dangling.
                const auto original = phrase.events[index];
                // An event without a positive length stays where it is and simply gets no copy.
                if (original.startTick < 0 || original.startTick >= activeLength || original.lengthTicks <= 0)
                    continue;

                PadEvent copy = original;
                copy.eventId = nextEventId();
                copy.startTick = original.startTick + activeLength;
                // With an old length of 3840 and a new one of 7680, an event at 3600 is copied to
                // 7440 and may last at most 240 ticks.
                copy.lengthTicks = std::min(original.lengthTicks, newLength - copy.startTick);
                phrase.events.push_back(copy);
            }
            // The copies were appended behind the originals, so the phrase is put back into the
            // order given by eventBefore.
            sortEvents(phrase);
        }
        return Edit::changed;
    });
}

bool SequencerPatternEngine::deletePattern(std::uint64_t patternId)
{
    // The pattern leaves the list, but holders of a pointer from sharedPattern keep it alive. An
    // unknown id removes nothing and does not move the revision.
    const auto removed = std::erase_if(
        patterns, [patternId](const std::shared_ptr<const Pattern>& pattern) { return pattern->patternId == patternId; });
    if (removed == 0)
        return false;

    bumpRevision();
    return true;
}

bool SequencerPatternEngine::hasPattern(std::uint64_t patternId) const noexcept
{
    return findPattern(patternId) != nullptr;
}

// The plain pointer is good only while the engine keeps this version; deleting or replacing the
// pattern can free it. Code that needs it for longer should take sharedPattern.
const Pattern* SequencerPatternEngine::findPattern(std::uint64_t patternId) const noexcept
{
    for (const auto& pattern : patterns)
        if (pattern->patternId == patternId)
            return pattern.get();

    return nullptr;
}

// Returns a share in the ownership, so the caller keeps this exact version even after the engine
// has replaced or deleted it.
std::shared_ptr<const Pattern> SequencerPatternEngine::sharedPattern(std::uint64_t patternId) const noexcept
{
    for (const auto& pattern : patterns)
        if (pattern->patternId == patternId)
            return pattern;

    return nullptr;
}

// Gives the place in the list, not the pattern, so that a caller can put a new version there. The
// pointer is invalid once the vector grows or loses an element.
std::shared_ptr<const Pattern>* SequencerPatternEngine::findSlot(std::uint64_t patternId) noexcept
{
    for (auto& pattern : patterns)
        if (pattern->patternId == patternId)
            return &pattern;

    return nullptr;
}

// Does not check the id: it must not be in use yet, because the find methods stop at the first
// match and would hide a second pattern with the same id.
void SequencerPatternEngine::addPattern(Pattern pattern)
{
    patterns.push_back(std::make_shared<const Pattern>(std::move(pattern)));
    bumpRevision();
}

int SequencerPatternEngine::getPatternCount() const noexcept
{
    return static_cast<int>(patterns.size());
}

// The index is a position in the list, so deleting a pattern shifts those after it. An index out
// of range gives 0.
std::uint64_t SequencerPatternEngine::getPatternIdAt(int index) const noexcept
{
    if (index < 0 || index >= getPatternCount())
        return 0;

    return patterns[static_cast<std::size_t>(index)]->patternId;
}

int SequencerPatternEngine::getPatternCountForGroup(int groupIndex) const noexcept
{
    if (! isValidGroupIndex(groupIndex))
        return 0;

    return static_cast<int>(std::count_if(patterns.begin(), patterns.end(), [groupIndex](const auto& pattern) {
        return pattern->groupIndex == groupIndex;
    }));
}

std::uint64_t SequencerPatternEngine::getPatternIdForGroupAt(int groupIndex, int index) const noexcept
{
    if (! isValidGroupIndex(groupIndex) || index < 0)
        return 0;

    // Counts only patterns of the wanted group. With groups 0, 1, 1 in the list, index 1 of group
    // 1 is the third pattern.
    int position = 0;
    for (const auto& pattern : patterns)
    {
        if (pattern->groupIndex != groupIndex)
            continue;

        if (position == index)
            return pattern->patternId;

        ++position;
    }
    return 0;
}

std::int64_t SequencerPatternEngine::getPatternLengthTicks(std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern(patternId);
    return pattern != nullptr ? patternLengthTicks(*pattern) : 0;
}

int SequencerPatternEngine::getPatternStepCount(std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern(patternId);
    return pattern != nullptr ? patternMetrics(*pattern).stepCount : 0;
}

std::int64_t SequencerPatternEngine::getStepStartTick(std::uint64_t patternId, int step) const noexcept
{
    const auto* pattern = findPattern(patternId);
    // Step 0 also starts at tick 0, so a result of 0 does not tell the caller whether the pattern
    // and step exist.
    if (pattern == nullptr || ! isValidStepIndex(*pattern, step))
        return 0;

    // With a grid of 240 ticks, step 3 starts at tick 720.
    return step * patternMetrics(*pattern).gridTicks;
}

// Pattern settings --------------------------------------------------------------------------

bool SequencerPatternEngine::setPatternName(std::uint64_t patternId, const juce::String& name)
{
    // Renaming always counts as a change, even to the same name.
    return editPattern(patternId, [&name](Pattern& pattern) {
        pattern.name = name;
        return Edit::changed;
    });
}

bool SequencerPatternEngine::setPatternGroup(std::uint64_t patternId, int groupIndex)
{
    if (! isValidGroupIndex(groupIndex))
        return false;

    return editPattern(patternId, [groupIndex](Pattern& pattern) {
        // Tested before the phrases, so setting the group a pattern already has counts as
        // unchanged even when it holds phrases.
        if (pattern.groupIndex == groupIndex)
            return Edit::unchanged;
        // Phrases name pads of the current group; moving them would break that.
        if (! pattern.padPhrases.empty())
            return Edit::refused;
        pattern.groupIndex = static_cast<std::uint8_t>(groupIndex);
        return Edit::changed;
    });
}

bool SequencerPatternEngine::setPatternBars(std::uint64_t patternId, int bars)
{
    if (bars <= 0)
        return false;

    return editPattern(patternId, [bars](Pattern& pattern) {
        // The request is adjusted to the signature before it is compared, so asking for a count
        // that ends up as the present one is no change.
        const int effectiveBars = effectivePatternBars(bars, pattern.signatureNumerator, pattern.signatureDenominator);
        if (effectiveBars == pattern.bars)
            return Edit::unchanged;
        pattern.bars = effectiveBars;
        // Events beyond a shorter length are lost for good; raising the bar count again does not
        // bring them back.
        trimPatternToLength(pattern);
        return Edit::changed;
    });
}

bool SequencerPatternEngine::setPatternSignature(std::uint64_t patternId, int numerator, int denominator)
{
    if (! isValidSignature(numerator, denominator))
        return false;

    return editPattern(patternId, [numerator, denominator](Pattern& pattern) {
        const int minimum = minimumPatternBars(numerator, denominator);
        const bool sameSignature =
            pattern.signatureNumerator == numerator && pattern.signatureDenominator == denominator;
        // The same signature still counts as a change when the pattern has fewer bars than that
        // signature requires.
        if (sameSignature && pattern.bars >= minimum)
            return Edit::unchanged;
        pattern.signatureNumerator = numerator;
        pattern.signatureDenominator = denominator;
        // The bar count is only ever raised here: with a minimum of 2, a pattern of 1 bar becomes
        // 2 and one of 4 stays 4.
        pattern.bars = std::max(pattern.bars, minimum);
        // Bars of the new signature can be shorter, so events may now lie past the end even though
        // no bar was removed.
        trimPatternToLength(pattern);
        return Edit::changed;
    });
}

bool SequencerPatternEngine::setPatternTiming(std::uint64_t patternId, TimingDivision timing)
{
    if (! isValidTimingDivision(timing))
        return false;

    // Events keep their ticks; those off the new grid simply belong to no step.
    return editPattern(patternId, [timing](Pattern& pattern) {
        if (pattern.timing == timing)
            return Edit::unchanged;
        pattern.timing = timing;
        return Edit::changed;
    });
}

namespace
{
// The change of one percent member of a pattern.
template <typename Edit>
Edit setPercent(std::int32_t& member, int percent)
{
    if (member == percent)
        return Edit::unchanged;
    member = percent;
    return Edit::changed;
}
} // namespace

bool SequencerPatternEngine::setPatternSwingPercent(std::uint64_t patternId, int percent)
{
    // The range is tested first, so a percent outside 50..75 returns false without an edit being
    // started.
    return isValidSwingPercent(percent) && editPattern(patternId, [percent](Pattern& pattern) {
               return setPercent<Edit>(pattern.swingPercent, percent);
           });
}

bool SequencerPatternEngine::setPatternHumanizePercent(std::uint64_t patternId, int percent)
{
    // Zero is accepted and 100 is not.
    return isValidPercentBelowHundred(percent) && editPattern(patternId, [percent](Pattern& pattern) {
               return setPercent<Edit>(pattern.humanizePercent, percent);
           });
}

bool SequencerPatternEngine::setPatternProbabilityPercent(std::uint64_t patternId, int percent)
{
    return isValidPercentBelowHundred(percent) && editPattern(patternId, [percent](Pattern& pattern) {
               return setPercent<Edit>(pattern.probabilityPercent, percent);
           });
}

// Internals ---------------------------------------------------------------------------------

std::uint64_t SequencerPatternEngine::nextPatternId() noexcept
{
    return patternIdCounter++;
}

std::uint64_t SequencerPatternEngine::nextPhraseId() noexcept
{
    return phraseIdCounter++;
}

std::uint64_t SequencerPatternEngine::nextEventId() noexcept
{
    // The counter serves the whole engine and not one pattern, so events drawn from it in
    // different patterns get different ids.
    return eventIdCounter++;
}

// Call this only after the change is in place. The listener runs at once, within the call, and may
// read the engine; it then finds the new revision and the new content.
void SequencerPatternEngine::bumpRevision()
{
    ++revision;
    if (listener != nullptr)
        listener->sequencerPatternEngineChanged();
}

// Brings the events back inside the pattern's present length. At a length of 3840, an event at
// 3840 is removed, and one at 3600 lasting 480 is cut to 240. Removal must come before cutting: it
// guarantees that at least one tick is left between each remaining start and the end.
void SequencerPatternEngine::trimPatternToLength(Pattern& pattern)
{
    const auto length = patternLengthTicks(pattern);
    for (auto& phrase : pattern.padPhrases)
    {
        std::erase_if(phrase.events,
                      [length](const PadEvent& event) { return event.startTick < 0 || event.startTick >= length; });
        for (auto& event : phrase.events)
            event.lengthTicks = std::min(event.lengthTicks, length - event.startTick);

        sortEvents(phrase);
    }
    // Runs last, since the removal above may have taken a phrase's final event.
    removeEmptyPhrases(pattern);
}

// std::sort does not keep the order of equal elements, so any tie has to be settled by eventBefore
// itself.
void SequencerPatternEngine::sortEvents(PadPhrase& phrase)
{
    std::sort(phrase.events.begin(), phrase.events.end(), eventBefore);
}

void SequencerPatternEngine::removeEmptyPhrases(Pattern& pattern)
{
    // A phrase with a probability other than 0 is kept without events, because dropping it would
    // lose that setting.
    std::erase_if(pattern.padPhrases,
                  [](const PadPhrase& phrase) { return phrase.events.empty() && phrase.probabilityPercent == 0; });
}

// The reference leads into padPhrases and is invalid once a phrase is added or removed. The pad
// index must be checked by the caller, as it is narrowed to eight bits here: 300 would be stored
// as 44.
PadPhrase& SequencerPatternEngine::findOrCreatePadPhrase(Pattern& pattern, int globalPadIndex)
{
    if (auto* phrase = findPadPhrase(pattern, globalPadIndex))
        return *phrase;

    PadPhrase phrase;
    phrase.phraseId = nextPhraseId();
    phrase.globalPadIndex = static_cast<std::uint8_t>(globalPadIndex);
    pattern.padPhrases.push_back(std::move(phrase));
    return pattern.padPhrases.back();
}

PadPhrase* SequencerPatternEngine::findPadPhrase(Pattern& pattern, int globalPadIndex) noexcept
{
    for (auto& phrase : pattern.padPhrases)
        if (phrase.globalPadIndex == globalPadIndex)
            return &phrase;

    return nullptr;
}

const PadPhrase* SequencerPatternEngine::findPadPhrase(const Pattern& pattern, int globalPadIndex) noexcept
{
    // The cast selects the overload above, which only reads, and the result becomes const again on
    // return. Without the cast the function would call itself endlessly.
    return findPadPhrase(const_cast<Pattern&>(pattern), globalPadIndex);
}

int SequencerPatternEngine::getTotalEventCount(const Pattern& pattern) noexcept
{
    std::size_t total = 0;
    for (const auto& phrase : pattern.padPhrases)
        total += phrase.events.size();

    // Capped before the conversion, so a huge total cannot turn into a negative count.
    return static_cast<int>(std::min<std::size_t>(total, static_cast<std::size_t>(INT32_MAX)));
}

bool SequencerPatternEngine::isValidStepIndex(const Pattern& pattern, int step) noexcept
{
    return step >= 0 && step < patternMetrics(pattern).stepCount;
}

// Appends to the target, so callers clear its phrases first. Source and target must be different
// objects, or the loop would grow the list it walks. Phrase members are carried over one by one: a
// member added to PadPhrase has to be copied here too, whereas events are copied whole.
void SequencerPatternEngine::copyPhrasesWithNewIds(const Pattern& source, Pattern& target)
{
    target.padPhrases.reserve(source.padPhrases.size());
    for (const auto& sourcePhrase : source.padPhrases)
    {
        PadPhrase phrase;
        phrase.phraseId = nextPhraseId();
        phrase.globalPadIndex = sourcePhrase.globalPadIndex;
        phrase.probabilityPercent = sourcePhrase.probabilityPercent;
        phrase.events.reserve(sourcePhrase.events.size());
        // New ids rise along the source order, so the copies stay sorted.
        for (const auto& sourceEvent : sourcePhrase.events)
        {
            PadEvent event = sourceEvent;
            event.eventId = nextEventId();
            phrase.events.push_back(event);
        }
        target.padPhrases.push_back(std::move(phrase));
    }
}

} // namespace nolk::sequencer
