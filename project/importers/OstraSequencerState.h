#pragma once

#include "project/importers/ForeignImportLimits.h"
#include "project/importers/ForeignSequencerState.h"
#include "project/importers/OstraDecodedProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>

namespace nolk::project
{

// The patterns written, keyed by (sequence number 1..99, group index 0..3).
using OstraPatternTable = ForeignPatternTable;
// The length in ticks of each sequence written, by its number.
using OstraSequenceLengths = std::map<int, std::int64_t>;

// Ostra pad p plays global pad (p / 8) x 16 + p mod 8: slot p mod 8 + 1 of group p / 8.
int ostraGlobalPadIndex(int padIndex);

// The sequencer state of an imported Ostra project, as the engine reads it: one pattern for
// every sequence and group with notes inside the sequence ("OSTRA SEQ <segment> <group
// letter>"), one sequence for every Ostra sequence with a pattern, and, when the project has
// song entries, the song as sequence blocks whose pad clips play copies of the phrases.
// Throws std::runtime_error when the song's copies would pass `maximumEvents` events.
std::string buildOstraSequencerStateJson(const OstraDecodedProject& decoded,
                                         std::int64_t maximumEvents = ForeignImportLimits::defaultSequencerEvents);

// The "PatternEngine" object; records each pattern in `patternTable`.
juce::var buildOstraPatternEngineState(const OstraDecodedProject& decoded, OstraPatternTable& patternTable);

// The "Arrangement" object: the song's entries in order, each repeat a block at the end of
// the song; the empty arrangement when there is no song.
juce::var buildOstraArrangementState(const OstraDecodedProject& decoded, const OstraPatternTable& patternTable,
                                     const OstraSequenceLengths& sequenceLengths, ForeignEventCount& eventCount);

} // namespace nolk::project
