#include "sequencer/BoundedJsonParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace nolk::sequencer;

namespace
{
struct BoundedParseCase
{
    std::string name;
    std::string text;
    JsonTextRefusal refusal;
};

void PrintTo(const BoundedParseCase& c, std::ostream* out) { *out << c.name; }

std::string nestedArrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

class BoundedJsonParserTest : public testing::TestWithParam<BoundedParseCase> {};

// The framework's parser would wrap the digits before a point or exponent past 2^63 - 1
// (undefined behaviour, "18446744073709551716" reads as 100) and recurse once per level.
TEST_P(BoundedJsonParserTest, RefusesWhatTheFrameworkParserCannotReadSafely)
{
    juce::var parsed { 7 };

    EXPECT_EQ(parseBoundedJson(GetParam().text, parsed), GetParam().refusal);

    if (GetParam().refusal != JsonTextRefusal::none)
    {
        EXPECT_TRUE(parsed.isVoid());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedJsonParserTest,
    testing::Values(
        BoundedParseCase { "a 20-digit tempo", R"({"tempo": 18446744073709551716})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a 30-digit id", R"({"id": 123456789012345678901234567890})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "one past the largest", R"({"n": 9223372036854775808})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "the smallest 64-bit value, whose magnitude the parser overflows",
                           R"({"n": -9223372036854775808})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a huge whole part before a fraction", R"({"n": 123456789012345678901234.5})",
                           JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a huge number at the root", "[1, 99999999999999999999]", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "the largest", R"({"n": 9223372036854775807, "m": -9223372036854775807})", JsonTextRefusal::none },
        BoundedParseCase { "leading zeros", R"({"n": 000000000000000000000000001})", JsonTextRefusal::none },
        BoundedParseCase { "a long fraction and exponent", R"({"n": 1.2345678901234567890123e-3000, "m": 1e400})",
                           JsonTextRefusal::none },
        BoundedParseCase { "digits inside strings", R"({"a": "123456789012345678901234567890", "b": '99999999999999999999'})",
                           JsonTextRefusal::none },
        BoundedParseCase { "digits in a key", R"({"12345678901234567890123": 1})", JsonTextRefusal::none },
        BoundedParseCase { "256 levels", nestedArrays(256), JsonTextRefusal::none },
        BoundedParseCase { "257 levels", nestedArrays(257), JsonTextRefusal::nestedTooDeeply },
        BoundedParseCase { "200,000 nested arrays", nestedArrays(200000), JsonTextRefusal::nestedTooDeeply },
        BoundedParseCase { "brackets in strings", R"({"a": ")" + std::string(1000, '[') + R"("})", JsonTextRefusal::none },
        BoundedParseCase { "not JSON", "{\"a\": }", JsonTextRefusal::malformed }),
    [](const testing::TestParamInfo<BoundedParseCase>& info) { return "case" + std::to_string(info.index); });

TEST(BoundedJsonParserLimitsTest, SizeAndNestingFollowTheLimitsGiven)
{
    JsonParseLimits limits;
    limits.maximumBytes = 8;
    limits.maximumNesting = 2;
    juce::var parsed;

    EXPECT_EQ(parseBoundedJson("[[1]]", parsed, limits), JsonTextRefusal::none);
    EXPECT_EQ(parseBoundedJson("[[[1]]]", parsed, limits), JsonTextRefusal::nestedTooDeeply);
    EXPECT_EQ(parseBoundedJson("[1, 2, 3]", parsed, limits), JsonTextRefusal::tooLarge);
}

TEST(BoundedJsonParserLimitsTest, TheObjectFormReadsObjectsOnly)
{
    ASSERT_TRUE(parseJsonObjectText(R"({"n": 9223372036854775807})").has_value());
    EXPECT_EQ(static_cast<juce::int64>(parseJsonObjectText(R"({"n": 9223372036854775807})")->getProperty("n", {})),
              INT64_MAX);
    EXPECT_FALSE(parseJsonObjectText("[1]").has_value());
    EXPECT_FALSE(parseJsonObjectText(R"({"tempo": 18446744073709551716})").has_value());
}

TEST(BoundedJsonParserLimitsTest, AnyValueAtTheRootWhenAsked)
{
    juce::var parsed;

    EXPECT_EQ(parseBoundedJson("12", parsed), JsonTextRefusal::malformed) << "the framework's form";
    EXPECT_EQ(parseBoundedJson("12", parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none);
    EXPECT_EQ(static_cast<int>(parsed), 12);
    EXPECT_EQ(parseBoundedJson(" \"kick\" ", parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none);
    EXPECT_EQ(parsed.toString(), "kick");
    EXPECT_EQ(parseBoundedJson("[1]", parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none);
    EXPECT_TRUE(parsed.isArray());

    for (const auto* text : { "null", "", "{\"a\": ", "nope" })
    {
        EXPECT_EQ(parseBoundedJson(text, parsed, {}, JsonRoot::anyValue), JsonTextRefusal::malformed) << text;
        EXPECT_TRUE(parsed.isVoid()) << text;
    }

    EXPECT_EQ(parseBoundedJson(nestedArrays(300), parsed, {}, JsonRoot::anyValue), JsonTextRefusal::nestedTooDeeply);
    EXPECT_EQ(parseBoundedJson("18446744073709551716", parsed, {}, JsonRoot::anyValue),
              JsonTextRefusal::numberOutOfRange);
}
} // namespace
