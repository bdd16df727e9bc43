#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::desktop
{

// The checked readers of a browser tool's arguments. An argument of the wrong type counts as
// absent (its default), never as converted text: an agent's "3" is not the number 3. Every
// reader looks into `args` only when it is an object.
struct BrowserMcpArguments
{
    // The property when it is a string, else `fallback`.
    static juce::String string(const juce::var& args, const char* key, const juce::String& fallback);
    // An int, a 64-bit int or a double (truncated toward zero), else `fallback`.
    static int integer(const juce::var& args, const char* key, int fallback);
    // A boolean, else `fallback` (0, 1 and "true" give it).
    static bool boolean(const juce::var& args, const char* key, bool fallback);
    // The string elements of an array property in order; others are skipped.
    static std::vector<juce::String> stringArray(const juce::var& args, const char* key);
    // At most two tags: the string elements trimmed and upper-cased, empty ones and repeats
    // (ignoring case) skipped; reading stops at the second tag taken. With `tagExists`, one
    // non-empty element that is not an existing tag empties the whole result.
    static std::vector<juce::String> normalisedTags(const juce::var& args, const char* key,
                                                    const std::function<bool(const juce::String&)>& tagExists);
    // Whether `args` holds the property at all.
    static bool has(const juce::var& args, const char* key);
};

} // namespace nolk::desktop
