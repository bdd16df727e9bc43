#pragma once

// The pieces every tool's input schema is made of. Each call returns a new object, so a schema
// never shares a value with another unless a caller shares it on purpose. Keys come in the
// order clients read them: "type", then "minimum"/"maximum", "enum" or "items", then
// "description"; a top-level schema is "type", "properties", "required", "additionalProperties".
#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>

namespace nolk::mcp
{

// The largest id and tick a tool accepts; handlers read ids with the same bound.
inline constexpr std::int64_t maxToolInteger = 2147483647;

// {"type": "number", "minimum", "maximum", "description"}; the bounds are doubles.
juce::var numberSchema(double minimum, double maximum, const char* description);
// {"type": "integer", "minimum", "maximum", "description"}; the bounds are 64-bit integers.
juce::var integerSchema(std::int64_t minimum, std::int64_t maximum, const char* description);
// {"type": "boolean", "description"}.
juce::var booleanSchema(const char* description);
// An array of ids 1..2147483647 whose description sits on "items"; the array has none.
juce::var idArraySchema(const char* description);

// The owner of automation lanes: "kind" pad, group or audio_track, required alone.
juce::var automationTargetSchema();
// A mixer channel or insert chain: the automation kinds plus send_a, send_b and master.
juce::var mixerTargetSchema();
// The twenty pattern timing-grid names, readable names, "no quantize" aliases and engine labels.
juce::var timingDivisionSchema();
// The internal insert effects a user may add, in the domain's chooser order.
juce::var assignableInsertEffectTypeSchema();
// A properties object (not a schema) of the seven render options.
juce::var renderOptionProperties();

// --- Generic pieces --------------------------------------------------------------------------

// {"type": type} alone, for arguments that carry nothing else.
juce::var plainSchema(const char* type);
// {"type": "string"}, with "description" when one is given.
juce::var stringSchema(const char* description = nullptr);
// {"type": "string", "enum": values}, with "description" when one is given.
juce::var stringEnumSchema(std::initializer_list<juce::var> values, const char* description = nullptr);
// {"type": "integer", "enum": values} (pass ints: the members stay 32-bit integers), with
// "description" when one is given.
juce::var integerEnumSchema(std::initializer_list<juce::var> values, const char* description = nullptr);
// {"type": "number", "minimum", "maximum"} without a description.
juce::var numberRangeSchema(double minimum, double maximum);
// {"type": "integer", "minimum", "maximum"} without a description.
juce::var integerRangeSchema(std::int64_t minimum, std::int64_t maximum);

// The optional stale-read guard: 0..2147483647, "modelGeneration from a previous read; refused
// when stale".
juce::var expectedGenerationSchema();
// "Group 1-8" and "Pad 1-16".
juce::var groupIndexSchema();
juce::var padIndexSchema();

// A top-level (or nested) object schema: "type" "object", "properties", "required" only when
// names are given, "additionalProperties" false.
juce::var objectSchema(const juce::var& properties, std::initializer_list<juce::var> required = {});
// A tool without arguments: exactly {"type": "object", "additionalProperties": false}.
juce::var noArgumentsSchema();
// A tool without arguments that reports a new empty "properties" object.
juce::var emptyPropertiesSchema();

} // namespace nolk::mcp
