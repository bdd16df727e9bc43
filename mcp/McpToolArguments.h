#pragma once

// The checked readers every tool reads its arguments through. Each returns what it verified or
// throws ToolError with the exact sentence an agent reads; none of them changes anything.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp
{

// Whether the arguments are an object with the member (null counts as present).
bool hasArgument(const juce::var& arguments, const juce::String& name);

// The member itself (null counts as present); "Missing required argument: <name>" when the
// arguments are not an object or lack it.
const juce::var& requireProperty(const juce::var& arguments, const juce::String& name);

// The member's text as sent, untrimmed; "<name> must be a string" for any other kind.
juce::String requireString(const juce::var& arguments, const juce::String& name);

// requireString for the name of a pad, track, pattern or sequence: refused with
// runtime::nameTooLongMessage when, trimmed, it is longer than a name may be.
juce::String requireName(const juce::var& arguments, const juce::String& name);

// A number truncated toward zero and checked against the inclusive bounds. Booleans and texts
// are no numbers; a value too large for 64 bits fails the bounds check.
std::int64_t requireInt(const juce::var& arguments, const juce::String& name, std::int64_t minimum,
                        std::int64_t maximum);

// The value trimmed and lower-cased when it equals one of the lower-case literals; the failure
// lists the literals, never the value.
juce::String requireOneOf(const juce::String& value, const juce::StringArray& allowed, const juce::String& name);

// The member's text, or the fallback when the member (or the arguments object) is missing.
juce::String optionalString(const juce::var& arguments, const juce::String& name, const juce::String& fallback);

// optionalString, then requireOneOf: the fallback goes through the same check.
juce::String optionalOneOf(const juce::var& arguments, const juce::String& name, const juce::String& fallback,
                           const juce::StringArray& allowed);

// The ids of an optional array member, as a set (duplicates collapse, the order goes). Absent
// (or no arguments object): empty. "<name> must be an array of ids" for anything but an array
// (null included); each element must be a number, truncated toward zero, else "<name> must
// contain integer ids" (also for a number beyond 64 bits), above 0, else "<name> ids must be
// positive", and at most largestToolId, else "<name> ids must be at most 2147483647". The first bad
// element stops the reading.
std::set<std::uint64_t> optionalIdSet(const juce::var& arguments, const juce::String& name);

// The integers of an optional array member, as a set. "<name> must be an array of integers"
// for a non-array, "<name> must contain integers" for an element that is no number, and
// "<name> values must be between <minimum> and <maximum>" for one out of bounds (a fraction is
// truncated toward zero; a number beyond 64 bits is out of bounds).
std::set<std::int64_t> optionalIntegerSet(const juce::var& arguments, const juce::String& name, std::int64_t minimum,
                                          std::int64_t maximum);

// "GROUP B": the group as its letter.
juce::String groupLabel(std::int64_t groupIndex);

// "GROUP B PAD 7": the group's label, then the pad in decimal.
juce::String padLabel(std::int64_t groupIndex, std::int64_t padIndex);

// The live pad; callers have already checked both indices against their bounds.
const domain::PadTrackModel& requirePad(const runtime::ProjectSession& session, std::int64_t groupIndex,
                                        std::int64_t padIndex);

// Refuses a call made against an older state of the project. Absent or null: no check. A number
// is compared by its low 32 bits (after truncating a fraction); one beyond 64 bits never
// matches.
void requireFreshGeneration(const juce::var& arguments, std::int32_t currentGeneration);

} // namespace nolk::mcp
