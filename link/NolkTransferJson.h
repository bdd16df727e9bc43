#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::link
{

// The UTF-8 bytes of the value's JSON text, indented, at most 15 decimal places, no
// terminating zero.
std::vector<std::uint8_t> jsonPayload(const juce::var& value);

// The JSON object a payload holds; a void value when the bytes are no JSON object, are
// nested deeper than any message of the link, or are no text at all.
juce::var parseJsonPayload(const std::vector<std::uint8_t>& bytes);

// The value of a key that a JSON object holds (also when it holds null); nothing when the
// value is no object or lacks the key.
const juce::var* findJsonProperty(const juce::var& value, const char* name);

// A property of a JSON object converted to text, to a flag or to an unsigned 64-bit number;
// the fallback only when `value` is no object or has no such key. A number below 0 reads as
// 0 and one beyond the 64-bit range as the largest 64-bit number.
std::string jsonStringProperty(const juce::var& value, const char* name, const std::string& fallback);
bool jsonBoolProperty(const juce::var& value, const char* name, bool fallback);
std::uint64_t jsonUint64Property(const juce::var& value, const char* name, std::uint64_t fallback);

// Sizes and offsets travel as JSON numbers (doubles) on this link.
juce::var jsonCount(std::uint64_t value);

} // namespace nolk::link
