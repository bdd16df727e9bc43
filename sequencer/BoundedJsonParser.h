#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>

namespace nolk::sequencer
{

// The one way JSON text from outside (project files, the sequencer state, presets, web
// answers) reaches the framework's parser. That parser recurses once per nesting level and
// accumulates the digits before a number's point or exponent in a 64-bit integer without an
// overflow check, so a text is scanned first and refused when it is too large, nested too
// deeply, or holds a number whose leading digits exceed 9223372036854775807 (of either
// sign; such a number would come back wrapped).
struct JsonParseLimits
{
    std::size_t maximumBytes { 256u * 1024u * 1024u };
    int maximumNesting { 256 };
};

enum class JsonTextRefusal
{
    none,
    tooLarge,
    nestedTooDeeply,
    numberOutOfRange,
    malformed,
};

// What a text may hold at its root: the framework's parser takes an object or an array; a
// document of another application may be any JSON value.
enum class JsonRoot
{
    objectOrArray,
    anyValue,
};

// Parses `text` into `parsed` (left void on refusal). Text after the root value is ignored,
// as the framework's parser does; it is scanned all the same. With any value at the root, the
// literal null counts as malformed, as it leaves nothing to read.
JsonTextRefusal parseBoundedJson(const std::string& text, juce::var& parsed, const JsonParseLimits& limits = {},
                                 JsonRoot root = JsonRoot::objectOrArray);

// The root object of a JSON text, or nothing when the text is refused or its root is not an
// object.
std::optional<juce::var> parseJsonObjectText(const std::string& text, const JsonParseLimits& limits = {});

} // namespace nolk::sequencer
