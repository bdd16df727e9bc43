#pragma once

#include <cstdint>

namespace nolk::sequencer
{

struct Sequence;
struct SequencePatternSlot;
class SequencerPatternEngine;

// Ticks a placed pattern covers in a sequence: the pattern's stored bars in the sequence's
// bars (its own signature plays no part); 0 when the pattern is missing or its bars are unusable.
std::int64_t slotLengthTicks(const SequencerPatternEngine& patterns, const Sequence& sequence,
                             const SequencePatternSlot& slot) noexcept;

// Bars the placements need: the latest end over placements whose pattern exists, rounded up
// to whole bars; 1 when there is none.
std::int32_t requiredBars(const SequencerPatternEngine& patterns, const Sequence& sequence) noexcept;

// Half-open ranges: a placement may start exactly where another ends.
inline bool tickRangesIntersect(std::int64_t startA, std::int64_t lengthA, std::int64_t startB, std::int64_t lengthB) noexcept
{
    return startA < startB + lengthB && startB < startA + lengthA;
}

void sortSlots(Sequence& sequence);

} // namespace nolk::sequencer
