/*
 * Builds validation results and runs the validators in sequence. Every finding goes through add,
 * which stores the issue and raises the matching count, while append merges a finished result into
 * another. The combined checks give each validator its own result and append it in turn.
 */
#include "sequencer/SequencerValidation.h"

// The result type and the combinations of the validators.

namespace nolk::sequencer
{

void SequencerValidationResult::add(SequencerValidationSeverity severity, SequencerValidationCode code,
                                    const juce::String& message)
{
    issues.push_back({ severity, static_cast<std::int32_t>(code), message });
    // Whatever is not an Error counts as a warning, so the two counts together equal the number of
    // issues.
    if (severity == SequencerValidationSeverity::Error)
        ++errorCount;
    else
        ++warningCount;
}

void SequencerValidationResult::addError(SequencerValidationCode code, const juce::String& message)
{
    add(SequencerValidationSeverity::Error, code, message);
}

void SequencerValidationResult::addWarning(SequencerValidationCode code, const juce::String& message)
{
    add(SequencerValidationSeverity::Warning, code, message);
}

void SequencerValidationResult::append(const SequencerValidationResult& other)
{
    // The counts are summed, not recounted from the issues: 1 error plus a result with 2 errors
    // and 1 warning gives 3 and 1.
    errorCount += other.errorCount;
    warningCount += other.warningCount;
    issues.insert(issues.end(), other.issues.begin(), other.issues.end());
}

SequencerValidationResult validateSequencerState(const SequencerPatternEngine& patterns,
                                                 const SequencerArrangementEngine& arrangement,
                                                 const SequencerSongEngine& song, SequencerValidationProfile profile)
{
    SequencerValidationResult result;
    // No step depends on the outcome of an earlier one; the order here only fixes the order of the
    // issues.
    result.append(validatePatternEngine(patterns));
    result.append(validateArrangementEngine(patterns, arrangement));
    result.append(validateArrangementTimeline(patterns, arrangement));
    // The song engine is consulted under this profile alone.
    if (profile == SequencerValidationProfile::SequenceSong)
        result.append(validateSongProjection(patterns, arrangement, song));
    return result;
}

SequencerValidationResult validateSequenceSongState(const SequencerPatternEngine& patterns,
                                                    const SequencerArrangementEngine& arrangement,
                                                    const SequencerSongEngine& song)
{
    return validateSequencerState(patterns, arrangement, song, SequencerValidationProfile::SequenceSong);
}

} // namespace nolk::sequencer
