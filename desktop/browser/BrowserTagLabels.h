#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <vector>

namespace nolk::desktop::detail
{

// The tags every library starts with, in the order the browser lists them.
inline constexpr std::array<const char*, 5> defaultTagLabels { "KICK", "SNARE", "HIHAT", "BASS", "PIANO" };

// Tags compare without regard to case.
inline bool containsIgnoringCase(const std::vector<juce::String>& list, const juce::String& tag)
{
    return std::any_of(list.begin(), list.end(), [&tag](const juce::String& item) { return item.equalsIgnoreCase(tag); });
}

} // namespace nolk::desktop::detail
