/*
 * Checks that JSON text from the writer passes a strict syntax check and reads back to the values
 * it was written from. The expected results come from three sides: parseBoundedJson for the round
 * trip, std::to_chars for the shortest digits of a double, and juce::JSON for the layout and the
 * form of numbers. Doubles run through a large table of fixed and generated values, while
 * integers, strings, values without a JSON form and whole documents have fixed examples.
 */
#include "sequencer/BoundedJsonParser.h"
#include "sequencer/JsonTextWriter.h"
#include "tests/support/StrictJsonCheck.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace nolk::sequencer
{
namespace
{
// Gives the framework's text as the reference. 15 is the maximum number of decimal places, so a
// double that needs more comes out rounded.
std::string frameworkText(const juce::var& value, JsonLayout layout)
{
    return juce::JSON::toString(value, layout == JsonLayout::oneLine, 15).toStdString();
}

// Accepts a single value at the root, since some texts here are just a number or a string. The
// check is EXPECT because the function returns a value; after a refusal the caller gets a void
// var.
juce::var readBack(const std::string& text)
{
    juce::var parsed;
    EXPECT_EQ(parseBoundedJson(text, parsed, {}, JsonRoot::anyValue), JsonTextRefusal::none) << text;
    return parsed;
}

// Compares the bytes because == calls 0.0 and -0.0 equal, so a lost sign of zero would go unseen.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The significant digits of a number's text, without sign, point, exponent or leading zeros.
std::string significantDigitsOf(const std::string& text)
{
    // The texts 120.0, 1.2e+02 and 0.00120 all give 12, and zero gives an empty string. Two texts
    // can so be compared by their digits whatever notation they use.
    std::string digits;
    // Without an e, find gives npos and substr returns the whole text. A 0 is skipped only while
    // no other digit has been kept.
    for (const auto c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9' && (c != '0' || ! digits.empty()))
            digits += c;
    while (! digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits;
}

// Doubles of every form the framework distinguishes: whole numbers, each magnitude band of
// its fixed form, the exponent form above 1e6 and below 1e-5, zero of both signs, values whose
// shortest digits are long, rounding ties and the limits of the type.
std::vector<double> tableOfDoubles()
{
    // The two nextafter values lie just below 1e6 and just above 1e-5, so they must still take the
    // fixed form. 0.1 + 0.2 is a different double from 0.3 and needs 17 digits.
    std::vector<double> values { 0.0, -0.0, 1.0, -1.0, 120.0, 0.5, 0.25, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 0.05,
                                 0.015, 0.001, 0.0015, 0.0001, 0.00012345, 0.00001, 0.000011, 0.000009, 1e-5, 1e-6,
                                 1.5e-7, 3.14159265358979, 9.999999999999999, 10.0000000001, 99.99, 123.456, 999.9995,
                                 1000.5, 12345.678901, 99999.99999, 123456.7890123, 999999.5, 1e6, 1234567.0,
                                 1.25e15, 9.007199254740993e15, 1e21, 1.7976931348623157e308, 4.9e-324,
                                 2.2250738585072014e-308, 0.1 + 0.2, 2147483647.0, 2147483648.5, -2147483648.0,
                                 0.000123456789012345678, 0.0123456789012345678, 48000.0, 44100.0 / 3.0, 0.7071067811865476,
                                 -0.000001234, 1e-300, 5e-16, 0.9999999999999999, 0.499999999999999944,
                                 -std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                 std::nextafter(1.0e6, 0.0), std::nextafter(1.0e-5, 1.0) };
    // The constant seed gives the same sequence in each run, so a value that fails comes up again.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // Scaling by a random power of ten spreads the values over more than 20 orders of magnitude. A
    // plain uniform draw would put nearly all of them close to the size of its upper bound.
    for (int index = 0; index < 20000; ++index)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Multiples of 1/8 up to 1250 are exact in binary and have at most three decimals, for example
    // 1001 / 8 = 125.125, so their text has to stay short.
    for (int index = 0; index < 2000; ++index)
        values.push_back(std::round(mantissa(random) * 1000.0) / 8.0);
    // Any bit pattern that is a finite double, subnormals included.
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int index = 0; index < 20000; ++index)
    {
        const auto pattern = bits(random);
        double value = 0.0;
        std::memcpy(&value, &pattern, sizeof value);
        // A pattern with all exponent bits set, about 1 in 2048, is an infinity or a NaN. These
        // are dropped because the writer gives null for them, which does not read back as a
        // double.
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

// Each double reads back as the same double (its sign of zero included) and is as short as a
// text can be that does; it keeps the framework's form (a fraction or an exponent, the
// exponent form from 1e6 up and from 1e-5 down), and where the framework's own text reads back
// alike and is no longer, the text is the framework's.
TEST(JsonTextWriterTest, DoublesAreWrittenAsTheShortestTextThatReadsBackToTheSameDouble)
{
    // The checks in this loop are ASSERT, so the test ends at the first bad value; with over 40000
    // values, EXPECT could flood the report.
    for (const auto value : tableOfDoubles())
    {
        const auto text = writeJsonText(juce::var(value), JsonLayout::oneLine);
        SCOPED_TRACE(text);
        const auto back = readBack(text);
        ASSERT_TRUE(back.isDouble());
        ASSERT_TRUE(sameBits(static_cast<double>(back), value));

        // Without a precision, to_chars gives the fewest digits that read back to the same double.
        // Only the digits are compared because the notation differs: 120.0 is 1.2e+02 there.
        std::array<char, 64> shortest {};
        const auto end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value,
                                       std::chars_format::scientific).ptr;
        ASSERT_EQ(significantDigitsOf(text), significantDigitsOf(std::string(shortest.data(), end)));
        // Without a point or an exponent the text would read back as an integer, as 120 would for
        // 120.0.
        ASSERT_NE(text.find_first_of(".e"), std::string::npos);
        const auto magnitude = std::abs(value);
        // Both bounds belong to the exponent form: 1.0e6 and 1.0e-5 take it, and 999999.5 does
        // not. Zero is excluded because it is written 0.0.
        ASSERT_EQ(text.find('e') != std::string::npos, magnitude >= 1.0e6 || (magnitude <= 1.0e-5 && magnitude > 0.0));

        const auto framework = frameworkText(juce::var(value), JsonLayout::oneLine);
        juce::var frameworkBack;
        // The result goes unchecked because the framework's text may be rounded. If it reads back
        // as another double or not at all, the comparison below is skipped.
        parseBoundedJson(framework, frameworkBack, {}, JsonRoot::anyValue);
        if (frameworkBack.isDouble() && sameBits(static_cast<double>(frameworkBack), value)
            && framework.size() <= text.size())
            ASSERT_EQ(text, framework);
    }
}

TEST(JsonTextWriterTest, TheExtremesOfADoubleHaveTheirExactText)
{
    // The smallest subnormal is about 4.94e-324, but the single digit 5 already reads back to it,
    // and the form adds the .0. 9007199254740993 is 2^53 + 1, which no double holds: the literal
    // itself becomes 9007199254740992 before the writer sees it.
    const std::pair<double, const char*> cases[] = {
        { 0.1 + 0.2, "0.30000000000000004" },
        { std::numeric_limits<double>::max(), "1.7976931348623157e308" },
        { -std::numeric_limits<double>::max(), "-1.7976931348623157e308" },
        { std::numeric_limits<double>::denorm_min(), "5.0e-324" },
        { std::numeric_limits<double>::min(), "2.2250738585072014e-308" },
        { -0.0, "-0.0" },
        { 0.0, "0.0" },
        { 1.0e21, "1.0e21" },
        { 1.0e6, "1.0e6" },
        { 1.0e-5, "1.0e-5" },
        { 999999.5, "999999.5" },
        { 123.0, "123.0" },
        { 1.5e-7, "1.5e-7" },
        { 9007199254740993.0, "9.007199254740992e15" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ(writeJsonText(juce::var(value), JsonLayout::oneLine), text);
}

TEST(JsonTextWriterTest, IntegersOfBothWidthsReadBackAsTheSameIntegers)
{
    // The values stand at the ends of both integer ranges and one step below the 32-bit one, where
    // a narrower conversion would wrap.
    const juce::var values(juce::Array<juce::var> { INT32_MIN, INT32_MAX, 0, static_cast<juce::int64>(INT64_MIN),
                                                    static_cast<juce::int64>(INT64_MAX),
                                                    static_cast<juce::int64>(-2147483649LL) });
    const auto text = writeJsonText(values, JsonLayout::oneLine);
    EXPECT_EQ(text, "[-2147483648, 2147483647, 0, -9223372036854775808, 9223372036854775807, -2147483649]");
    const auto back = readBack(text);
    ASSERT_EQ(back.size(), values.size());
    // Read as 64 bits and without a check of the kind, because the parser returns -2147483648 as
    // an int64 even though it was written from an int.
    EXPECT_EQ(static_cast<juce::int64>(back[0]), INT32_MIN);
    EXPECT_TRUE(back[1].isInt());
    EXPECT_EQ(static_cast<int>(back[1]), INT32_MAX);
    EXPECT_EQ(static_cast<juce::int64>(back[3]), INT64_MIN);
    EXPECT_EQ(static_cast<juce::int64>(back[4]), INT64_MAX);
    EXPECT_EQ(static_cast<juce::int64>(back[5]), -2147483649LL);
}

// The control characters JSON has a short escape for take it; every other one, DEL and
// everything beyond ASCII is written \uXXXX, so a strict parser reads each text, and ours
// reads it back to the same characters.
TEST(JsonTextWriterTest, StringsAreEscapedAsRfc8259AllowsAndReadBackWhole)
{
    // Starts at 1 because a NUL would end a juce::String. The NUL is tried at the end of this
    // test, through a std::string.
    juce::String everyControl;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        everyControl += juce::String::charToString(c);
    everyControl += juce::String::charToString(0x7f) + "\"\\/ caf" + juce::String::charToString(0xe9)
                    + juce::String::charToString(0x1f3b5) + juce::String::charToString(0xffff);

    const auto text = writeJsonText(juce::var(everyControl), JsonLayout::oneLine);
    EXPECT_EQ(nolk::test::strictJsonError(text), "") << text;
    // Our parser also reads \a, which is not JSON, so the round trip alone would not notice it.
    EXPECT_EQ(text.find("\\a"), std::string::npos);
    EXPECT_NE(text.find("\\u0007"), std::string::npos) << text;
    // The 49 characters are the opening quote, seven escapes of six characters and three of two: 1
    // + 42 + 6.
    EXPECT_EQ(text.substr(0, 49), "\"\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n");
    EXPECT_EQ(readBack(text).toString(), everyControl);

    const auto key = juce::String("bell") + juce::String::charToString(7);
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty(key, everyControl);
    // The var takes over the object and counts its references, so the unique_ptr has to let go of
    // it; otherwise it would be deleted twice.
    const juce::var document(object.release());
    for (const auto layout : { JsonLayout::oneLine, JsonLayout::multiLine })
    {
        const auto written = writeJsonText(document, layout);
        EXPECT_EQ(nolk::test::strictJsonError(written), "") << written;
        EXPECT_EQ(readBack(written)[juce::Identifier(key)].toString(), everyControl);
    }

    // A text with a NUL byte is written whole.
    std::string literal;
    // The length 11 is needed: built from the pointer alone, the string would stop at the NUL and
    // hold only Kick.
    appendJsonStringLiteral(literal, std::string("Kick\0Snare\a", 11));
    EXPECT_EQ(literal, "\"Kick\\u0000Snare\\u0007\"");
    EXPECT_EQ(nolk::test::strictJsonError(literal), "");
}

// What JSON cannot hold is null, never a bare word or a text no parser reads.
TEST(JsonTextWriterTest, VoidUndefinedNonFiniteAndBinaryValuesAreWrittenAsNull)
{
    // Void and undefined are different kinds of var, but both come back as void, so the text does
    // not keep the difference.
    const juce::var values(juce::Array<juce::var> { juce::var(), juce::var::undefined(),
                                                    std::numeric_limits<double>::infinity(),
                                                    -std::numeric_limits<double>::infinity(),
                                                    std::numeric_limits<double>::quiet_NaN(),
                                                    juce::var(juce::MemoryBlock("abc", 3)) });
    for (const auto layout : { JsonLayout::oneLine, JsonLayout::multiLine })
    {
        const auto text = writeJsonText(values, layout);
        EXPECT_EQ(nolk::test::strictJsonError(text), "") << text;
        const auto back = readBack(text);
        ASSERT_EQ(back.size(), values.size());
        for (int index = 0; index < back.size(); ++index)
            EXPECT_TRUE(back[index].isVoid()) << index;
    }
    EXPECT_EQ(writeJsonText(values, JsonLayout::oneLine), "[null, null, null, null, null, null]");
}

// Documents of values the framework writes alike keep its exact text in both layouts.
TEST(JsonTextWriterTest, DocumentsAreWrittenInTheFrameworksLayout)
{
    auto inner = std::make_unique<juce::DynamicObject>();
    inner->setProperty("empty object", juce::var(new juce::DynamicObject()));
    inner->setProperty("empty array", juce::var(juce::Array<juce::var>()));
    inner->setProperty("nested", juce::Array<juce::var> { 1, juce::Array<juce::var> { 2.5, "x" }, juce::var() });

    auto document = std::make_unique<juce::DynamicObject>();
    document->setProperty("int", 42);
    document->setProperty("negative", -7);
    // This is -(2^53 + 1), which no double holds. Written by way of a double it would end in 992,
    // so the comparison catches a 64-bit integer that loses its last digit.
    document->setProperty("int64", static_cast<juce::int64>(-9007199254740993LL));
    document->setProperty("double", 0.1);
    document->setProperty("not finite", std::numeric_limits<double>::infinity());
    document->setProperty("nan", std::numeric_limits<double>::quiet_NaN());
    document->setProperty("true", true);
    document->setProperty("false", false);
    document->setProperty("null", juce::var());
    document->setProperty("escapes", "quote \" backslash \\ bs \b ff \f tab \t cr \r lf \n unit \x01 del \x7f");
    document->setProperty("unicode", juce::String::fromUTF8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5 \xef\xbf\xbf"));
    document->setProperty(juce::String::fromUTF8("k\xc3\xa9y \"quoted\""), "value");
    document->setProperty("inner", juce::var(inner.release()));
    const juce::var value(document.release());

    for (const auto layout : { JsonLayout::oneLine, JsonLayout::multiLine })
    {
        // Whole texts are compared, so spacing, line breaks, member order and escapes all have to
        // agree. A double added to the document must be one whose shortest text is also the
        // framework's, or this fails although the writer is right.
        EXPECT_EQ(writeJsonText(value, layout), frameworkText(value, layout));
        EXPECT_EQ(nolk::test::strictJsonError(writeJsonText(value, layout)), "");
    }

    // Values at the root, with no members or elements in them, have to match the framework in the
    // multi-line layout too.
    for (const auto& scalar : { juce::var("text"), juce::var(3), juce::var(), juce::var(juce::Array<juce::var>()) })
        EXPECT_EQ(writeJsonText(scalar, JsonLayout::multiLine), frameworkText(scalar, JsonLayout::multiLine));
}
} // namespace
} // namespace nolk::sequencer
