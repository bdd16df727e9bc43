/*
 * Pins down how values pass between JSON text and C++ types: what the readers make of oddly typed
 * values, how doubles and unsigned 64-bit ids are written, and which texts count as documents.
 * Much of it is table-driven: a row struct holds an input and its expected result, and a
 * parameterised test runs the row. Reading tests parse text with parseJsonValue before calling a
 * reader, while round-trip tests go from value to text and back, so a loss on either side shows.
 */
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

using namespace nolk::project;
using nolk::project::test::parseJsonValue;

namespace
{
// Not valid JSON itself, so it cannot be confused with the text of a real row.
constexpr const char* missingKey = "<missing>";

struct ValueCase
{
    std::string json; // the value of key "v", or missingKey for an absent key
    // Empty where the reader must refuse the value; the test then expects the caller's fallback
    // from readJsonInteger.
    std::optional<std::int32_t> integer;
    std::optional<double> number;
    bool flag;
    std::string text; // "FALLBACK" when the text reader falls back
    std::string word;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValueCase to show the row's JSON on failure.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.json; }

class JsonValueReadersTest : public testing::TestWithParam<ValueCase>
{
protected:
    // Wraps the row's JSON in an object, so "2" is parsed as {"v": 2} and an absent key as {}.
    // This lets a missing key and an explicit null be tested separately.
    juce::var valueOfKey() const
    {
        const auto& json = GetParam().json;
        holder = parseJsonValue(json == missingKey ? std::string("{}") : "{\"v\": " + json + "}");
        return jsonProperty(holder, "v");
    }

