/*
 * Checks which texts the bounded JSON parser accepts, which it refuses and for what reason, and
 * what the caller gets back in each case. A table of texts runs through parseBoundedJson with its
 * default limits; the separate tests then vary the limits, the permitted root and the treatment of
 * numbers out of range. A plain refusal leaves the output void, while parseBoundedJsonKeepingShape
 * can return the readable part of a well-formed text beside the reason. For texts that both
 * accept, juce::JSON is the reference.
 */
#include "sequencer/BoundedJsonParser.h"

#include <gtest/gtest.h>

#include <limits>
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

// GoogleTest calls this to describe a parameter, so a failure shows the short name and not the
// text, which can be a million brackets long.
void PrintTo(const BoundedParseCase& c, std::ostream* out) { *out << c.name; }

// Gives all opening brackets and then all closing ones, so a depth of 3 gives [[[]]]. The strings
// need parentheses: with braces, std::string would take the two arguments as a list of characters.
std::string nestedArrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// The hostile text of a request: a key with a stray 0xA2 byte, then `brackets` "[" and a quote.
std::string hostileStrayByteText(int brackets)
{
    // The key opened before id is not closed by the stray byte, so the brackets belong to the key
    // and the last quote ends it; with no colon or value after it, the text is malformed. A reader
    // that took 0xA2 for a quote would see the brackets as nesting instead. The hexadecimal escape
    // ends at the colon, which is not a hexadecimal digit.
    return "{\"id\xA2: " + std::string(static_cast<std::size_t>(brackets), '[') + "\"";
}

class BoundedJsonParserTest : public testing::TestWithParam<BoundedParseCase> {};

// Integers past 2^63 - 1 would wrap ("18446744073709551716" would read as 100), exponents past
// four digits overflow an int in a parser that reads them whole, and each nesting level costs a
// parser that recurses a frame of stack.
TEST_P(BoundedJsonParserTest, RefusesWhatCannotBeReadSafely)
{
    // Starts with a value, so the void check below proves that a refusal clears the output and
    // does not just leave it untouched.
    juce::var parsed { 7 };

    EXPECT_EQ(parseBoundedJson(GetParam().text, parsed), GetParam().refusal);

    if (GetParam().refusal != JsonTextRefusal::none)
    {
        EXPECT_TRUE(parsed.isVoid());
    }
}

