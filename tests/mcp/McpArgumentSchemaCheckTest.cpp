// Arguments checked against the schema a tool advertises, before its handler runs.
#include "mcp/McpArgumentSchemaCheck.h"
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"

#include <gtest/gtest.h>

namespace nolk::mcp::test
{
namespace
{
// Checks firstSchemaViolation by giving it a schema and arguments parsed from JSON text, and
// comparing the single message it returns, which is empty when the arguments fit. One sample
// schema, put together from the same builder functions the tools can use, serves the large table
// of cases, and a second test covers schemas that restrict nothing or allow no arguments.
// Malformed JSON would parse to a void value and not raise an error, so the texts in the table
// must be valid.
juce::var parsed(const char* text)
{
    return juce::JSON::parse(juce::String::fromUTF8(text));
}

// Mixes the kinds a tool may advertise: integers, ranges, an enum, a boolean, nested objects and
// an array of objects with size limits. Only groupIndex is required at the top, and only beat
// within a point. The plugin member allows additional properties, so it takes any content, while
// an unknown name elsewhere is a violation.
juce::var exampleSchema()
{
    auto point = objectSchema(json::object({ { "beat", numberSchema(0.0, 1000000.0, "Beat") },
                                             { "value", numberRangeSchema(-1.0, 1.0) } }),
                              { "beat" });
    auto points = json::object({ { "type", "array" }, { "minItems", 1 }, { "maxItems", 3 }, { "items", point } });
    return objectSchema(json::object({ { "expectedGeneration", expectedGenerationSchema() },
                                       { "groupIndex", groupIndexSchema() },
                                       { "fileType", stringEnumSchema({ "wav", "mp3" }) },
                                       { "barAccent", numberRangeSchema(0.0, 1.0) },
                                       { "enabled", booleanSchema("On") },
                                       { "target", mixerTargetSchema() },
                                       { "points", points },
                                       { "plugin", json::object({ { "type", "object" }, { "additionalProperties", true } }) } }),
                        { "groupIndex" });
}

TEST(McpArgumentSchemaCheckTest, ArgumentsOutsideTheSchemaAreNamed)
{
    // Values are not converted: "3" is no integer, 1 is no boolean and null is a wrong type, not a
    // missing argument. 3.0 does pass as an integer because it has no fraction. Unknown names at
    // one level are gathered into one message.
    const struct
    {
        const char* arguments;
        // Nested places are written as a path with indexes from zero, so a bad beat in the second
        // point is "points[1].beat". Limits appear in short number form: the maximum of 1000000
        // reads 1e+06.
        const char* violation;
    } cases[] = {
        { R"({"groupIndex": 3})", "" },
        { R"({"groupIndex": 3.0, "barAccent": 1, "fileType": "mp3", "enabled": false})", "" },
        { R"({"groupIndex": 2, "points": [{"beat": 4}, {"beat": 8.5, "value": -1}]})", "" },
        { R"({"groupIndex": 2, "plugin": {"anything": [1, 2]}})", "" },
        { R"({"groupIndex": 2, "target": {"kind": "master"}})", "" },
        { R"({"groupIndex": 3, "expectedGeneraton": 4})", "Unknown argument: expectedGeneraton" },
        { R"({"groupIndex": 3, "a": 1, "b": 2})", "Unknown arguments: a, b" },
        { R"({})", "Missing required argument: groupIndex" },
        { R"({"groupIndex": 1.5})", "groupIndex must be an integer" },
        { R"({"groupIndex": null})", "groupIndex must be an integer" },
        { R"({"groupIndex": "3"})", "groupIndex must be an integer" },
        { R"({"groupIndex": 9})", "groupIndex must be between 1 and 8" },
        { R"({"groupIndex": 1, "expectedGeneration": null})", "expectedGeneration must be an integer" },
        { R"({"groupIndex": 1, "barAccent": 1e308})", "barAccent must be between 0 and 1" },
        { R"({"groupIndex": 1, "barAccent": "0.5"})", "barAccent must be a number" },
        { R"({"groupIndex": 1, "fileType": "WAV"})", "fileType must be one of: wav, mp3" },
        { R"({"groupIndex": 1, "enabled": 1})", "enabled must be a boolean" },
        { R"({"groupIndex": 1, "target": {"kind": "master", "padIdx": 2}})", "Unknown argument: target.padIdx" },
        { R"({"groupIndex": 1, "target": {}})", "Missing required argument: target.kind" },
        { R"({"groupIndex": 1, "target": [1]})", "target must be an object" },
        { R"({"groupIndex": 1, "points": []})", "points must have at least 1 items" },
        { R"({"groupIndex": 1, "points": [{"beat": 1}, {"beat": 2}, {"beat": 3}, {"beat": 4}]})",
          "points must have at most 3 items" },
        { R"({"groupIndex": 1, "points": [{"beat": 1}, {"beat": -2}]})", "points[1].beat must be between 0 and 1e+06" },
        { R"({"groupIndex": 1, "points": [{"beat": 1, "value": null}]})", "points[0].value must be a number" },
        { R"({"groupIndex": 1, "points": [{"value": 0}]})", "Missing required argument: points[0].beat" },
    };

    const auto schema = exampleSchema();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(firstSchemaViolation(schema, parsed(c.arguments)), juce::String(c.violation));
    }
}

TEST(McpArgumentSchemaCheckTest, ASchemaWithoutKindAcceptsAnything)
{
    // Neither a void schema nor an object without members sets a rule, so unknown names and nulls
    // pass.
    EXPECT_EQ(firstSchemaViolation({}, parsed(R"({"a": [null]})")), "");
    EXPECT_EQ(firstSchemaViolation(json::object({}), parsed(R"({"a": 1})")), "");
    // This differs from an empty schema: it accepts an empty object but refuses every named
    // argument.
    EXPECT_EQ(firstSchemaViolation(noArgumentsSchema(), parsed(R"({})")), "");
    EXPECT_EQ(firstSchemaViolation(noArgumentsSchema(), parsed(R"({"x": 1})")), "Unknown argument: x");
}
} // namespace
} // namespace nolk::mcp::test
