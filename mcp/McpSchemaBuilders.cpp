/*
 * Builds the JSON Schema objects that tell MCP clients which arguments a tool takes. Bare builders
 * such as plainSchema and the range functions give type and limits, withOptionalDescription
 * appends the text, and the described versions combine the two. objectSchema then wraps a set of
 * properties into a closed object, and the target schemas are made from all these pieces. The
 * limits are only declared here: nothing in this code checks an argument against them.
 */
#include "mcp/McpSchemaBuilders.h"

#include "domain/InsertEffectType.h"
#include "mcp/McpJson.h"

namespace nolk::mcp
{
namespace
{
// Passing a juce::var by value still shares its object, so setProperty changes the object the
// caller handed in; callers here pass a freshly built one. The schema must hold an object, since
// getDynamicObject() gives null otherwise. A null description leaves the key out, while an empty
// text would still add it.
juce::var withOptionalDescription(juce::var schema, const char* description)
{
    if (description != nullptr)
        schema.getDynamicObject()->setProperty("description", juce::String(description));
    return schema;
}

// Only "kind" is required, because the other members needed depend on its value. That dependence
// is stated in the descriptions alone: {"kind": "pad"} without indexes satisfies this schema, so a
// handler has to check for them. A pad target needs "groupIndex" and "padIndex", a group target
// only the former.
juce::var targetSchema(juce::var kinds, const char* kindDescription)
{
    return objectSchema(
        json::object({ { "kind", json::object({ { "type", "string" },
                                                { "enum", std::move(kinds) },
                                                { "description", kindDescription } }) },
                       { "groupIndex", integerSchema(1, 8, "Group 1-8; required for pad and group targets") },
                       { "padIndex", integerSchema(1, 16, "Pad 1-16; required for pad targets") },
                       { "audioTrackId",
                         integerSchema(1, maxToolInteger, "Audio track id; required for audio_track targets") } }),
        { "kind" });
}
} // namespace

juce::var numberSchema(double minimum, double maximum, const char* description)
{
    return withOptionalDescription(numberRangeSchema(minimum, maximum), description);
}

juce::var integerSchema(std::int64_t minimum, std::int64_t maximum, const char* description)
{
    return withOptionalDescription(integerRangeSchema(minimum, maximum), description);
}

juce::var booleanSchema(const char* description)
{
    return withOptionalDescription(plainSchema("boolean"), description);
}

// Ids start at 1, so 0 is outside the schema. No length or uniqueness is declared: an empty array
// and repeated ids both satisfy it.
juce::var idArraySchema(const char* description)
{
    return json::object({ { "type", "array" }, { "items", integerSchema(1, maxToolInteger, description) } });
}

juce::var automationTargetSchema()
{
    return targetSchema(json::array({ "pad", "group", "audio_track" }), "Automation owner kind");
}

juce::var mixerTargetSchema()
{
    return targetSchema(json::array({ "pad", "group", "audio_track", "send_a", "send_b", "master" }),
                        "Mixer/insert target kind");
}

// Schema enums match exactly, including case, which is why "no" and "NO" are both listed. One grid
// can have two spellings, such as "eighth" and "1/8", so code that reads the argument has to
// accept both.
juce::var timingDivisionSchema()
{
    return json::object(
        { { "type", "string" },
          { "enum", json::array({ "quarter", "quarter_triplet", "eighth", "eighth_triplet", "sixteenth",
                                  "sixteenth_triplet", "thirty_second", "thirty_second_triplet", "no", "none", "off",
                                  "NO", "1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32", "1/32t" }) },
          { "description", "Pattern timing grid. Accepts readable names, no quantize aliases, or engine labels." } });
}

// The list is read from the domain on each call, so an effect added there appears here without an
// edit.
juce::var assignableInsertEffectTypeSchema()
{
    juce::Array<juce::var> ids;

    for (const auto type : domain::assignableInsertEffectTypes())
    {
        const auto id = domain::insertEffectTypeId(type);
        // The length is passed along, so the id's characters need not end in a null.
        ids.add(juce::String(id.data(), id.size()));
    }

    return json::object(
        { { "type", "string" }, { "enum", juce::var(std::move(ids)) }, { "description", "Internal effect type id" } });
}

// No option carries a default or is marked as required. Sample rate, bit depth and bit rate are
// enums rather than ranges, so a value in between, such as 44101, does not match. The result has
// to go through objectSchema to become a complete schema.
juce::var renderOptionProperties()
{
    return json::object(
        { { "range", stringEnumSchema({ "loop", "all" },
                                      "Render LOOP or ALL. Omit to follow the current app loop state.") },
          { "destinationDirectory",
            stringSchema("Optional absolute folder path. If omitted, Nolk Studio Projects/Renders is used.") },
          { "name", stringSchema("File name for master, or prefix/folder name for stems. Defaults to project name.") },
          { "fileType", stringEnumSchema({ "wav", "mp3" }) },
          { "sampleRate", integerEnumSchema({ 44100, 48000 }) },
          { "bitDepth",
            integerEnumSchema({ 16, 24, 32 }, "WAV bit depth. MP3 is always written as 16-bit encoder input.") },
          { "mp3BitRateKbps", integerEnumSchema({ 128, 192, 256, 320 }) } });
}

juce::var plainSchema(const char* type)
{
    return json::object({ { "type", type } });
}

juce::var stringSchema(const char* description)
{
    return withOptionalDescription(plainSchema("string"), description);
}

juce::var stringEnumSchema(std::initializer_list<juce::var> values, const char* description)
{
    return withOptionalDescription(json::object({ { "type", "string" }, { "enum", json::array(values) } }),
                                   description);
}

juce::var integerEnumSchema(std::initializer_list<juce::var> values, const char* description)
{
    return withOptionalDescription(json::object({ { "type", "integer" }, { "enum", json::array(values) } }),
                                   description);
}

// Both bounds are inclusive, as JSON Schema defines them. Their order is not checked, and a
// minimum above the maximum would describe a value that cannot exist.
juce::var numberRangeSchema(double minimum, double maximum)
{
    return json::object({ { "type", "number" }, { "minimum", minimum }, { "maximum", maximum } });
}

juce::var integerRangeSchema(std::int64_t minimum, std::int64_t maximum)
{
    return json::object({ { "type", "integer" },
                          { "minimum", static_cast<juce::int64>(minimum) },
                          { "maximum", static_cast<juce::int64>(maximum) } });
}

// The minimum is 0, unlike the ids, which start at 1, so a generation of 0 can be sent back too.
juce::var expectedGenerationSchema()
{
    return integerSchema(0, maxToolInteger, "modelGeneration from a previous read; refused when stale");
}

juce::var groupIndexSchema()
{
    return integerSchema(1, 8, "Group 1-8");
}

juce::var padIndexSchema()
{
    return integerSchema(1, 16, "Pad 1-16");
}

juce::var objectSchema(const juce::var& properties, std::initializer_list<juce::var> required)
{
    auto schema = json::object({ { "type", "object" }, { "properties", properties } });

    // The key is left out rather than written as an empty array, which JSON Schema draft 4 does
    // not allow.
    if (required.size() > 0)
        schema.getDynamicObject()->setProperty("required", json::array(required));

    // Set after "required" to keep the key order. It closes the object, so a misspelt argument
    // name fails validation instead of being ignored.
    schema.getDynamicObject()->setProperty("additionalProperties", false);
    return schema;
}

juce::var noArgumentsSchema()
{
    return json::object({ { "type", "object" }, { "additionalProperties", false } });
}

// Accepts the same as noArgumentsSchema, an empty object; the difference is only that "properties"
// is present.
juce::var emptyPropertiesSchema()
{
    return json::object({ { "type", "object" }, { "properties", json::object({}) }, { "additionalProperties", false } });
}

} // namespace nolk::mcp
