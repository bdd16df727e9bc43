#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// Checks a tool call's arguments against the input schema the tool advertises, before its
// handler runs: the kinds ("object", "array", "string", "boolean", "integer" for whole numbers,
// "number"), "enum", "minimum" and "maximum", "required", "additionalProperties" false (unknown
// members are named), "items", "minItems" and "maxItems", at any depth. Null matches no kind,
// so it is never taken for an absent member. Returns the first violation as the sentence an
// agent reads ("Unknown argument: expectedGeneraton", "points[2].beat must be a number"), or
// an empty text when the arguments fit. A schema without "type" accepts anything.
juce::String firstSchemaViolation(const juce::var& schema, const juce::var& arguments);

} // namespace nolk::mcp
