#pragma once

#include "project/importers/ForeignImportLimits.h"
#include "project/importers/PalloDecodedProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace nolk::project
{

// The sequencer state of an imported Pallo project, as the engine reads it: one pattern per
// Pallo pattern and bank with hits, one sequence per Pallo pattern with hits (at most 99),
// and the song as sequence blocks whose pad clips hold copies of the pattern phrases (every
// Pallo pattern with a sequence once, in order, when the song is empty). Pallo pad p plays
// global pad (p / 8) x 16 + p mod 8. Throws std::runtime_error when the state would hold
// more than `maximumEvents` events, counting the song's copies.
std::string buildPalloSequencerStateJson(const PalloDecodedProject& decoded,
                                         std::int64_t maximumEvents = ForeignImportLimits::defaultSequencerEvents);

} // namespace nolk::project
