// The checked readers of tool arguments: values, the exact refusals, and numbers of any size.
#include "McpJsonText.h"
#include "McpToolOutcome.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <limits>

namespace nolk::mcp::test
{
namespace
{
// For values the transport's reader would refuse to parse but a caller could still hand over.
juce::var objectWith(const char* name, juce::var value)
{
    // The juce::var returned below takes a counted reference to the object and frees it with the
    // last copy, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty(name, std::move(value));
    return juce::var(object);
}

// One reading and the text it must give. The readers return different types, so each is wrapped to
// answer text, and a refusal becomes "error: " followed by its message. Values and refusals then
// fit in one column.
struct ReaderCase
{
    const char* description;
    juce::var arguments;
    std::function<juce::String(const juce::var&)> read;
    juce::String expected;
};

// The lambda copies what it captures, because it outlives this call. Of the name it copies only
// the pointer, so callers must pass a literal or a text that lives as long as the function
// returned.
std::function<juce::String(const juce::var&)> intBetween(const char* name, std::int64_t minimum, std::int64_t maximum)
{
    return [=](const juce::var& arguments) { return juce::String(requireInt(arguments, name, minimum, maximum)); };
}

// The quotes show where the value begins and ends, so blanks that were kept are visible in the
// comparison.
std::function<juce::String(const juce::var&)> string(const char* name)
{
    return [=](const juce::var& arguments) { return "'" + requireString(arguments, name) + "'"; };
}

std::function<juce::String(const juce::var&)> optional(const char* name, const char* fallback)
{
    return [=](const juce::var& arguments) { return optionalString(arguments, name, fallback); };
}

// The fallback runs through the same trimming and lowering as a value that was sent, so " WAV"
// comes back as "wav".
std::function<juce::String(const juce::var&)> optionalFileType(const char* fallback)
{
    return [=](const juce::var& arguments) { return optionalOneOf(arguments, "fileType", fallback, { "wav", "mp3" }); };
}

TEST(McpToolArgumentsTest, ReadersReturnTheCheckedValueOrTheirExactRefusal)
{
    const auto groupIndex = intBetween("groupIndex", 1, 8);
    // The upper limit is the largest 64-bit integer, so the reader has to judge doubles that no
    // longer fit the type it returns.
    const auto audioTrackId = intBetween("audioTrackId", 1, std::numeric_limits<std::int64_t>::max());
    const juce::String groupRange = "error: groupIndex must be between 1 and 8";
    const juce::String groupNotInteger = "error: groupIndex must be an integer";

    // The kind is judged first, then the fraction is cut off, then the range is checked: 8.999
    // becomes 8 and passes, while -0.5 becomes 0 and is refused for its range, not its kind.
    // Numbers too large for 64 bits and NaN also count as out of range. 2^63 as a double is just
    // past the largest id, and converting it to a 64-bit integer would be undefined, so it must be
    // caught before the conversion. Null counts as present; arguments that are no object count as
    // lacking the member.
    const std::vector<ReaderCase> cases {
        { "a fraction is truncated", parsed(R"({"groupIndex": 3.7})"), groupIndex, "3" },
        { "just below the next integer", parsed(R"({"groupIndex": 8.999})"), groupIndex, "8" },
        { "a negative fraction truncates toward zero", parsed(R"({"groupIndex": -0.5})"), groupIndex, groupRange },
        { "an integer text is no number", parsed(R"({"groupIndex": "3"})"), groupIndex, groupNotInteger },
        { "a boolean is no number", parsed(R"({"groupIndex": true})"), groupIndex, groupNotInteger },
        { "below the minimum", parsed(R"({"groupIndex": 0})"), groupIndex, groupRange },
        { "above the maximum", parsed(R"({"groupIndex": 9})"), groupIndex, groupRange },
        { "absent", parsed(R"({"padIndex": 3})"), groupIndex, "error: Missing required argument: groupIndex" },
        { "names are case-sensitive", parsed(R"({"GroupIndex": 3})"), groupIndex,
          "error: Missing required argument: groupIndex" },
        { "null is present but no integer", parsed(R"({"groupIndex": null})"), groupIndex, groupNotInteger },
        { "null is present but no string", parsed(R"({"name": null})"), string("name"), "error: name must be a string" },
        { "a number is no string", parsed(R"({"name": 5})"), string("name"), "error: name must be a string" },
        { "a string is not trimmed", parsed(R"({"name": "  Kick "})"), string("name"), "'  Kick '" },
        { "beyond 64 bits", parsed(R"({"groupIndex": 1e300})"), groupIndex, groupRange },
        { "beyond 64 bits, negative", parsed(R"({"groupIndex": -1e300})"), groupIndex, groupRange },
        { "not a number at all", objectWith("groupIndex", std::numeric_limits<double>::quiet_NaN()), groupIndex,
          groupRange },
        { "2^63 is one past the largest id", objectWith("audioTrackId", 9223372036854775808.0), audioTrackId,
          "error: audioTrackId must be between 1 and 9223372036854775807" },
        { "the largest id", parsed(R"({"audioTrackId": 9223372036854775807})"), audioTrackId, "9223372036854775807" },
        { "ids start at 1", parsed(R"({"audioTrackId": 0})"), audioTrackId,
          "error: audioTrackId must be between 1 and 9223372036854775807" },
        { "an array holds no members", parsed(R"([{"groupIndex": 3}])"), groupIndex,
          "error: Missing required argument: groupIndex" },
        { "a text holds no members", juce::var("groupIndex"), string("name"), "error: Missing required argument: name" },
        { "nothing holds no members", juce::var(), groupIndex, "error: Missing required argument: groupIndex" },
        { "an optional member that is absent", parsed(R"({})"), optional("mode", "fallback"), "fallback" },
        { "optional without an object", juce::var(), optional("mode", "fallback"), "fallback" },
        { "an optional member is not trimmed", parsed(R"({"mode": " Loud "})"), optional("mode", "fallback"),
          " Loud " },
        { "an optional member of another kind", parsed(R"({"mode": 1})"), optional("mode", "fallback"),
          "error: mode must be a string" },
        { "an optional literal, absent: the fallback is normalised too", parsed(R"({})"), optionalFileType(" WAV"),
          "wav" },
        { "an optional literal", parsed(R"({"fileType": "MP3 "})"), optionalFileType("wav"), "mp3" },
        { "an optional literal not allowed", parsed(R"({"fileType": "ogg"})"), optionalFileType("wav"),
          "error: fileType must be one of: wav, mp3" },
        { "an optional literal of another kind", parsed(R"({"fileType": null})"), optionalFileType("wav"),
          "error: fileType must be a string" },
    };

    // The reading runs inside outcome(), which turns a refusal into text, so one refused case does
    // not end the loop. The description tells which row failed.
    for (const auto& testCase : cases)
        EXPECT_EQ(outcome([&] { return testCase.read(testCase.arguments); }), testCase.expected)
            << testCase.description;
}

// Writes the values in the order the set yields them, so the expected text checks sorting and
// duplicates as well as content. An empty set gives "{}".
template <typename Set>
juce::String joined(const Set& values)
{
    juce::StringArray texts;
    // The cast picks one constructor of juce::String whatever integer type the set holds, so ids
    // and pad indices share this function.
    for (const auto value : values)
        texts.add(juce::String(static_cast<juce::int64>(value)));
    return "{" + texts.joinIntoString(", ") + "}";
}

TEST(McpToolArgumentsTest, IdAndIntegerListsReadAsSetsOrFailAtTheFirstBadElement)
{
    // The reader takes no limits for ids: they run from 1 to 2147483647, and each end has a
    // message of its own.
    const auto padClipIds = [](const juce::var& arguments) { return joined(optionalIdSet(arguments, "padClipIds")); };
    const auto padIndices = [](const juce::var& arguments) {
        // Both limits belong to the range, so 0 and 127 are valid pad indices and 128 is not.
        return joined(optionalIntegerSet(arguments, "globalPadIndices", 0, 127));
    };
    const juce::String padRange = "error: globalPadIndices values must be between 0 and 127";

    // Fractions are cut off before anything else, so 3, 3.9 and 2 become 3, 3 and 2 and leave {2,
    // 3}, and 0.5 becomes 0, which is not positive. Elements are read in order and the first bad
    // one decides: -1 is reported before the text behind it. An absent list is an empty set, but
    // null is a refusal. 1e300 is reported as no integer among ids, yet as out of range among pad
    // indices.
    const std::vector<ReaderCase> cases {
        { "fractions truncate, duplicates collapse, order goes", parsed(R"({"padClipIds": [3, 3.9, 2]})"), padClipIds,
          "{2, 3}" },
        { "absent", parsed(R"({"audioClipIds": [1]})"), padClipIds, "{}" },
        { "no arguments object", juce::var(), padClipIds, "{}" },
        { "empty", parsed(R"({"padClipIds": []})"), padClipIds, "{}" },
        { "the largest id", parsed(R"({"padClipIds": [2147483647]})"), padClipIds, "{2147483647}" },
        { "past the largest id", parsed(R"({"padClipIds": [5, 2147483648]})"), padClipIds,
          "error: padClipIds ids must be at most 2147483647" },
        { "a text among numbers", parsed(R"({"padClipIds": [3, "4"]})"), padClipIds,
          "error: padClipIds must contain integer ids" },
        { "a boolean", parsed(R"({"padClipIds": [true]})"), padClipIds, "error: padClipIds must contain integer ids" },
        { "beyond 64 bits", parsed(R"({"padClipIds": [1e300]})"), padClipIds,
          "error: padClipIds must contain integer ids" },
        { "zero", parsed(R"({"padClipIds": [0]})"), padClipIds, "error: padClipIds ids must be positive" },
        { "a fraction below one", parsed(R"({"padClipIds": [0.5]})"), padClipIds,
          "error: padClipIds ids must be positive" },
        { "the first bad element wins", parsed(R"({"padClipIds": [-1, "x"]})"), padClipIds,
          "error: padClipIds ids must be positive" },
        { "a number", parsed(R"({"padClipIds": 7})"), padClipIds, "error: padClipIds must be an array of ids" },
        { "null", parsed(R"({"padClipIds": null})"), padClipIds, "error: padClipIds must be an array of ids" },
        { "an object", parsed(R"({"padClipIds": {"id": 1}})"), padClipIds,
          "error: padClipIds must be an array of ids" },
        { "pad indices at both ends", parsed(R"({"globalPadIndices": [127, 0, 0, 5.5]})"), padIndices, "{0, 5, 127}" },
        { "a pad index too high", parsed(R"({"globalPadIndices": [128]})"), padIndices, padRange },
        { "a pad index far below the range", parsed(R"({"globalPadIndices": [-1e300]})"), padIndices, padRange },
        { "a pad index far above the range", parsed(R"({"globalPadIndices": [1e300]})"), padIndices, padRange },
        { "a text pad index", parsed(R"({"globalPadIndices": ["1"]})"), padIndices,
          "error: globalPadIndices must contain integers" },
        { "pad indices not in an array", parsed(R"({"globalPadIndices": 1})"), padIndices,
          "error: globalPadIndices must be an array of integers" },
    };

    for (const auto& testCase : cases)
        EXPECT_EQ(outcome([&] { return testCase.read(testCase.arguments); }), testCase.expected)
            << testCase.description;
}

TEST(McpToolArgumentsTest, OneOfNormalisesAndNamesOnlyTheAllowedLiterals)
{
    // The literals are written in lower case because the value is lowered before it is compared,
    // and the refusal lists them in this order.
    const juce::StringArray fileTypes { "wav", "mp3" };
    // Trimming takes tabs and line breaks as well as blanks, but only at the ends: "w av" keeps
    // its inner blank and matches nothing. An empty text is refused like an unknown one, and the
    // refusal does not repeat the value that was sent.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "  WAV ", "wav" },
        { "mp3", "mp3" },
        { "\tMp3\n", "mp3" },
        { "ogg", "error: fileType must be one of: wav, mp3" },
        { "w av", "error: fileType must be one of: wav, mp3" },
        { "", "error: fileType must be one of: wav, mp3" },
    };