// Several limits are tried from both sides: 9223372036854775807 passes and 9223372036854775808 is
// refused, 256 levels pass and 257 are refused. The count of digits alone does not decide, because
// leading zeros, digits in strings and a whole part before a point all pass. 1e400 lies past the
// largest double, near 1.8e308, and is refused, whereas a number with the exponent -3000 is read.
// Cases are named by index because a test name cannot hold the spaces and punctuation of the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedJsonParserTest,
    testing::Values(
        BoundedParseCase { "a 20-digit tempo", R"({"tempo": 18446744073709551716})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a 30-digit id", R"({"id": 123456789012345678901234567890})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "one past the largest", R"({"n": 9223372036854775808})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "the smallest 64-bit value", R"({"n": -9223372036854775808})", JsonTextRefusal::none },
        BoundedParseCase { "one below the smallest", R"({"n": -9223372036854775809})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a huge whole part before a fraction is a double", R"({"n": 123456789012345678901234.5})",
                           JsonTextRefusal::none },
        BoundedParseCase { "a huge number at the root", "[1, 99999999999999999999]", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "the largest", R"({"n": 9223372036854775807, "m": -9223372036854775807})", JsonTextRefusal::none },
        BoundedParseCase { "leading zeros", R"({"n": 000000000000000000000000001})", JsonTextRefusal::none },
        BoundedParseCase { "a long fraction and a small exponent", R"({"n": 1.2345678901234567890123e-3000, "m": 1e308})",
                           JsonTextRefusal::none },
        BoundedParseCase { "a double past the largest", R"({"m": 1e400})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a ten-digit exponent", R"({"n": 1e9999999999})", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "a ten-digit negative exponent", "[2.5E-9999999999]", JsonTextRefusal::numberOutOfRange },
        BoundedParseCase { "an exponent of zeros", "[1e0000000000000000002]", JsonTextRefusal::none },
        BoundedParseCase { "an exponent without digits", "[1e]", JsonTextRefusal::malformed },
        BoundedParseCase { "a minus at the end", "[-", JsonTextRefusal::malformed },
        BoundedParseCase { "a minus without digits", "[-x]", JsonTextRefusal::malformed },
        BoundedParseCase { "digits inside strings", R"({"a": "123456789012345678901234567890", "b": '99999999999999999999'})",
                           JsonTextRefusal::none },
        BoundedParseCase { "digits in a key", R"({"12345678901234567890123": 1})", JsonTextRefusal::none },
        BoundedParseCase { "256 levels", nestedArrays(256), JsonTextRefusal::none },
        BoundedParseCase { "257 levels", nestedArrays(257), JsonTextRefusal::nestedTooDeeply },
        BoundedParseCase { "200,000 nested arrays", nestedArrays(200000), JsonTextRefusal::nestedTooDeeply },
        BoundedParseCase { "brackets in strings", R"({"a": ")" + std::string(1000, '[') + R"("})", JsonTextRefusal::none },
        BoundedParseCase { "not JSON", "{\"a\": }", JsonTextRefusal::malformed },
        // A stray continuation byte once read as a quote by the framework's decoder, so a scan of
        // the bytes and the parser disagreed about where strings end.
        BoundedParseCase { "a stray byte, then a million brackets", hostileStrayByteText(1000000),
                           JsonTextRefusal::malformed },
        BoundedParseCase { "a stray byte in a key, then deep nesting", "{\"id\xA2\": " + nestedArrays(20000) + "}",
                           JsonTextRefusal::nestedTooDeeply },
        BoundedParseCase { "a lead byte at the end of a string", "[\"\xF0\"]", JsonTextRefusal::none },
        BoundedParseCase { "a text cut inside an escape", "[\"\\", JsonTextRefusal::malformed },
        BoundedParseCase { "a text cut inside a unicode escape", "[\"\\u12", JsonTextRefusal::malformed }),
    [](const testing::TestParamInfo<BoundedParseCase>& info) { return "case" + std::to_string(info.index); });

TEST(BoundedJsonParserLimitsTest, SizeAndNestingFollowTheLimitsGiven)
{
    JsonParseLimits limits;
    // Each text breaks at most one of the two limits: [[1]] has 5 bytes and 2 levels, [[[1]]] has
    // 7 bytes but 3 levels, and [1, 2, 3] has 1 level but 9 bytes.
    limits.maximumBytes = 8;
    limits.maximumNesting = 2;
    juce::var parsed;

    EXPECT_EQ(parseBoundedJson("[[1]]", parsed, limits), JsonTextRefusal::none);
    EXPECT_EQ(parseBoundedJson("[[[1]]]", parsed, limits), JsonTextRefusal::nestedTooDeeply);
    EXPECT_EQ(parseBoundedJson("[1, 2, 3]", parsed, limits), JsonTextRefusal::tooLarge);
}

TEST(BoundedJsonParserLimitsTest, TheObjectFormReadsObjectsOnly)
{
    // Asserted first because the next statement reads through the optional, which is undefined
    // behaviour when it is empty.
    ASSERT_TRUE(parseJsonObjectText(R"({"n": 9223372036854775807})").has_value());
    EXPECT_EQ(static_cast<juce::int64>(parseJsonObjectText(R"({"n": 9223372036854775807})")->getProperty("n", {})),
              INT64_MAX);
    // An array is well-formed but no object, and a number out of range gives no partial object.
    // Both come back as an empty optional, which does not tell the reason.
    EXPECT_FALSE(parseJsonObjectText("[1]").has_value());
    EXPECT_FALSE(parseJsonObjectText(R"({"tempo": 18446744073709551716})").has_value());
}

