#pragma once

#include "project/importers/ForeignSequencerState.h"
#include "project/importers/KoalaDecodedProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace nolk::project
{

// Keyed by (sequence number 1..99, group index 0..3).
using KoalaPatternTable = ForeignPatternTable;

// The sequencer state of an imported Koala project, as the engine reads it: one pattern for
// every sequence and group with notes (named "KOALA SEQ <n> <group letter>"), one sequence for
// every Koala sequence with its patterns in slots from tick 0, and no song. Patterns and
// sequences are 4/4 bars of 384 ticks, the length the notes were measured in; the transport
// keeps the project's beats per bar over 4 when the sequencer supports that meter, else 4/4.
std::string buildKoalaSequencerStateJson(const KoalaDecodedProject& decoded);

// The "PatternEngine" object; records each pattern in `patternTable`.
juce::var buildKoalaPatternEngineState(const KoalaDecodedProject& decoded, KoalaPatternTable& patternTable);

} // namespace nolk::project