    // Mutable because valueOfKey is const and stores the parsed object here.
    mutable juce::var holder;
};

TEST_P(JsonValueReadersTest, FollowsTheValueConventions)
{
    const auto value = valueOfKey();
    const auto& expected = GetParam();

    EXPECT_EQ(jsonIntegerValue(value), expected.integer);
    // No row expects -77, so a wrongly used fallback cannot pass for a value that was read; -0.5
    // does the same for numbers.
    EXPECT_EQ(readJsonInteger(value, -77), expected.integer.value_or(-77));
    EXPECT_EQ(jsonNumberValue(value), expected.number);
    EXPECT_EQ(readJsonNumber(value, -0.5), expected.number.value_or(-0.5));
    EXPECT_EQ(readJsonFlag(value), expected.flag);
    EXPECT_EQ(readJsonText(value, "FALLBACK"), expected.text);
    EXPECT_EQ(readJsonWord(value), expected.word);
}

// The integer range is symmetric: -2147483647 is read but -2147483648 is refused, although it fits
// in 32 bits. Whole numbers outside it are refused as numbers too, while 1.0 is a number but no
// integer. Text is not converted, so "5" gives neither. As flags, "12x" and " -3" are true, "0x1"
// and "no" are false, and empty containers are true.
INSTANTIATE_TEST_SUITE_P(
    Values,
    JsonValueReadersTest,
    testing::Values(
        ValueCase { "0", 0, 0.0, false, "FALLBACK", "0" },
        ValueCase { "2", 2, 2.0, true, "FALLBACK", "2" },
        ValueCase { "2147483647", 2147483647, 2147483647.0, true, "FALLBACK", "2147483647" },
        ValueCase { "-2147483647", -2147483647, -2147483647.0, true, "FALLBACK", "-2147483647" },
        ValueCase { "2147483648", std::nullopt, std::nullopt, true, "FALLBACK", "2147483648" },
        ValueCase { "-2147483648", std::nullopt, std::nullopt, true, "FALLBACK", "-2147483648" },
        ValueCase { "1.0", std::nullopt, 1.0, true, "FALLBACK", "1.0" },
        ValueCase { "-2.5", std::nullopt, -2.5, true, "FALLBACK", "-2.5" },
        ValueCase { "1e3", std::nullopt, 1000.0, true, "FALLBACK", "1000.0" },
        ValueCase { "0.0", std::nullopt, 0.0, false, "FALLBACK", "0.0" },
        ValueCase { "\"5\"", std::nullopt, std::nullopt, true, "5", "5" },
        ValueCase { "true", std::nullopt, std::nullopt, true, "FALLBACK", "1" },
        ValueCase { "false", std::nullopt, std::nullopt, false, "FALLBACK", "0" },
        ValueCase { "null", std::nullopt, std::nullopt, false, "FALLBACK", "" },
        ValueCase { missingKey, std::nullopt, std::nullopt, false, "FALLBACK", "" },
        ValueCase { "\" yes \"", std::nullopt, std::nullopt, true, " yes ", " yes " },
        ValueCase { "\"TRUE\"", std::nullopt, std::nullopt, true, "TRUE", "TRUE" },
        ValueCase { "\"12x\"", std::nullopt, std::nullopt, true, "12x", "12x" },
        ValueCase { "\" -3\"", std::nullopt, std::nullopt, true, " -3", " -3" },
        ValueCase { "\"0\"", std::nullopt, std::nullopt, false, "0", "0" },
        ValueCase { "\"0x1\"", std::nullopt, std::nullopt, false, "0x1", "0x1" },
        ValueCase { "\"no\"", std::nullopt, std::nullopt, false, "no", "no" },
        ValueCase { "\"\"", std::nullopt, std::nullopt, false, "", "" },
        ValueCase { "{}", std::nullopt, std::nullopt, true, "FALLBACK", "" },
        ValueCase { "[]", std::nullopt, std::nullopt, true, "FALLBACK", "" }));

TEST(JsonWordReaderTest, TrimsAndLowerCasesOnlyWhenAsked)
{
    const auto value = jsonProperty(parseJsonValue("{\"v\": \" Split \"}"), "v");
    EXPECT_EQ(readJsonWord(value), " Split ");
    EXPECT_EQ(readJsonTrimmedLowerCaseWord(value), "split");
}

// A lookup on an array or a scalar reports a missing value instead of failing, even for "length",
// which arrays do have in JavaScript.
TEST(JsonPropertyTest, ArraysAreNotObjectsAndLookupsOnThemFindNothing)
{
    const auto array = parseJsonValue("[1, 2]");
    EXPECT_FALSE(isJsonObject(array));
    EXPECT_TRUE(isJsonArray(array));
    EXPECT_TRUE(isMissingJsonValue(jsonProperty(array, "length")));
    EXPECT_TRUE(isMissingJsonValue(jsonProperty(juce::var(3), "v")));
}

struct DoubleCase
{
    double value;
    std::string expectedText; // empty: only the general rules are checked
};

void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.value; }

class JsonDoubleWritingTest : public testing::TestWithParam<DoubleCase> {};

// The fraction or exponent must be there because the reader goes by spelling: "3" would come back
// as an integer, "3.0" comes back as a double.
TEST_P(JsonDoubleWritingTest, HasAFractionOrExponentAndReadsBackToTheSameDouble)
{
    const auto value = GetParam().value;
    const auto text = writeSingleLineJson(jsonDouble(value));

    EXPECT_NE(text.find_first_of(".eE"), std::string::npos) << text;

    if (! GetParam().expectedText.empty())
    {
        EXPECT_EQ(text, GetParam().expectedText);
    }

    const auto back = parseJsonValue(text);
    // Checked before the cast, because a var holding an integer also converts to double and would
    // pass the comparison with its type lost.
    ASSERT_TRUE(back.isDouble()) << text;
    EXPECT_EQ(static_cast<double>(back), value) << text;
}

// The expected texts are short but still exact: 1.0 / 3.0 takes 16 digits, while 0.1 + 0.2 takes
// 17 to stay apart from 0.3. 123456.789 is written plainly, 1.0e7 with an exponent. The last two
// rows are the largest double and the smallest denormal.
INSTANTIATE_TEST_SUITE_P(
    Values,
    JsonDoubleWritingTest,
    testing::Values(DoubleCase { 0.0, "0.0" },
                    DoubleCase { 3.0, "3.0" },
                    DoubleCase { -2.0, "-2.0" },
                    DoubleCase { 0.5, "0.5" },
                    DoubleCase { 1.0 / 3.0, "0.3333333333333333" },
                    DoubleCase { 2.0 / 3.0, "0.6666666666666666" },
                    DoubleCase { -0.7, "-0.7" },
                    DoubleCase { static_cast<double>(0.123f), "" },
                    DoubleCase { 0.0123456789012345678, "0.012345678901234568" },
                    DoubleCase { 1.23456789012345678e-5, "" },
                    DoubleCase { 1.5e-7, "" },
                    DoubleCase { 123456.789, "123456.789" },
                    DoubleCase { 1.0e7, "1.0e7" },
                    DoubleCase { 5.0e9, "" },
                    DoubleCase { 1.0e20, "1.0e20" },
                    DoubleCase { -1.0e300, "" },
                    DoubleCase { 0.1 + 0.2, "0.30000000000000004" },
                    DoubleCase { std::numeric_limits<double>::max(), "1.7976931348623157e308" },
                    DoubleCase { std::numeric_limits<double>::denorm_min(), "5.0e-324" }));

// JSON has no notation for NaN or infinity. A plain TEST can share this suite name because
// GoogleTest registers the parameterised cases under the prefix "Values/".
TEST(JsonDoubleWritingTest, NonFiniteValuesAreWrittenAsNull)
{
    EXPECT_EQ(writeSingleLineJson(jsonDouble(std::numeric_limits<double>::quiet_NaN())), "null");
    EXPECT_EQ(writeSingleLineJson(jsonDouble(std::numeric_limits<double>::infinity())), "null");
}

struct IdCase
{
    std::uint64_t id;
};

void PrintTo(const IdCase& c, std::ostream* out) { *out << c.id; }

class JsonUnsignedIdTest : public testing::TestWithParam<IdCase> {};

TEST_P(JsonUnsignedIdTest, ComesBackExactlyAfterWritingAndReading)
{
    const auto id = GetParam().id;
    auto object = makeJsonObject();
    setJsonProperty(object, "id", writeJsonUnsignedId64(id));

    const auto text = writeSingleLineJson(object);
    EXPECT_EQ(readJsonUnsignedId64(jsonProperty(parseJsonValue(text), "id")), id) << text;
}

// The larger ids sit where number types give out: 4294967296 is the first past 32 bits, (1ull <<
// 53) + 1 would round to 9007199254740992 as a double, and (1ull << 63) + 1 exceeds a signed
// 64-bit integer.
INSTANTIATE_TEST_SUITE_P(Ids,
                         JsonUnsignedIdTest,
                         testing::Values(IdCase { 1 },
                                         IdCase { 12 },
                                         IdCase { 4294967296ull },
                                         IdCase { (1ull << 53) + 1 },
                                         IdCase { static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) },
                                         IdCase { (1ull << 63) + 1 },
                                         IdCase { std::numeric_limits<std::uint64_t>::max() }));

