// The readers the tool handlers add: booleans, bounded numbers with their printed bounds, the
// lenient members of a plug-in object, absolute paths and the plug-in an agent may name.
#include "McpJsonText.h"
#include "McpToolOutcome.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Feeds small JSON objects to the argument readers and compares the results as text, so that
// accepted values and refusals fit in one table. Each case pairs the JSON with a function that
// reads it and turns the value into a string; `outcome` passes that string on, or gives "error: "
// and the message when the reader throws. The plug-in tests work the same way, but also look the
// requested plug-in up in a list the host supplies. The tests share no state, and each builds its
// own input.
struct ReaderCase
{
    const char* arguments;
    std::function<juce::String(const juce::var&)> read;
    juce::String expected;
};

TEST(McpHandlerReadersTest, BooleansNumbersAndPathsReadOrRefuseWithTheirSentences)
{
    // Builds a reader for one argument name. Only the pointer is captured, which is enough because
    // the names passed in are string literals.
    const auto boolean = [](const char* name) {
        return [name](const juce::var& arguments) {
            return juce::String(requireBool(arguments, name) ? "true" : "false");
        };
    };
    // Both bounds are inclusive, so 0.25 and 0.75 pass for that range while 0.8 is refused rather
    // than clamped. Refusals print bounds in short form: 30.0 appears as 30 and 1000000.0 as
    // 1e+06.
    const auto number = [](const char* name, double minimum, double maximum) {
        return [=](const juce::var& arguments) {
            return juce::String(requireDouble(arguments, name, minimum, maximum));
        };
    };
    // Surrounding spaces are trimmed before the path is judged. A leading "~" is not expanded, so
    // such a path counts as relative and is refused.
    const auto path = [](const juce::var& arguments) {
        return requireAbsolutePath(arguments, "path").getFullPathName();
    };

    // A missing argument, a wrong type and a value out of range each have their own sentence.
    // Types are not converted: 1 and "true" are no booleans, and "0.5" is no number. An explicit
    // null counts as present with the wrong type, not as missing.
    const std::vector<ReaderCase> cases {
        { R"({"detached": true})", boolean("detached"), "true" },
        { R"({"detached": false})", boolean("detached"), "false" },
        { R"({"detached": 1})", boolean("detached"), "error: detached must be a boolean" },
        { R"({"detached": "true"})", boolean("detached"), "error: detached must be a boolean" },
        { R"({"detached": null})", boolean("detached"), "error: detached must be a boolean" },
        { R"({})", boolean("detached"), "error: Missing required argument: detached" },

        { R"({"ratio": 0.25})", number("ratio", 0.25, 0.75), "0.25" },
        { R"({"ratio": 0.75})", number("ratio", 0.25, 0.75), "0.75" },
        { R"({"ratio": 0.8})", number("ratio", 0.25, 0.75), "error: ratio must be between 0.25 and 0.75" },
        { R"({"ratio": 1})", number("ratio", 0.25, 0.75), "error: ratio must be between 0.25 and 0.75" },
        { R"({"ratio": "0.5"})", number("ratio", 0.25, 0.75), "error: ratio must be a number" },
        { R"({"ratio": true})", number("ratio", 0.25, 0.75), "error: ratio must be a number" },
        { R"({})", number("ratio", 0.25, 0.75), "error: Missing required argument: ratio" },
        { R"({"bpm": 120.5})", number("bpm", 30.0, 320.0), "120.5" },
        { R"({"bpm": 29.99})", number("bpm", 30.0, 320.0), "error: bpm must be between 30 and 320" },
        { R"({"bpm": 320.01})", number("bpm", 30.0, 320.0), "error: bpm must be between 30 and 320" },
        { R"({"beat": -1})", number("beat", 0.0, 1000000.0), "error: beat must be between 0 and 1e+06" },
        { R"({"x": 3})", number("x", 0.5, 2.0), "error: x must be between 0.5 and 2" },
        { R"({"x": 9223372036854775807})", number("x", 0.0, 1.0), "error: x must be between 0 and 1" },

        { R"({"path": "/tmp/a.nolkstudio"})", path, "/tmp/a.nolkstudio" },
        { R"({"path": "  /tmp/b.nolkstudio "})", path, "/tmp/b.nolkstudio" },
        { R"({"path": "a.nolkstudio"})", path, "error: path must be an absolute path" },
        { R"({"path": "~/a.nolkstudio"})", path, "error: path must be an absolute path" },
        { R"({"path": "../a.nolkstudio"})", path, "error: path must be an absolute path" },
        { R"({"path": 5})", path, "error: path must be a string" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome([&] { return c.read(parsed(c.arguments)); }), c.expected) << c.arguments;
}

TEST(McpHandlerReadersTest, ObjectMembersAreLenient)
{
    // A member that is absent or of the wrong type yields an empty string or 0 instead of an
    // error. Numbers are cut to whole ones and held within the int range: 7.9 gives 7 and 1e12
    // gives 2147483647. The text "12" is not parsed and gives 0.
    const auto object = parsed(R"({"name": "Verb", "count": 7.9, "big": 1e12, "small": -1e12, "text": "12",
                                   "flag": true, "list": []})");
    EXPECT_EQ(optionalObjectString(object, "name"), "Verb");
    for (const auto* notText : { "count", "flag", "list", "absent" })
        EXPECT_EQ(optionalObjectString(object, notText), "") << notText;
    EXPECT_EQ(optionalObjectString(juce::var("Verb"), "name"), "");

    EXPECT_EQ(optionalObjectInt(object, "count"), 7);
    EXPECT_EQ(optionalObjectInt(object, "big"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(optionalObjectInt(object, "small"), -2147483647 - 1);
    for (const auto* notNumber : { "text", "flag", "list", "absent", "name" })
        EXPECT_EQ(optionalObjectInt(object, notNumber), 0) << notNumber;
    EXPECT_EQ(optionalObjectInt(juce::var(5), "count"), 0);
}

// The path and version here differ from those in the agent's descriptor below, so the result shows
// which side each one came from.
domain::ExternalPluginInsertState hostVerb()
{
    domain::ExternalPluginInsertState verb;
    verb.name = "Verb";
    verb.descriptiveName = "Verb Deluxe";
    verb.formatName = "VST3";
    verb.identifier = "VST3-Verb-1234";
    verb.fileOrIdentifier = "/usr/lib/vst3/Verb.vst3";
    verb.manufacturerName = "Someone";
    verb.version = "1.2";
    verb.uniqueId = 1234;
    return verb;
}

TEST(McpHandlerReadersTest, APluginObjectNamesAScannedPluginAndOnlyItsStateComesFromTheAgent)
{
    const std::vector<domain::ExternalPluginInsertState> hostPlugins { hostVerb() };
    // Joins five fields with bars: path and version, which must come from the host, then state,
    // instance id and pad note, which come from the agent. Fields left out show as bars side by
    // side, as in "1.2|||60".
    const auto read = [&](const char* text) {
        return outcome([&] {
            const auto plugin = requireExternalPluginObject(parsed(text), hostPlugins);
            return juce::String(plugin.fileOrIdentifier + "|" + plugin.version + "|" + plugin.stateBase64 + "|"
                                + plugin.sharedInstanceId + "|" + std::to_string(plugin.padNoteMidi));
        });
    };
    // `extra` is spliced in after the version, so it must be empty or start with a comma. The
    // closing braces end the plugin object and the arguments around it.
    const auto descriptor = [](const char* extra) {
        return juce::String(R"({"plugin": {"name": "Verb", "formatName": "VST3", "identifier": "VST3-Verb-1234",)")
               + R"( "fileOrIdentifier": "/tmp/elsewhere.so", "version": "9")" + extra + "}}";
    };

    // The pad note is kept within 36 to 96, so 20 becomes 36 and 127 becomes 96, while 64.7 is cut
    // to 64. A note of 0 is treated like an absent one and gives 60, not 36. An object without
    // `formatName` is refused as invalid, whereas a complete one with an unknown identifier is
    // refused by that identifier.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { descriptor(R"(, "stateBase64": "AAE=", "sharedInstanceId": "s-1", "padNoteMidi": 20)"),
          "/usr/lib/vst3/Verb.vst3|1.2|AAE=|s-1|36" },
        { descriptor(R"(, "padNoteMidi": 0)"), "/usr/lib/vst3/Verb.vst3|1.2|||60" },
        { descriptor(R"(, "padNoteMidi": 127)"), "/usr/lib/vst3/Verb.vst3|1.2|||96" },
        { descriptor(R"(, "padNoteMidi": 64.7)"), "/usr/lib/vst3/Verb.vst3|1.2|||64" },
        { descriptor(""), "/usr/lib/vst3/Verb.vst3|1.2|||60" },
        { R"({})", "error: Missing required argument: plugin" },
        { R"({"plugin": "Verb"})", "error: plugin must be an external plugin descriptor object" },
        { R"({"plugin": {"name": "Verb", "identifier": "VST3-Verb-1234"}})",
          "error: plugin must contain a valid external plugin descriptor" },
        { R"({"plugin": {"name": "Verb", "formatName": "VST3", "identifier": "/tmp/evil.so"}})",
          "error: plugin must name a scanned, enabled plugin: /tmp/evil.so" },
    };
    // `cases` owns the strings, so the raw pointer stays valid throughout the read.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(read(text.toRawUTF8()), expected) << text;
}

