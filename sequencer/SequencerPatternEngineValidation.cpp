/*
 * Checks the whole pattern engine and gathers the findings in one result instead of stopping at
 * the first. The entry point tests the grid table once, then walks the patterns by index, and each
 * pattern found has its own fields checked before its phrases and their events. Sets of ids
 * created at the start of a run go along from pattern to pattern, so an id used twice is noticed
 * even when the two uses lie in different patterns.
 */
#include "sequencer/SequencerValidation.h"

#include "sequencer/InclusiveRange.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerValidationRules.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/TimeSignature.h"

#include <array>

// The pattern engine's checks: the grid table, patterns, their phrases and events. Every
// finding here is an error.

namespace nolk::sequencer
{
using namespace validation;

namespace
{
using Code = SequencerValidationCode;

void validateGridTable(SequencerValidationResult& result)
{
    // The position in this array is the numeric value of the TimingDivision, so value 0 must give
    // 96 ticks and value 7 must give 8. Reordering the enumerators or changing gridTicks without
    // changing this table produces findings here.
    constexpr std::array<std::int64_t, 9> expectedTicks { 96, 64, 48, 32, 24, 16, 12, 8, 24 };
    for (int value = 0; value < static_cast<int>(expectedTicks.size()); ++value)
    {
        const auto division = static_cast<TimingDivision>(value);
        if (gridTicks(division) != expectedTicks[static_cast<std::size_t>(value)])
            result.addError(Code::InvalidValue, juce::String("Timing grid contract failed for ") + timingDivisionName(division));
    }
}

void validatePatternFields(SequencerValidationResult& result, const Pattern& pattern)
{
    const auto metrics = patternMetrics(pattern);
    // Adds a finding when the condition is true, so the calls below state the broken case. They
    // don't exclude each other: 0 bars and 80 percent swing give two findings or more.
    const auto check = [&result](bool broken, const char* message) {
        if (broken)
            result.addError(Code::InvalidValue, message);
    };
    check(! isValidGroupIndex(pattern.groupIndex), "Pattern has invalid groupIndex");
    check(! isInRange(pattern.bars, 1, 64), "Pattern has bars outside 1..64");
    check(! isValidSignature(pattern.signatureNumerator, pattern.signatureDenominator), "Pattern has invalid signature");
    check(! isValidTimingDivision(pattern.timing), "Pattern has invalid timing division");
    check(! isInRange(pattern.swingPercent, 50, 75), "Pattern has swingPercent outside 50..75");
    check(! isInRange(pattern.humanizePercent, 0, 99), "Pattern has humanizePercent outside 0..99");
    check(! isInRange(pattern.probabilityPercent, 0, 99), "Pattern has probabilityPercent outside 0..99");
    check(pattern.bars < metrics.minimumBars, "Pattern has fewer bars than its time signature minimum");
    check(metrics.lengthTicks <= 0, "Pattern has non-positive patternTicks");
}

// Ids seen so far in one validation run. They must outlive the loop over the patterns, or repeats
// between patterns would go unnoticed.
struct PatternEngineIds
{
    IdSet patterns;
    IdSet phrases;
    IdSet events; // across all patterns
};

void validatePhrases(SequencerValidationResult& result, const Pattern& pattern, PatternEngineIds& ids)
{
    const auto lengthTicks = patternMetrics(pattern).lengthTicks;
    // Starts empty for each pattern, because the same pad may well have a phrase in several
    // patterns, just not two in one.
    std::unordered_set<int> padsOfPattern;
    for (const auto& phrase : pattern.padPhrases)
    {
        validateUniqueNonZero(result, ids.phrases, phrase.phraseId, "PadPhrase");
        const int pad = phrase.globalPadIndex;
        // The group question is asked only of a valid pad index, so a bad index gives one finding
        // here, not two.
        if (! isValidGlobalPadIndex(pad))
            result.addError(Code::InvalidValue, "PadPhrase has invalid globalPadIndex");
        else if (! globalPadIndexBelongsToGroup(pad, pattern.groupIndex))
            result.addError(Code::BadReference, "PadPhrase belongs to a different group than its Pattern");
        if (! isInRange(phrase.probabilityPercent, 0, 99))
            result.addError(Code::InvalidValue, "PadPhrase has probabilityPercent outside 0..99");
        if (! padsOfPattern.insert(pad).second)
            result.addError(Code::DuplicateEntry, "Pattern has multiple phrases for one pad");
        // A phrase without events is accepted as long as its probability is above 0; only both
        // together count as empty.
        if (phrase.events.empty() && phrase.probabilityPercent == 0)
            result.addError(Code::EmptyPhrase, "Pattern contains empty pad phrase");

        for (std::size_t index = 0; index < phrase.events.size(); ++index)
        {
            const auto& event = phrase.events[index];
            validateUniqueNonZero(result, ids.events, event.eventId, "PadEvent");
            validatePadEvent(result, event, lengthTicks, "PadEvent");
            // Compares neighbours only, which is enough to detect an unsorted list; each
            // descending neighbour pair adds its own finding.
            if (index > 0 && isOutOfOrder(phrase.events[index - 1], event))
                result.addError(Code::OutOfOrder, "Pattern events are not sorted");
        }
    }
}
} // namespace

SequencerValidationResult validatePatternEngine(const SequencerPatternEngine& patterns)
{
    SequencerValidationResult result;
    validateGridTable(result);

    PatternEngineIds ids;
    for (int index = 0; index < patterns.getPatternCount(); ++index)
    {
        // Looked up by id, as every caller finds a pattern: of two with one id the first counts.
        const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(index));
        // The checks below dereference the pattern, so a failed lookup is recorded and the loop
        // moves on to the next index.
        if (pattern == nullptr)
        {
            result.addError(Code::BadReference, "Pattern index points to missing pattern");
            continue;
        }

        validateUniqueNonZero(result, ids.patterns, pattern->patternId, "Pattern");
        validatePatternFields(result, *pattern);
        validatePhrases(result, *pattern, ids);
    }
    return result;
}

} // namespace nolk::sequencer
