/*
 * Holds the checks that validators apply record by record. Each one appends its findings to the
 * caller's result and returns nothing, except the order test and the saturating sum, which only
 * compute a value. The caller also owns the set of ids seen so far, which must live as long as one
 * kind of record is being walked.
 */
#include "sequencer/SequencerValidationRules.h"

#include "sequencer/PadEvent.h"

#include <limits>

namespace nolk::sequencer
{

namespace validation
{
using Code = SequencerValidationCode;

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t sum = 0;
    // Overflow needs two operands of the same sign, so the sign of b alone picks the limit: the
    // maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

void validateUniqueNonZero(SequencerValidationResult& result, IdSet& seen, std::uint64_t id, const juce::String& label)
{
    // Zero never enters the set, so ids 4, 0, 4, 0 give zero, duplicate, zero. The insert both
    // tests and records the id.
    if (id == 0)
        result.addError(Code::ZeroId, label + " has zero ID");
    else if (! seen.insert(id).second)
        result.addError(Code::DuplicateId, label + " has duplicate ID " + juce::String(static_cast<juce::int64>(id)));
}

void validatePadEvent(SequencerValidationResult& result, const PadEvent& event, std::int64_t coordinateRangeTicks,
                      const juce::String& label, SequencerValidationSeverity rangeSeverity)
{
    const auto check = [&](bool broken, SequencerValidationSeverity severity, Code code, const char* what) {
        if (broken)
            result.add(severity, code, label + what);
    };
    const auto error = SequencerValidationSeverity::Error;

    check(event.eventId == 0, error, Code::ZeroId, " has zero eventId");
    check(event.startTick < 0, error, Code::InvalidValue, " has negative startTick");
    check(event.startTick >= coordinateRangeTicks, rangeSeverity, Code::InvalidValue, " starts outside coordinate range");
    check(event.lengthTicks < 1, error, Code::InvalidValue, " has non-positive length");
    // With a range of 3840, start 3800 and length 40 end exactly on it and pass; length 41 does
    // not. A plain sum could wrap to a negative value and slip through.
    check(saturatingAdd(event.startTick, event.lengthTicks) > coordinateRangeTicks, rangeSeverity, Code::InvalidValue,
          " exceeds coordinate range");
    check(event.velocity < 1 || event.velocity > 127, error, Code::InvalidValue, " has invalid velocity");
    check(event.nudgePercent < -30 || event.nudgePercent > 30, error, Code::InvalidValue, " has invalid nudgePercent");
    check(event.key > 127, error, Code::InvalidValue, " has invalid key");
    check(event.panPercent < -100 || event.panPercent > 100, error, Code::InvalidValue, " has invalid panPercent");
    check(event.sliceNumber > 64, error, Code::InvalidValue, " has invalid sliceNumber");
}

bool isOutOfOrder(const PadEvent& previous, const PadEvent& event) noexcept
{
    // The arguments are swapped on purpose: asking whether the event sorts before its predecessor
    // lets equal events pass.
    return eventBefore(event, previous);
}

} // namespace validation
} // namespace nolk::sequencer
