#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>

namespace nolk::sequencer
{

// The one parser of JSON text from outside (project files, the sequencer state, presets, web
// answers, MCP requests). It reads the bytes itself, in one pass and without recursion, so
// nothing it is given can exhaust the stack, and what it checks is exactly what it builds: a
// text is refused when it is too large, nests too deeply, or holds a number out of range (an
// integer outside the 64-bit range, an exponent of more than four digits, or a value beyond
// the range of a double). Values come out as the framework's parser gives them: an integer of
// 31 bits or less as int, a larger one as int64, a number with a point or exponent as double;
// strings of either quote kind, trailing commas and text after the root are accepted as the
// framework accepts them. What a string cannot hold reads as U+FFFD: invalid UTF-8, a lone
// surrogate, and U+0000.
enum class JsonOutOfRangeNumbers
{
    refused,
    // Another application's document is read whole, its readers' bounds judging what they
    // take: an integer outside the 64-bit range reads as the nearest double, a value beyond
    // a double's range as +-infinity, one too small for it as zero.
    readAsNearestDouble,
};

struct JsonParseLimits
{
    std::size_t maximumBytes { 256u * 1024u * 1024u };
    int maximumNesting { 256 };
    JsonOutOfRangeNumbers outOfRangeNumbers { JsonOutOfRangeNumbers::refused };
};

enum class JsonTextRefusal
{
    none,
    tooLarge,
    nestedTooDeeply,
    numberOutOfRange,
    malformed,
};

// What a text may hold at its root: the project's own documents are an object or an array; a
// document of another application may be any JSON value.
enum class JsonRoot
{
    objectOrArray,
    anyValue,
};

// Parses `text` into `parsed` (left void on refusal). With an object or array at the root, a
// text of white space alone is no refusal and leaves `parsed` void; with any value at the
// root, it and the literal null count as malformed, as they leave nothing to read.
JsonTextRefusal parseBoundedJson(const std::string& text, juce::var& parsed, const JsonParseLimits& limits = {},
                                 JsonRoot root = JsonRoot::objectOrArray);

// For a caller that answers a refused document by its other parts (a request's id): a
// well-formed text refused only for its nesting or a number still comes back, with every
// refused value replaced by null. Syntax errors and oversized texts leave `value` void, as
// does a root of white space or null.
struct BoundedJsonDocument
{
    JsonTextRefusal refusal = JsonTextRefusal::none;
    juce::var value;
    // For a malformed text, the offset of the byte the parse could not take.
    std::size_t malformedAt = 0;
};
BoundedJsonDocument parseBoundedJsonKeepingShape(const std::string& text, const JsonParseLimits& limits,
                                                 JsonRoot root);

// The root object of a JSON text, or nothing when the text is refused or its root is not an
// object.
std::optional<juce::var> parseJsonObjectText(const std::string& text, const JsonParseLimits& limits = {});

} // namespace nolk::sequencer
