#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace nolk::sequencer
{

// The writer of the project's, the sequencer state's and the MCP answers' JSON text. Its
// output is byte for byte what the framework's `juce::JSON::toString` writes (the same number
// forms, escapes, "\r\n" line breaks and two-space indentation), so stored documents and
// answers keep their exact text; it writes straight into one growing buffer instead of a
// string per value, which makes it several times faster on large trees.
enum class JsonLayout
{
    oneLine,   // {"a": 1, "b": [2.5]}
    multiLine, // line breaks and two-space indentation
};

enum class JsonDecimals
{
    asFramework,    // numbers exactly as the framework writes them
    atMostFifteen,  // a number written with more than 15 decimal places is rounded to 15
};

// Appends the text of `value` to `out`.
void appendJsonText(std::string& out, const juce::var& value, JsonLayout layout,
                    JsonDecimals decimals = JsonDecimals::asFramework);

std::string writeJsonText(const juce::var& value, JsonLayout layout, JsonDecimals decimals = JsonDecimals::asFramework);

// Appends the text of `value` as it stands `indent` spaces deep in a multi-line document (as the
// value of a member of an object at that depth).
void appendMultiLineJsonTextAt(std::string& out, const juce::var& value, int indent);

// Appends `utf8` as a JSON string literal, quoted and escaped as the framework writes a string
// (it ends at a NUL byte, as the framework's strings do).
void appendJsonStringLiteral(std::string& out, const std::string& utf8);

// A number as the framework writes it, with at most 15 decimal places: a token with more is
// rounded to 15 (fixed form) or given a 15-decimal mantissa (exponent form); integers and
// shorter tokens pass unchanged.
std::string limitedJsonNumberToken(std::string_view token);

} // namespace nolk::sequencer
