/*
 * Works out the default names of patterns and sequences and decides whether one is still as it was
 * made. Default names are computed on each call rather than stored, and both blank tests compare
 * against them. A pattern's default follows its current place in its group, so a change of that
 * order can make an untouched pattern stop counting as blank.
 */
#include "runtime/SequencerDefaultNames.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <cmath>

namespace nolk::runtime
{

namespace
{
bool nameIsBlankOrDefault(const juce::String& name, const juce::String& defaultName)
{
    // Case is ignored, so "pattern 3" still matches the default "PATTERN 3".
    const auto trimmed = name.trim();
    return trimmed.isEmpty() || name.equalsIgnoreCase(defaultName);
}

bool patternIsPlacedInAnySequence(const sequencer::SequencerSequenceEngine& sequences, std::uint64_t patternId)
{
    // The loop runs over positions, while findSequence takes a sequence number, hence the
    // translation through getSequenceNumberAt.
    for (int i = 0; i < sequences.getSequenceCount(); ++i)
        if (const auto* sequence = sequences.findSequence(sequences.getSequenceNumberAt(i)))
            for (const auto& slot : sequence->patternSlots)
                if (slot.patternId == patternId)
                    return true;
    return false;
}
} // namespace

juce::String defaultPatternName(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId)
{
    const auto* pattern = patterns.findPattern(patternId);
    if (pattern == nullptr)
        return "PATTERN";

    // The third pattern of its group is found at i = 2 and becomes "PATTERN 3".
    const int group = pattern->groupIndex;
    for (int i = 0; i < patterns.getPatternCountForGroup(group); ++i)
        if (patterns.getPatternIdForGroupAt(group, i) == patternId)
            return "PATTERN " + juce::String(i + 1);
    return "PATTERN";
}

juce::String defaultSequenceName(std::uint8_t number)
{
    return "SEQUENCE " + juce::String(number == 0 ? 1 : static_cast<int>(number));
}

bool isBlankDefaultPattern(const sequencer::SequencerPatternEngine& patterns,
                           const sequencer::SequencerSequenceEngine& sequences, std::uint64_t patternId)
{
    const auto* pattern = patterns.findPattern(patternId);
    // The null test must stay first, as the rest reads through the pointer; the scan of every
    // sequence's slots comes last, so it runs only when the cheaper tests pass.
    return pattern != nullptr && nameIsBlankOrDefault(pattern->name, defaultPatternName(patterns, patternId))
        && pattern->bars == 2 && pattern->signatureNumerator == 4 && pattern->signatureDenominator == 4
        && pattern->timing == sequencer::TimingDivision::Sixteenth && pattern->swingPercent == 50
        && pattern->humanizePercent == 0 && pattern->probabilityPercent == 0 && pattern->padPhrases.empty()
        && ! patternIsPlacedInAnySequence(sequences, patternId);
}

bool isBlankDefaultSequence(const sequencer::SequencerSequenceEngine& sequences, std::uint8_t number)
{
    const auto* sequence = sequences.findSequence(number);
    // The tempo is a double and gets a tolerance: 120.0005 still counts as 120, 120.01 does not.
    return sequence != nullptr && nameIsBlankOrDefault(sequence->name, defaultSequenceName(number))
        && sequence->bars == 2 && std::abs(sequence->tempoBpm - 120.0) < 0.001 && sequence->signatureNumerator == 4
        && sequence->signatureDenominator == 4 && sequence->patternSlots.empty();
}

} // namespace nolk::runtime
