#pragma once

// The checked readers of an MCP call's arguments. They look into the arguments only when they
// are an object; otherwise every argument counts as absent.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <set>

namespace nolk::desktop::mcpargs
{

bool has(const juce::var& arguments, const juce::Identifier& name);

// The property as text, else `fallback`.
juce::String text(const juce::var& arguments, const juce::Identifier& name, const juce::String& fallback = {});

// The property as a signed 64-bit integer (a double truncates toward zero, numeric text is
// parsed), else `fallback`.
std::int64_t integer(const juce::var& arguments, const juce::Identifier& name, std::int64_t fallback);

// Only a real boolean counts: 0, 1 and "true" are refused like an absent value.
// On refusal `error` becomes name + " must be a boolean".
std::optional<bool> boolean(const juce::var& arguments, const juce::Identifier& name, juce::String& error);

// Positive integer ids in an ordered set; absent gives the empty set. Stops at the first bad
// element and sets `error` (name + " must be an array of ids", " must contain integer ids" or
// " ids must be positive").
std::optional<std::set<std::uint64_t>> idSet(const juce::var& arguments, const juce::Identifier& name,
                                             juce::String& error);

} // namespace nolk::desktop::mcpargs