TEST(BoundedJsonParserLimitsTest, AnyValueAtTheRootWhenAsked)
{
    juce::var parsed;

    // With the default root only an object or an array may stand at the top, so a bare number
    // counts as malformed although its syntax is right.
    EXPECT_EQ(parseBoundedJson("12", parsed), JsonTextRefusal::malformed) << "the framework's form";
    EXPECT_EQ(parseBoundedJson("12", parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none);
    EXPECT_EQ(static_cast<int>(parsed), 12);
    EXPECT_EQ(parseBoundedJson(" \"kick\" ", parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none);
    EXPECT_EQ(parsed.toString(), "kick");
    EXPECT_EQ(parseBoundedJson("[1]", parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none);
    EXPECT_TRUE(parsed.isArray());

    // A null at the root is refused even with anyValue, although it is accepted as a value inside
    // a document. The variable still holds the array from the call above when the loop starts, so
    // the first pass also shows that a refusal clears it.
    for (const auto* text : { "null", "", "{\"a\": ", "nope" })
    {
        EXPECT_EQ(parseBoundedJson(text, parsed, {}, JsonRoot::anyValue), JsonTextRefusal::malformed) << text;
        EXPECT_TRUE(parsed.isVoid()) << text;
    }

    // A free choice of root does not lift the other limits: 300 levels exceed the default of 256,
    // and the integer is past 2^63 - 1.
    EXPECT_EQ(parseBoundedJson(nestedArrays(300), parsed, {}, JsonRoot::anyValue), JsonTextRefusal::nestedTooDeeply);
    EXPECT_EQ(parseBoundedJson("18446744073709551716", parsed, {}, JsonRoot::anyValue),
              JsonTextRefusal::numberOutOfRange);
}

// Documents the framework's parser reads come out exactly as it gives them: the same value
// kinds (int up to 31 bits, int64 above, double with a point or exponent) and the same text.
TEST(BoundedJsonParserLimitsTest, ReadsWhatTheFrameworkReadsAlike)
{
    // Includes forms that strict JSON forbids and the framework takes, such as single quotes,
    // trailing commas, leading zeros, a space after the minus and text after the root. Making the
    // parser stricter would fail here. For the repeated key, both readers have to keep the same
    // value.
    const char* documents[] = {
        R"({"a": 1, "b": -2147483647, "c": 2147483648, "d": -2147483648, "e": 9223372036854775807})",
        R"({"f": 0.5, "g": -1.25e-3, "h": 1E+2, "i": 120.0, "j": 0.1, "k": 3.141592653589793})",
        R"({"t": true, "u": false, "v": null, "w": [], "x": {}, "y": [1, [2, [3, {"z": "deep"}]]]})",
        R"({"s": "tab\tquote\" slash\/ back\\ bell\a \u00e9", "q": 'single'})",
        R"({"dup": 1, "other": 2, "dup": 3})",
        R"([1, 2, 3,])",
        R"({"trailing": 1,})",
        R"(  [ "after" ]  and then some text)",
        R"({"a": - 5, "b": 007})",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE(document);
        juce::var ours;
        ASSERT_EQ(parseBoundedJson(document, ours), JsonTextRefusal::none);
        const auto theirs = juce::JSON::parse(juce::String::fromUTF8(document));
        // The two trees are written out and compared as text, because vars that hold objects
        // compare by identity and each parser builds its own objects.
        EXPECT_EQ(juce::JSON::toString(ours, true), juce::JSON::toString(theirs, true));
    }

    // An int and an int64 of the same value print the same digits, so the text comparison above
    // cannot tell them apart and the kinds are checked here. 2147483647 is 2^31 - 1, the last
    // positive value that comes out as an int.
    juce::var parsed;
    ASSERT_EQ(parseBoundedJson(R"({"small": 2147483647, "large": 2147483648, "real": 2.0})", parsed),
              JsonTextRefusal::none);
    EXPECT_TRUE(parsed["small"].isInt());
    EXPECT_TRUE(parsed["large"].isInt64());
    EXPECT_TRUE(parsed["real"].isDouble());
}

// A surrogate pair is one character; a lone surrogate and a broken byte sequence read as
// U+FFFD, so every text that comes out is valid UTF-8.
TEST(BoundedJsonParserLimitsTest, TextsAreReadAsUnicode)
{
    juce::var parsed;
    // The pair D83E DD41 joins to 0x10000 + (0x3E << 10) + 0x141 = U+1F941, which is F0 9F A5 81
    // in UTF-8. The byte C3 announces a continuation byte, but a parenthesis follows: only C3 is
    // replaced, and the parenthesis is kept.
    ASSERT_EQ(parseBoundedJson("[\"\\ud83e\\udd41\", \"\\ud83e\", \"bad\xC3(byte\"]", parsed), JsonTextRefusal::none);
    EXPECT_EQ(parsed[0].toString(), juce::String(juce::CharPointer_UTF8("\xf0\x9f\xa5\x81")));
    EXPECT_EQ(parsed[1].toString(), juce::String(juce::CharPointer_UTF8("\xef\xbf\xbd")));
    EXPECT_EQ(parsed[2].toString(), juce::String(juce::CharPointer_UTF8("bad\xef\xbf\xbd(byte")));

    // A text ends at U+0000, so an escaped one would cut it: the rest is kept after a U+FFFD.
    ASSERT_EQ(parseBoundedJson(R"({"name": "Kick\u0000Snare"})", parsed), JsonTextRefusal::none);
    EXPECT_EQ(parsed["name"].toString(), juce::String(juce::CharPointer_UTF8("Kick\xef\xbf\xbdSnare")));
}

// Every value of the 64-bit range reads back as written; a magnitude of 31 bits is an int.
TEST(BoundedJsonParserLimitsTest, IntegersOfTheWholeSixtyFourBitRangeAreRead)
{
    juce::var parsed;
    // -2147483648 would fit an int, but its magnitude 2^31 needs 32 bits, so it comes out as an
    // int64. The last element, -0, is the int 0 and loses its sign.
    ASSERT_EQ(parseBoundedJson("[-9223372036854775808, 9223372036854775807, -2147483648, 2147483647, -2147483649, "
                               "2147483648, -0]",
                               parsed),
              JsonTextRefusal::none);
    EXPECT_TRUE(parsed[0].isInt64());
    EXPECT_EQ(static_cast<juce::int64>(parsed[0]), INT64_MIN);
    EXPECT_EQ(static_cast<juce::int64>(parsed[1]), INT64_MAX);
    EXPECT_TRUE(parsed[2].isInt64()) << "as the framework reads it";
    EXPECT_EQ(static_cast<juce::int64>(parsed[2]), INT32_MIN);
    EXPECT_TRUE(parsed[3].isInt());
    EXPECT_EQ(static_cast<int>(parsed[3]), INT32_MAX);
    EXPECT_TRUE(parsed[4].isInt64());
    EXPECT_EQ(static_cast<juce::int64>(parsed[4]), -2147483649LL);
    EXPECT_TRUE(parsed[5].isInt64());
    EXPECT_TRUE(parsed[6].isInt());
    EXPECT_EQ(static_cast<int>(parsed[6]), 0);
}

struct NearestNumberCase
{
    const char* text;
    double value;
};

// Another application's document is read whole: a number out of range comes out as the
// nearest double, for the readers' own bounds to judge.
TEST(BoundedJsonParserLimitsTest, NumbersOutOfRangeReadAsTheNearestDoubleWhenAsked)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // A number too large gives the infinity of its sign, and one too small gives 0.
    // -9223372036854775809 becomes -2^63, since doubles near it lie at least 1024 apart. A zero
    // mantissa has to stay 0 whatever its exponent, as in 0e99999; a reader that judged by the
    // exponent alone would give infinity.
    const NearestNumberCase cases[] = {
        { "18446744073709551615", 18446744073709551615.0 },
        { "-18446744073709551615", -18446744073709551615.0 },
        { "9223372036854775808", 9223372036854775808.0 },
        { "-9223372036854775809", -9223372036854775808.0 },
        { "1e999", infinity },
        { "-1e999", -infinity },
        { "1e99999", infinity },
        { "-2.5E+000099999", -infinity },
        { "1e-99999", 0.0 },
        { "0e99999", 0.0 },
        { "0.000e123456", 0.0 },
        { "1e-400", 0.0 },
    };
    JsonParseLimits limits;
    limits.outOfRangeNumbers = JsonOutOfRangeNumbers::readAsNearestDouble;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::var parsed;
        // The member after the number shows that reading goes on at the right place once the
        // number has been replaced.
        ASSERT_EQ(parseBoundedJson(std::string("{\"n\": ") + c.text + ", \"after\": 1}", parsed, limits),
                  JsonTextRefusal::none);
        // A whole number out of range changes its kind: 9223372036854775808 has no point or
        // exponent, yet it comes out as a double.
        ASSERT_TRUE(parsed["n"].isDouble());
        EXPECT_EQ(static_cast<double>(parsed["n"]), c.value);
        EXPECT_EQ(static_cast<int>(parsed["after"]), 1);
    }

    juce::var parsed;
    // 400 nines come close to 1e400, so a plain run of digits has to reach infinity too, not only
    // a large exponent.
    ASSERT_EQ(parseBoundedJson("[" + std::string(400, '9') + "]", parsed, limits), JsonTextRefusal::none);
    EXPECT_EQ(static_cast<double>(parsed[0]), infinity);
    ASSERT_EQ(parseBoundedJson("[-9223372036854775808]", parsed, limits), JsonTextRefusal::none);
    EXPECT_EQ(static_cast<juce::int64>(parsed[0]), INT64_MIN) << "a number in range keeps its kind";
}

