#pragma once

#include "sequencer/PadEvent.h"

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// The events of one pad inside one pattern. A phrase without events is kept only while it
// carries a probability.
struct PadPhrase
{
    std::uint64_t phraseId { 0 };       // not 0; unique among the engine's phrases
    std::uint8_t globalPadIndex { 0 };  // always a pad of the pattern's group
    std::int32_t probabilityPercent { 0 }; // 0..99
    std::vector<PadEvent> events;       // kept in event order (eventBefore)

    bool operator==(const PadPhrase&) const = default;
};

} // namespace nolk::sequencer
