#pragma once

#include "sequencer/SequencePatternSlot.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// A numbered sequence: per group a lane of pattern placements, plus its own length, tempo and
// signature.
struct Sequence
{
    std::uint8_t sequenceNumber { 0 };    // 1..99, unique in the engine
    juce::String name;
    std::int32_t bars { 2 };              // stored length; the placements may need more
    double tempoBpm { 120.0 };            // 20..300
    std::int32_t signatureNumerator { 4 };
    std::int32_t signatureDenominator { 4 };
    std::vector<SequencePatternSlot> patternSlots;

    bool operator==(const Sequence&) const = default;
};

std::int64_t ticksPerBar(const Sequence& sequence) noexcept;

} // namespace nolk::sequencer
