#pragma once

// The names the SEQUENCE page shows for a sequence and for a pattern card.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::sequencer
{
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace nolk::sequencer

namespace nolk::desktop
{

// "SEQUENCE n" (n = 1 for 0) without a store, for a missing sequence and for a blank or default
// name in any case; otherwise the trimmed name in upper case.
juce::String sequencePageLabel(const sequencer::SequencerSequenceEngine* sequences, std::uint8_t number);

// "PATTERN" for a missing pattern; "PATTERN " + its 1-based place in its group for a blank or
// default name in any case; otherwise the trimmed name in upper case.
juce::String sequencePatternLabel(const sequencer::SequencerPatternEngine* patterns, std::uint64_t patternId);

} // namespace nolk::desktop
