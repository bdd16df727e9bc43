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

bool isDoublableBarCount(int bars) noexcept
{
    return bars == 1 || bars == 2 || bars == 4 || bars == 8;
}
} // namespace

// Engine ------------------------------------------------------------------------------------

void SequencerPatternEngine::setListener(Listener* newListener) noexcept
{
    listener = newListener;
}

std::uint64_t SequencerPatternEngine::getRevision() const noexcept
{
    return revision;
}

void SequencerPatternEngine::clear()
{
    if (patterns.empty())
        return;

    patterns.clear();
    bumpRevision();
}

// Patterns ----------------------------------------------------------------------------------

std::uint64_t SequencerPatternEngine::createPattern(int groupIndex, const juce::String& name)
{
    if (! isValidGroupIndex(groupIndex))
        return 0;

    Pattern pattern;
    pattern.patternId = nextPatternId();
    pattern.groupIndex = static_cast<std::uint8_t>(groupIndex);
    pattern.name = name;
    patterns.push_back(std::move(pattern));
    bumpRevision();
    return patterns.back().patternId;
}

std::uint64_t SequencerPatternEngine::createPattern(const juce::String& name)
{
    return createPattern(0, name);
}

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

    newPatternId = copy.patternId;
    patterns.push_back(std::move(copy));
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::duplicatePatternInto(std::uint64_t sourcePatternId, std::uint64_t targetPatternId,
                                                  const juce::String& name)
{
    if (patterns.empty() || sourcePatternId == targetPatternId)
        return false;

    auto* target = findPattern(targetPatternId);
    const auto* source = findPattern(sourcePatternId);
    if (target == nullptr || source == nullptr)
        return false;

    Pattern replacement = *source;
    replacement.padPhrases.clear();
    replacement.patternId = target->patternId;
    replacement.name = name.isNotEmpty() ? name : source->name;
    copyPhrasesWithNewIds(*source, replacement);

    *target = std::move(replacement);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::doublePattern(std::uint64_t patternId)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isDoublableBarCount(pattern->bars))
        return false;

    // Worked on a copy so that a refusal leaves even a pattern that needed trimming untouched.
    Pattern doubled = *pattern;
    trimPatternToLength(doubled);

    const auto activeLength = patternLengthTicks(doubled);
    if (activeLength <= 0 || getTotalEventCount(doubled) > maximumEventsToDouble)
        return false;

    const auto newLength = patternMetrics(doubled.bars * 2, doubled.signatureNumerator, doubled.signatureDenominator,
                                          doubled.timing)
                               .lengthTicks;
    if (newLength <= activeLength)
        return false;

    doubled.bars *= 2;
    for (auto& phrase : doubled.padPhrases)
    {
        const auto originalCount = phrase.events.size();
        for (std::size_t index = 0; index < originalCount; ++index)
        {
            const auto original = phrase.events[index];
            if (original.startTick < 0 || original.startTick >= activeLength || original.lengthTicks <= 0)
                continue;

            PadEvent copy = original;
            copy.eventId = nextEventId();
            copy.startTick = original.startTick + activeLength;
            copy.lengthTicks = std::min(original.lengthTicks, newLength - copy.startTick);
            phrase.events.push_back(copy);
        }
        sortEvents(phrase);
    }

    *pattern = std::move(doubled);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::deletePattern(std::uint64_t patternId)
{
    const auto removed = std::erase_if(patterns, [patternId](const Pattern& pattern) { return pattern.patternId == patternId; });
    if (removed == 0)
        return false;

    bumpRevision();
    return true;
}

bool SequencerPatternEngine::hasPattern(std::uint64_t patternId) const noexcept
{
    return findPattern(patternId) != nullptr;
}

Pattern* SequencerPatternEngine::findPattern(std::uint64_t patternId) noexcept
{
    for (auto& pattern : patterns)
        if (pattern.patternId == patternId)
            return &pattern;

    return nullptr;
}

const Pattern* SequencerPatternEngine::findPattern(std::uint64_t patternId) const noexcept
{
    return const_cast<SequencerPatternEngine*>(this)->findPattern(patternId);
}

int SequencerPatternEngine::getPatternCount() const noexcept
{
    return static_cast<int>(patterns.size());
}

std::uint64_t SequencerPatternEngine::getPatternIdAt(int index) const noexcept
{
    if (index < 0 || index >= getPatternCount())
        return 0;

    return patterns[static_cast<std::size_t>(index)].patternId;
}

int SequencerPatternEngine::getPatternCountForGroup(int groupIndex) const noexcept
{
    if (! isValidGroupIndex(groupIndex))
        return 0;

    return static_cast<int>(std::count_if(patterns.begin(), patterns.end(),
                                          [groupIndex](const Pattern& pattern) { return pattern.groupIndex == groupIndex; }));
}

