#pragma once

#include "sequencer/SequencerValidation.h"

#include <cstdint>
#include <unordered_set>

namespace nolk::sequencer
{

struct PadEvent;

// The rules the validators share.
namespace validation
{

using IdSet = std::unordered_set<std::uint64_t>;

// The first check of every record: its id is not 0 and not taken by an earlier record of its kind.
void validateUniqueNonZero(SequencerValidationResult& result, IdSet& seen, std::uint64_t id, const juce::String& label);

// The checks of one event against a coordinate range. rangeSeverity is that of the two checks
// against the range: local events lie outside it after ordinary edits, so they are warned of.
void validatePadEvent(SequencerValidationResult& result, const PadEvent& event, std::int64_t coordinateRangeTicks,
                      const juce::String& label,
                      SequencerValidationSeverity rangeSeverity = SequencerValidationSeverity::Error);

// True when the event is out of order after its predecessor (start, then id; equal passes).
bool isOutOfOrder(const PadEvent& previous, const PadEvent& event) noexcept;

// a + b, held at the 64-bit limits, so that corrupt values compare without overflow.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept;

} // namespace validation
} // namespace nolk::sequencer
