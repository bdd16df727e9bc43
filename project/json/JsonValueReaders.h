#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace nolk::project
{

// The one family of lenient readers for values of project.json and MIDI-mapping presets.
// Every reader takes the value of one key as the JSON tree holds it (an absent key and a
// JSON null both arrive as a void var) and never throws: anything unusable gives the
// fallback the caller names.

// The value of `key` in `object`, or a void var when `object` is not an object or lacks it.
const juce::var& jsonProperty(const juce::var& object, const char* key);

// A JSON object (never an array, which the framework also counts as an object).
bool isJsonObject(const juce::var& value) noexcept;
bool isJsonArray(const juce::var& value) noexcept;

// Absent, or present as null.
bool isMissingJsonValue(const juce::var& value) noexcept;

// text: a JSON string yields its characters, also when empty; anything else the fallback.
std::string readJsonText(const juce::var& value, const std::string& fallback = {});

// integer: a JSON number written without fraction or exponent whose magnitude is at most
// 2147483647; strings, flags, larger integers and numbers with a fraction or exponent are not.
std::optional<std::int32_t> jsonIntegerValue(const juce::var& value) noexcept;
std::int32_t readJsonInteger(const juce::var& value, std::int32_t fallback) noexcept;

// number: an integer as above, or a JSON number written with a fraction or exponent.
std::optional<double> jsonNumberValue(const juce::var& value) noexcept;
double readJsonNumber(const juce::var& value, double fallback) noexcept;

// flag: true for true, a non-zero number, an object or array, and a string that (ignoring
// surrounding blanks) starts with a non-zero integer or equals "true" or "yes" ignoring
// case; false for everything else, a missing key included.
bool readJsonFlag(const juce::var& value);

// word: the value's text form, the empty text for a missing key. Callers compare it with
// their fixed words exactly unless they trim and lower-case it first.
std::string readJsonWord(const juce::var& value);
std::string readJsonTrimmedLowerCaseWord(const juce::var& value);

// A 64-bit id written so that every value survives (see writeJsonUnsignedId64): a JSON
// integer, an older floating-point id (truncated; ids beyond the 64-bit range are refused),
// or the decimal digits as a string. Anything else, zero and negative values give 0, which
// no stored object uses as its id.
std::uint64_t readJsonUnsignedId64(const juce::var& value);

} // namespace nolk::project