// A juce::var holds integers of at most signed 64 bits, so the largest unsigned id is written as
// quoted text. The reader therefore has to accept both forms.
TEST(JsonUnsignedIdTest, IsWrittenAsAnIntegerWhileTheJsonLayerHoldsItExactly)
{
    EXPECT_EQ(writeSingleLineJson(writeJsonUnsignedId64((1ull << 53) + 1)), "9007199254740993");
    EXPECT_EQ(writeSingleLineJson(writeJsonUnsignedId64(std::numeric_limits<std::uint64_t>::max())), "\"18446744073709551615\"");
}

struct IdReadCase
{
    std::string json;
    // Zero is expected for refused input as well as for a stored 0, so the result alone cannot
    // tell them apart.
    std::uint64_t expected;
};

void PrintTo(const IdReadCase& c, std::ostream* out) { *out << c.json; }

class JsonUnsignedIdReadTest : public testing::TestWithParam<IdReadCase> {};

TEST_P(JsonUnsignedIdReadTest, AcceptsIntegersOlderFloatsAndDecimalText)
{
    const auto holder = parseJsonValue("{\"v\": " + GetParam().json + "}");
    EXPECT_EQ(readJsonUnsignedId64(jsonProperty(holder, "v")), GetParam().expected);
}

// Fractions are cut, not rounded: 12.9 gives 12 and 0.5 gives 0. Text one above the 64-bit maximum
// gives 0 instead of wrapping or clamping, and so does the float that equals 2 to the 64th. Spaces
// around the digits are allowed, a minus sign or a letter is not.
INSTANTIATE_TEST_SUITE_P(Values,
                         JsonUnsignedIdReadTest,
                         testing::Values(IdReadCase { "12", 12 },
                                         IdReadCase { "12.0", 12 },
                                         IdReadCase { "12.9", 12 },
                                         IdReadCase { "1.2e1", 12 },
                                         IdReadCase { "\"12\"", 12 },
                                         IdReadCase { "\" 18446744073709551615 \"", std::numeric_limits<std::uint64_t>::max() },
                                         IdReadCase { "\"18446744073709551616\"", 0 },
                                         IdReadCase { "1.8446744073709552e19", 0 },
                                         IdReadCase { "\"-5\"", 0 },
                                         IdReadCase { "\"12a\"", 0 },
                                         IdReadCase { "\"\"", 0 },
                                         IdReadCase { "-5", 0 },
                                         IdReadCase { "0", 0 },
                                         IdReadCase { "0.5", 0 },
                                         IdReadCase { "true", 0 },
                                         IdReadCase { "null", 0 },
                                         IdReadCase { "{}", 0 }));