std::uint64_t SequencerPatternEngine::getPatternIdForGroupAt(int groupIndex, int index) const noexcept
{
    if (! isValidGroupIndex(groupIndex) || index < 0)
        return 0;

    int position = 0;
    for (const auto& pattern : patterns)
    {
        if (pattern.groupIndex != groupIndex)
            continue;

        if (position == index)
            return pattern.patternId;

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
    if (pattern == nullptr || ! isValidStepIndex(*pattern, step))
        return 0;

    return step * patternMetrics(*pattern).gridTicks;
}

// Pattern settings --------------------------------------------------------------------------

bool SequencerPatternEngine::setPatternName(std::uint64_t patternId, const juce::String& name)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr)
        return false;

    // Renaming always counts as a change, even to the same name.
    pattern->name = name;
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternGroup(std::uint64_t patternId, int groupIndex)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidGroupIndex(groupIndex))
        return false;

    if (pattern->groupIndex == groupIndex)
        return true;

    // Phrases name pads of the current group; moving them would break that.
    if (! pattern->padPhrases.empty())
        return false;

    pattern->groupIndex = static_cast<std::uint8_t>(groupIndex);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternBars(std::uint64_t patternId, int bars)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || bars <= 0)
        return false;

    const int effectiveBars = effectivePatternBars(bars, pattern->signatureNumerator, pattern->signatureDenominator);
    if (effectiveBars == pattern->bars)
        return true;

    pattern->bars = effectiveBars;
    trimPatternToLength(*pattern);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternSignature(std::uint64_t patternId, int numerator, int denominator)
{
    if (! isValidSignature(numerator, denominator))
        return false;

    auto* pattern = findPattern(patternId);
    if (pattern == nullptr)
        return false;

    const int minimum = minimumPatternBars(numerator, denominator);
    const bool sameSignature = pattern->signatureNumerator == numerator && pattern->signatureDenominator == denominator;
    if (sameSignature && pattern->bars >= minimum)
        return true;

    pattern->signatureNumerator = numerator;
    pattern->signatureDenominator = denominator;
    pattern->bars = std::max(pattern->bars, minimum);
    trimPatternToLength(*pattern);
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternTiming(std::uint64_t patternId, TimingDivision timing)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidTimingDivision(timing))
        return false;

    if (pattern->timing == timing)
        return true;

    // Events keep their ticks; those off the new grid simply belong to no step.
    pattern->timing = timing;
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternSwingPercent(std::uint64_t patternId, int percent)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidSwingPercent(percent))
        return false;

    if (pattern->swingPercent == percent)
        return true;

    pattern->swingPercent = percent;
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternHumanizePercent(std::uint64_t patternId, int percent)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidPercentBelowHundred(percent))
        return false;

    if (pattern->humanizePercent == percent)
        return true;

    pattern->humanizePercent = percent;
    bumpRevision();
    return true;
}

bool SequencerPatternEngine::setPatternProbabilityPercent(std::uint64_t patternId, int percent)
{
    auto* pattern = findPattern(patternId);
    if (pattern == nullptr || ! isValidPercentBelowHundred(percent))
        return false;

    if (pattern->probabilityPercent == percent)
        return true;

    pattern->probabilityPercent = percent;
    bumpRevision();
    return true;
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
    return eventIdCounter++;
}

void SequencerPatternEngine::bumpRevision()
{
    ++revision;
    if (listener != nullptr)
        listener->sequencerPatternEngineChanged();
}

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
    removeEmptyPhrases(pattern);
}

void SequencerPatternEngine::sortEvents(PadPhrase& phrase)
{
    std::sort(phrase.events.begin(), phrase.events.end(), eventBefore);
}

void SequencerPatternEngine::removeEmptyPhrases(Pattern& pattern)
{
    std::erase_if(pattern.padPhrases,
                  [](const PadPhrase& phrase) { return phrase.events.empty() && phrase.probabilityPercent == 0; });
}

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
    return findPadPhrase(const_cast<Pattern&>(pattern), globalPadIndex);
}

int SequencerPatternEngine::getTotalEventCount(const Pattern& pattern) noexcept
{
    std::size_t total = 0;
    for (const auto& phrase : pattern.padPhrases)
        total += phrase.events.size();

    return static_cast<int>(std::min<std::size_t>(total, static_cast<std::size_t>(INT32_MAX)));
}

bool SequencerPatternEngine::isValidStepIndex(const Pattern& pattern, int step) noexcept
{
    return step >= 0 && step < patternMetrics(pattern).stepCount;
}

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
