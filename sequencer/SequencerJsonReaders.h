#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::sequencer
{

// The checked readers for every number and text of the sequencer's JSON objects. Documents
// come from outside (older versions, importers, hand edits), so a reader never converts a
// value that does not fit: no undefined conversions, no wrapped counters. A missing member
// or one of another type gives the caller's fallback.

// The largest integer a JSON number (a double) holds exactly; ids and ticks stay within it.
inline constexpr std::int64_t largestExactJsonInteger = std::int64_t { 1 } << 53;

// Whether the value is a JSON object; the framework's isObject() also holds for arrays.
bool isJsonObject(const juce::var& value) noexcept;

// The member `key` of an object; void when the value is no object or lacks the member.
juce::var jsonMember(const juce::var& object, const juce::Identifier& key);

// The elements of the array member `key`, looked up in place (a full pattern's events are not
// worth copying); null when the value is no object or the member is missing or no array.
const juce::Array<juce::var>* jsonArrayMember(const juce::var& object, const juce::Identifier& key);

// An id: a finite number whose whole part lies in 1..2^53 (a fraction is dropped). Anything
// else, negative and huge values included, reads as 0 ("none"), so the record is dropped.
std::uint64_t readJsonId(const juce::var& value) noexcept;

// An id counter: the id read (1 when that is 0), raised to one past the highest id loaded.
// Loaded ids never exceed 2^53, so the counter cannot wrap to 0.
std::uint64_t readJsonIdCounter(const juce::var& value, std::uint64_t highestLoadedId) noexcept;

// A tick: an integer as is, a floating-point number truncated toward zero. Missing or not a
// number gives the fallback; a number outside +-2^53 or not finite gives nothing, and the
// caller drops the record.
std::optional<std::int64_t> readJsonTick(const juce::var& value, std::int64_t fallback) noexcept;

// A 32-bit integer: only a 32-bit integer value counts; a floating-point value (even 100.0)
// or a 64-bit integer counts as missing. Callers check the range before narrowing.
std::optional<int> readJsonInt32(const juce::var& value) noexcept;
int readJsonInt32(const juce::var& value, int fallback) noexcept;

// A real number: a floating-point or 32-bit integer value, else the fallback. The caller
// checks the range (a NaN or infinity passes through to fail that check).
double readJsonReal(const juce::var& value, double fallback) noexcept;

// A text: a string as is, a number as its decimal text, anything else empty.
juce::String readJsonText(const juce::var& value);

// Writers: ids and ticks as floating-point numbers, exact up to 2^53.
juce::var jsonIdValue(std::uint64_t id);
juce::var jsonTickValue(std::int64_t tick);
// A list of ids as an array of such numbers.
juce::var idArray(const std::vector<std::uint64_t>& ids);

} // namespace nolk::sequencer