TEST(McpHandlerReadersTest, OnlyEnabledScannedRowsCanBeNamed)
{
    std::vector<desktop::McpExternalPluginListItem> rows(2);
    // The last value is the enabled flag, which decides whether a row can be named at all.
    rows[0] = { "VST3-On", "On Deluxe", "VST3", "Maker", "Fx", "/usr/lib/vst3/On.vst3", true };
    rows[1] = { "VST3-Off", "Off", "VST3", "Maker", "Fx", "/usr/lib/vst3/Off.vst3", false };

    // The name "x" matches neither row, so a plug-in can only be found by its identifier.
    const auto arguments = [](const char* identifier) {
        return parsed((juce::String(R"({"plugin": {"name": "x", "formatName": "VST3", "identifier": ")") + identifier
                       + "\"}}")
                          .toRawUTF8());
    };
    const auto on = arguments("VST3-On");
    // What the host scanned holds, not what the agent's object says (its name "x").
    const auto plugin = requireExternalPluginObject(on, enabledScannedPluginDescriptors(rows));
    EXPECT_EQ(plugin.name, "On Deluxe");
    EXPECT_EQ(plugin.formatName, "VST3");
    EXPECT_EQ(plugin.manufacturerName, "Maker");
    EXPECT_EQ(plugin.fileOrIdentifier, "/usr/lib/vst3/On.vst3");

    const auto off = arguments("VST3-Off");
    // `outcome` expects a string, so the lambda returns an empty one if nothing is thrown; that
    // would not match the expected refusal and the test would fail.
    EXPECT_EQ(outcome([&] {
                  requireExternalPluginObject(off, enabledScannedPluginDescriptors(rows));
                  return juce::String();
              }),
              "error: plugin must name a scanned, enabled plugin: VST3-Off");
}

} // namespace
} // namespace nolk::mcp::test