    // C++17 does not let a lambda capture a structured binding by name, so the capture makes a
    // reference of its own to the value.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(outcome([&, &value = value] { return requireOneOf(value, fileTypes, "fileType"); }), expected) << value;
}

TEST(McpToolArgumentsTest, PadLabelsNameTheGroupByItsLetter)
{
    // Groups count from 1, so 1 is A, 2 is B and 8 is H, the last group the tools accept. The pad
    // stays a plain number.
    EXPECT_EQ(padLabel(1, 16), "GROUP A PAD 16");
    EXPECT_EQ(padLabel(2, 7), "GROUP B PAD 7");
    EXPECT_EQ(padLabel(8, 1), "GROUP H PAD 1");
}

TEST(McpToolArgumentsTest, RequirePadFindsOnlyPadsOfTheLiveProject)
{
    // Creates the message manager if the run has none yet and makes this the message thread,
    // before the host is built.
    const juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    ASSERT_NE(messageManager, nullptr);
    HeadlessMcpHost host;
    // The pads come from the project loaded here, so which lookups succeed depends on the default
    // project and not on the reader.
    ASSERT_TRUE(host.session().createNewProject(domain::createDefaultMobileProject(), &host.sequencer()).ok);

    // The id shows that group and pad were not swapped: group 4, pad 16 must give
    // "pad-track-4-16".
    EXPECT_EQ(host.service().requirePad(4, 16).id().value(), "pad-track-4-16");
    // Group 8 lies within the range tools accept for groupIndex, so this refusal is about a pad
    // the project does not have, not about a number out of range.
    EXPECT_EQ(outcome([&] { return juce::String(host.service().requirePad(8, 16).id().value()); }),
              "error: No pad at groupIndex 8, padIndex 16");
}

TEST(McpToolArgumentsTest, ExpectedGenerationIsComparedByItsLow32Bits)
{
    // The message names the current generation, so a caller learns how far the project has moved
    // on, and which tool to read it with.
    const juce::String stale =
        "error: Stale expectedGeneration: the project is now at generation 5. Re-read state (nolk_get_project_state) "
        "and retry.";
    // 4294967301 is 2^32 + 5 and -4294967291 is -2^32 + 5, so the low 32 bits of both are 5 and
    // they match. 5.9 is cut to 5. 1e300 in either sign fits no 64-bit integer and is stale rather
    // than an error of kind. The check is optional: an absent generation passes, and so do null
    // and arguments that are no object. A text or a boolean is refused even so, whatever it says.
    const std::vector<std::pair<juce::var, juce::String>> cases {
        { parsed(R"({})"), "fresh" },
        { parsed(R"({"expectedGeneration": null})"), "fresh" },
        { parsed(R"({"expectedGeneration": 5})"), "fresh" },
        { parsed(R"({"expectedGeneration": 5.9})"), "fresh" },
        { parsed(R"({"expectedGeneration": 4294967301})"), "fresh" },
        { parsed(R"({"expectedGeneration": 4})"), stale },
        { parsed(R"({"expectedGeneration": 6})"), stale },
        { parsed(R"({"expectedGeneration": -4294967291})"), "fresh" },
        { parsed(R"({"expectedGeneration": 1e300})"), stale },
        { parsed(R"({"expectedGeneration": -1e300})"), stale },
        { parsed(R"({"expectedGeneration": "5"})"), "error: expectedGeneration must be an integer" },
        { parsed(R"({"expectedGeneration": false})"), "error: expectedGeneration must be an integer" },
        { parsed(R"([{"expectedGeneration": 4}])"), "fresh" },
        { juce::var("expectedGeneration"), "fresh" },
    };

    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(outcome([&, &arguments = arguments] {
                      // The check returns nothing when the generation matches and leaves by its
                      // refusal otherwise, so the word "fresh" is reached only when it passed.
                      requireFreshGeneration(arguments, 5);
                      return juce::String("fresh");
                  }),
                  expected)
            << juce::JSON::toString(arguments, true);
}

} // namespace
} // namespace nolk::mcp::test
