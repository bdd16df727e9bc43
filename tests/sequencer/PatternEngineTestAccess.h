#pragma once

#include "sequencer/SequencerPatternEngine.h"

#include <memory>

namespace nolk::sequencer
{

// Reaches a pattern engine's patterns directly, to build states that no edit makes: the pattern
// is replaced by a copy of its own that the caller changes in place, so no kept copy changes.
struct SequencerPatternEngineTestAccess
{
    static Pattern& pattern(SequencerPatternEngine& engine, std::uint64_t patternId)
    {
        auto* slot = engine.findSlot(patternId);
        auto editable = std::make_shared<Pattern>(**slot);
        *slot = editable;
        return *editable;
    }
};

} // namespace nolk::sequencer
