#pragma once

#include "project/importers/KoalaDecodedProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace nolk::project
{

// The pattern built for one group of one imported sequence.
struct KoalaPatternInfo
{
    std::uint64_t patternId { 0 };
};

// Keyed by (sequence number 1..99, group index 0..3).
using KoalaPatternTable = std::map<std::pair<int, int>, KoalaPatternInfo>;

// The sequencer state of an imported Koala project, as the engine reads it: one pattern for
// every sequence and group with notes (named "KOALA SEQ <n> <group letter>"), one sequence for
// every Koala sequence with its patterns in slots from tick 0, and no song. Patterns and
// sequences are 4/4 bars of 384 ticks, the length the notes were measured in; the transport
// keeps the project's beats per bar over 4 when the sequencer supports that meter, else 4/4.
std::string buildKoalaSequencerStateJson(const KoalaDecodedProject& decoded);

// The "PatternEngine" object; records each pattern in `patternTable`.
juce::var buildKoalaPatternEngineState(const KoalaDecodedProject& decoded, KoalaPatternTable& patternTable);

// An arrangement without lanes, clips, blocks or audio, its id counters at 1.
juce::var buildEmptyArrangementState();

} // namespace nolk::project
