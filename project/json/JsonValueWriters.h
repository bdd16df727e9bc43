#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace nolk::project
{

// The writing side of the value conventions. Objects keep their keys in the order in which
// they are set, which is the order the file formats list them in.

// A new empty JSON object, ready for setJsonProperty.
juce::var makeJsonObject();
void setJsonProperty(juce::var& object, const char* key, juce::var value);

// An object with these members, in the order given.
using JsonMember = std::pair<const char*, juce::var>;
juce::var makeJsonObject(std::initializer_list<JsonMember> members);

juce::var jsonText(const std::string& text);
juce::var jsonInteger(std::int32_t value);
// Written with a fraction or an exponent, so it reads back as a number, never an integer.
// A value that is not finite is written as null, which every reader takes as missing.
juce::var jsonDouble(double value);
juce::var jsonFlag(bool value);

// A 64-bit id whose exact value survives a save and load: a JSON integer while the JSON
// layer holds it exactly (up to 2^63 - 1), otherwise its decimal digits as a string.
// readJsonUnsignedId64 reads both forms back.
juce::var writeJsonUnsignedId64(std::uint64_t id);

} // namespace nolk::project
