#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::sequencer
{
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace nolk::sequencer

namespace nolk::runtime
{

// "PATTERN " and the pattern's 1-based place among its group's patterns; "PATTERN" when the
// pattern does not exist.
juce::String defaultPatternName(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId);

// "SEQUENCE " and the number; 0 reads as 1.
juce::String defaultSequenceName(std::uint8_t number);

// Untouched since it was made: a blank or default name, 2 bars of 4/4 on the 1/16 grid with
// straight swing, no humanize or probability, no phrases, and placed in no sequence.
// Duplicating fills such a pattern before appending a new one.
bool isBlankDefaultPattern(const sequencer::SequencerPatternEngine& patterns,
                           const sequencer::SequencerSequenceEngine& sequences, std::uint64_t patternId);

// The same for a sequence: blank or default name, 2 bars, 120 BPM, 4/4, no pattern placements.
bool isBlankDefaultSequence(const sequencer::SequencerSequenceEngine& sequences, std::uint8_t number);

} // namespace nolk::runtime
