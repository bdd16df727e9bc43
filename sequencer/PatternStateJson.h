#pragma once

// The pattern engine's member of the sequencer state ("PatternEngine") as values, part by part:
// what the engine's own `saveToVar` writes, for writers that write the parts one at a time.
#include "sequencer/Pattern.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::sequencer
{
class SequencerPatternEngine;
}

namespace nolk::sequencer::patternstate
{

// Only an event that lies inside its pattern is written, with its length cut at the pattern end.
bool isWritten(const PadEvent& event, std::int64_t patternLength) noexcept;
juce::var eventVar(const PadEvent& event, std::int64_t patternLength);

// A phrase is written when it keeps a written event or a probability.
bool isWritten(const PadPhrase& phrase, std::int64_t patternLength) noexcept;
// The phrase's members with these events.
juce::var phraseVar(const PadPhrase& phrase, juce::Array<juce::var> events);

// The pattern's members with these phrases.
juce::var patternVar(const Pattern& pattern, juce::Array<juce::var> phrases);

// The engine's members with these patterns.
juce::var engineVar(const SequencerPatternEngine& engine, juce::Array<juce::var> patterns);

// The whole pattern, as the engine writes it.
juce::var patternVar(const Pattern& pattern);

} // namespace nolk::sequencer::patternstate