TEST(BoundedJsonParserLimitsTest, AMalformedTextTellsWhereItBroke)
{
    // The offset counts bytes from 0 to the start of the bad word, not to where it stops matching.
    // The first line has 8 bytes, its line break 1 and the text before the word 6, so the expected
    // place is 15, at the t of tru.
    const auto broken = parseBoundedJsonKeepingShape("{\"a\": 1,\n \"b\": tru}", {}, JsonRoot::anyValue);
    EXPECT_EQ(broken.refusal, JsonTextRefusal::malformed);
    EXPECT_EQ(broken.malformedAt, std::string("{\"a\": 1,\n \"b\": ").size());
}

// A request refused for its depth or a number still shows its id; a broken one shows nothing.
TEST(BoundedJsonParserLimitsTest, AWellFormedRefusedTextKeepsItsShapeWhenAsked)
{
    JsonParseLimits limits;
    limits.maximumNesting = 4;

    // The object and the 50 arrays inside it make 51 levels against a limit of 4. The id lies
    // outside the part that is too deep and has to survive.
    const auto deep = parseBoundedJsonKeepingShape(R"({"id": 7, "params": )" + nestedArrays(50) + "}", limits,
                                                   JsonRoot::anyValue);
    EXPECT_EQ(deep.refusal, JsonTextRefusal::nestedTooDeeply);
    EXPECT_EQ(static_cast<int>(deep.value["id"]), 7);

    const auto huge = parseBoundedJsonKeepingShape(R"({"id": "x", "n": 1e400, "m": [99999999999999999999]})", limits,
                                                   JsonRoot::anyValue);
    EXPECT_EQ(huge.refusal, JsonTextRefusal::numberOutOfRange);
    EXPECT_EQ(huge.value["id"].toString(), "x");
    // The refused number turns void while its neighbours stay readable, so a caller does not take
    // a substitute for the number that was written.
    EXPECT_TRUE(huge.value["n"].isVoid());

    // Lacks the closing brace, so this text is both too deep and malformed. Malformed has to win,
    // which means that the parser must read on to the end after it has met the excess depth.
    const auto broken = parseBoundedJsonKeepingShape(R"({"id": 7, "params": )" + nestedArrays(50), limits,
                                                     JsonRoot::anyValue);
    EXPECT_EQ(broken.refusal, JsonTextRefusal::malformed);
    EXPECT_TRUE(broken.value.isVoid());

    juce::var parsed { 1 };
    EXPECT_EQ(parseBoundedJson(R"({"id": 7, "params": )" + nestedArrays(50) + "}", parsed, limits),
              JsonTextRefusal::nestedTooDeeply);
    EXPECT_TRUE(parsed.isVoid()) << "the plain form gives nothing of a refused text";
}
} // namespace
