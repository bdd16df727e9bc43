#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The text that stands in for a removed secret.
inline constexpr const char* redactedSecretText = "[redacted]";

// Replaces every occurrence of each non-empty secret in the bytes, both as plain
// UTF-8 and in its JSON-escaped form, with the redaction text. Longer secrets go
// first, so one secret inside another cannot leave a part of the longer one behind.
void redactSecrets(juce::MemoryBlock& content, const juce::StringArray& secrets);

} // namespace nolk::desktop
