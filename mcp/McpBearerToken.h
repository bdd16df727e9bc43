#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// A new bearer token: 32 bytes from the system's secure random source as 64 lower-case
// hexadecimal digits. Empty only when that source cannot be set up.
juce::String makeBearerToken();

} // namespace nolk::mcp
