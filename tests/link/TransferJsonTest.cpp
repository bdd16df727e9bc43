/*
 * Checks that JSON values survive the trip into payload bytes and back, that text which is no JSON
 * object is refused, and that typed property reads convert odd values in a fixed way. Parsing
 * reports failure as a void var, while readJson returns false and fills an error text. The last
 * test sends its frames one after another over a single socket pair, so the outcome of each read
 * depends on the reads before it.
 */
#include "link/NolkFrameTransfer.h"
#include "link/NolkTransferJson.h"
#include "tests/link/LinkSocketPair.h"
#include "tests/link/LinkTestJson.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
using test::parseJsonText;

TEST(TransferJson, PayloadIsIndentedTextThatParsesBack)
{
    // The var takes a counted reference to the object, so the raw pointer needs no delete and
    // stays usable for as long as value lives.
    auto* object = new juce::DynamicObject();
    juce::var value(object);
    object->setProperty("name", juce::String::fromUTF8("Caf\xc3\xa9"));
    object->setProperty("ratio", 0.1234567890123456789);

    const auto payload = jsonPayload(value);
    const std::string text(payload.begin(), payload.end());
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("0.12345678901234568"), std::string::npos) << "the shortest text of the double";
    EXPECT_EQ(text.back(), '}');

    const auto back = parseJsonPayload(payload);
    EXPECT_EQ(back["name"].toString(), juce::String::fromUTF8("Caf\xc3\xa9"));
    EXPECT_EQ(static_cast<double>(back["ratio"]), 0.1234567890123456789);
}

TEST(TransferJson, OnlyAJsonObjectWithinTheLimitsParses)
{
    EXPECT_TRUE(parseJsonText("{\"a\":1}").isObject());
    EXPECT_TRUE(parseJsonText("{ \"a\" : [ { \"b\" : 2 } ] }").isObject());

    // The array, the number and the quoted text are valid JSON, yet they give void too, because
    // the outermost value must be an object.
    for (const std::string text : { "", "not json", "[1,2]", "42", "\"text\"", "{\"a\":" })
        EXPECT_TRUE(parseJsonText(text).isVoid()) << text;

    // Far deeper than any message of the link: refused before the recursive parser runs.
    const std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    EXPECT_TRUE(parseJsonText(deep).isVoid());

    // Bytes that are no UTF-8 text.
    EXPECT_TRUE(parseJsonPayload({ '{', '"', 0xff, 0xfe, '"', ':', '1', '}' }).isVoid());
}

TEST(TransferJson, PropertiesFallBackOnlyWhenMissing)
{
    const auto object = parseJsonText(R"({"text":"abc","number":5,"flag":true,"negative":-5,"huge":1e30,
                                  "big":5000000000,"digits":"12","nothing":null,"list":[1]})");

    EXPECT_EQ(jsonStringProperty(object, "text", "x"), "abc");
    EXPECT_EQ(jsonStringProperty(object, "number", "x"), "5");
    EXPECT_EQ(jsonStringProperty(object, "missing", "x"), "x");
    // A key that holds null counts as present, so the result is the empty text and not the
    // fallback.
    EXPECT_EQ(jsonStringProperty(object, "nothing", "x"), "");
    EXPECT_EQ(jsonStringProperty(juce::var(3), "text", "x"), "x");

    EXPECT_TRUE(jsonBoolProperty(object, "flag", false));
    EXPECT_TRUE(jsonBoolProperty(object, "number", false));
    EXPECT_FALSE(jsonBoolProperty(object, "nothing", true));
    EXPECT_TRUE(jsonBoolProperty(object, "missing", true));

    struct Case
    {
        const char* key;
        std::uint64_t expected;
    };
    // Every key but the last exists, so its value is converted and clamped: -5 goes to 0, 1e30 to
    // UINT64_MAX, and text without a number to 0. Only "missing" yields the 77 passed as fallback.
    const Case numbers[] = {
        { "number", 5 }, { "flag", 1 },  { "negative", 0 }, { "huge", UINT64_MAX }, { "big", 5'000'000'000ull },
        { "digits", 12 }, { "text", 0 }, { "nothing", 0 },  { "list", 0 },          { "missing", 77 },
    };

    for (const auto& c : numbers)
        EXPECT_EQ(jsonUint64Property(object, c.key, 77), c.expected) << c.key;

    EXPECT_EQ(jsonUint64Property(parseJsonText("[1]"), "a", 77), 77u);
}

TEST(TransferJson, ReadJsonNamesTheWrongTypeAndTheBadPayload)
{
    test::LinkSocketPair pair;
    std::atomic<bool> cancel { false };
    std::string error;
    juce::var object;

    auto* hello = new juce::DynamicObject();
    hello->setProperty("protocol", 2);
    ASSERT_TRUE(sendJson(pair.phone, NolkTransferFrameType::clientHello, juce::var(hello), cancel));
    ASSERT_TRUE(readJson(*pair.desktop, NolkTransferFrameType::clientHello, object, 10'000, cancel, error)) << error;
    EXPECT_EQ(static_cast<int>(object["protocol"]), 2);

    ASSERT_TRUE(sendJson(pair.phone, NolkTransferFrameType::clientAuth, juce::var(new juce::DynamicObject()), cancel));
    // The refused read still takes the clientAuth frame off the stream; if it stayed there, the
    // read further down would report "unexpected-frame" again instead of "invalid-json".
    EXPECT_FALSE(readJson(*pair.desktop, NolkTransferFrameType::clientHello, object, 10'000, cancel, error));
    EXPECT_EQ(error, "unexpected-frame");

    const std::string notJson = "[\"array\"]";
    ASSERT_TRUE(writeFrame(pair.phone, NolkTransferFrameType::clientHello, std::vector<std::uint8_t>(notJson.begin(), notJson.end()), cancel));
    EXPECT_FALSE(readJson(*pair.desktop, NolkTransferFrameType::clientHello, object, 10'000, cancel, error));
    EXPECT_EQ(error, "invalid-json");
}

} // namespace
} // namespace nolk::link
