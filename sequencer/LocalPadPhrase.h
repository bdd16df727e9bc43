#pragma once

#include "sequencer/PadEvent.h"

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// Pad events owned by the arrangement, played by one or more local pad clips. Clips share a
// phrase until one of them edits it; that one then gets its own copy.
struct LocalPadPhrase
{
    std::uint64_t localPhraseId { 0 };       // not 0
    std::uint8_t globalPadIndex { 0 };       // the pad of every clip that uses it
    std::int32_t probabilityPercent { 0 };   // 0..99, from the source phrase
    std::int64_t coordinateLengthTicks { 0 }; // > 0; every clip's source window ends inside it
    std::uint64_t originPatternId { 0 };
    std::uint64_t originPhraseId { 0 };
    std::vector<PadEvent> events;            // ids from the arrangement; in event order (eventBefore)

    bool operator==(const LocalPadPhrase&) const = default;
};

} // namespace nolk::sequencer
