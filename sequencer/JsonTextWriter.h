#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::sequencer
{

// The writer of the project's, the sequencer state's and the MCP answers' JSON text, in the
// framework's layout (its "\r\n" line breaks and two-space indentation), and such that every
// text it writes reads back to the same values: each double as the shortest text that reads
// back to that double, with a fraction part or an exponent ("0.30000000000000004", "1.0e21"),
// every 64-bit integer whole, strings whole and escaped as RFC 8259 allows (control characters
// as "\u0007", never "\a"), null for void, undefined and what JSON cannot hold (a double that
// is not finite, binary data). It writes straight into one growing buffer instead of a string
// per value.
enum class JsonLayout
{
    oneLine,   // {"a": 1, "b": [2.5]}
    multiLine, // line breaks and two-space indentation
};

// Appends the text of `value` to `out`.
void appendJsonText(std::string& out, const juce::var& value, JsonLayout layout);

std::string writeJsonText(const juce::var& value, JsonLayout layout);

// Appends the text of `value` as it stands `indent` spaces deep in a multi-line document (as the
// value of a member of an object at that depth).
void appendMultiLineJsonTextAt(std::string& out, const juce::var& value, int indent);

// Appends `utf8` as a JSON string literal, quoted and escaped as above, all of it (a NUL byte
// is written "\u0000").
void appendJsonStringLiteral(std::string& out, const std::string& utf8);

} // namespace nolk::sequencer
