#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::project
{

// Lower-case hexadecimal without leading zeros; a negative number as its 16-digit two's
// complement.
juce::String lowerCaseHex(std::int64_t value);

// The current time in milliseconds since 1970, in lower-case hexadecimal.
juce::String currentMillisecondsHex();

// A random 64-bit number in lower-case hexadecimal.
juce::String randomHex();

// Names (creates nothing) the child of `parent` called prefix-<hex ms>-<hex random>.
juce::File makeTemporaryChild(const juce::File& parent, const juce::String& prefix);

} // namespace nolk::project
