#pragma once

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// The longest name a pad, an audio track, a pattern or a sequence takes, in characters: far more
// than any label shows, and few enough that no project of such names outgrows what a save may write
// and a load reads back.
inline constexpr int longestName = 256;

inline bool isTooLongAName(const juce::String& name) noexcept
{
    return name.length() > longestName;
}

// What the user or an agent reads when a name is refused.
inline constexpr const char* nameTooLongMessage = "The name is too long: a name holds at most 256 characters.";

} // namespace nolk::runtime
