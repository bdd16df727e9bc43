#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>

namespace nolk::project
{

// Caps applied before a text from outside reaches the framework's JSON parser, which
// recurses once per nesting level and so must never see unbounded nesting.
struct JsonParseLimits
{
    std::size_t maximumBytes { 256u * 1024u * 1024u };
    int maximumNesting { 256 };
};

// The value of a JSON text, whatever its root: a void value when the text is not JSON or is
// the literal null, nothing when it exceeds the limits. Text after the root value is ignored,
// as the framework's parser does.
std::optional<juce::var> parseJsonText(const std::string& text, const JsonParseLimits& limits = {});

// The root object of a JSON text, or nothing when the text is empty, is not JSON, has an
// array or a bare value at its root, or exceeds the limits.
std::optional<juce::var> parseJsonObjectText(const std::string& text, const JsonParseLimits& limits = {});

// The framework's single-line form ("{"a": 1, "b": [2.5]}"), with no line break.
std::string writeSingleLineJson(const juce::var& value);

// The framework's multi-line form (line breaks and two-space indentation).
std::string writeMultiLineJson(const juce::var& value);

// Both writers keep at most 15 decimal places in every floating-point number: a number the
// framework wrote with more is rounded to 15 (fixed form) or given a 15-decimal mantissa
// (exponent form). Integers, strings and everything else pass unchanged.
std::string limitJsonDecimalPlaces(const std::string& jsonText);

} // namespace nolk::project