struct ParseCase
{
    std::string text;
    bool object;
};

// Cut short because one row is about 200,000 characters long and would flood the output.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.text.substr(0, 40); }

class JsonObjectTextParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(JsonObjectTextParseTest, AcceptsOnlyAnObjectRootWithinTheLimits)
{
    EXPECT_EQ(parseJsonObjectText(GetParam().text).has_value(), GetParam().object) << GetParam().text.substr(0, 60);
}

// The object adds one level: nested(2, "1") gives {"a": [[1]]}, three levels in all.
std::string nested(int depth, const std::string& inner)
{
    return "{\"a\": " + std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// The depth limit lies between the 200 and 300 rows; without one, a recursive parser could run out
// of stack on 100000 brackets. Brackets inside strings must not count as nesting, whether in
// double quotes or in the single quotes this parser also accepts.
INSTANTIATE_TEST_SUITE_P(Texts,
                         JsonObjectTextParseTest,
                         testing::Values(ParseCase { "{}", true },
                                         ParseCase { " {\"a\": [1, {\"b\": null}]} ", true },
                                         ParseCase { "", false },
                                         ParseCase { "   ", false },
                                         ParseCase { "[]", false },
                                         ParseCase { "42", false },
                                         ParseCase { "\"text\"", false },
                                         ParseCase { "{\"a\": }", false },
                                         ParseCase { "{", false },
                                         ParseCase { nested(200, "1"), true },
                                         ParseCase { nested(300, "1"), false },
                                         ParseCase { nested(100000, ""), false },
                                         ParseCase { "{\"a\": \"" + std::string(1000, '[') + "\"}", true },
                                         ParseCase { "{\"a\": '" + std::string(1000, '{') + "'}", true }));

// The cap is inclusive: {"a": 1} is exactly 8 bytes and passes, {"a": 12} is 9 and fails.
TEST(JsonObjectTextParseTest, RefusesTextsAboveTheSizeCap)
{
    JsonParseLimits limits;
    limits.maximumBytes = 8;
    EXPECT_TRUE(parseJsonObjectText("{\"a\": 1}", limits).has_value());
    EXPECT_FALSE(parseJsonObjectText("{\"a\": 12}", limits).has_value());
}

// Comparing the whole line also fixes the property order and the spacing. The multi-line text must
// hold the same 17 digits, so the layout does not cost precision.
TEST(JsonTextWritingTest, SingleLineHasNoLineBreakAndMultiLineHas)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "a", jsonInteger(1));
    setJsonProperty(object, "b", jsonDouble(0.1234567890123456789));

    EXPECT_EQ(writeSingleLineJson(object), "{\"a\": 1, \"b\": 0.12345678901234568}");
    const auto multiLine = writeMultiLineJson(object);
    EXPECT_NE(multiLine.find('\n'), std::string::npos);
    EXPECT_NE(multiLine.find("0.12345678901234568"), std::string::npos);
}

} // namespace
