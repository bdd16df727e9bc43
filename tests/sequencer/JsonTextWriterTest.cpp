#include "sequencer/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace nolk::sequencer
{
namespace
{
std::string frameworkText(const juce::var& value, JsonLayout layout)
{
    return juce::JSON::toString(value, layout == JsonLayout::oneLine, 15).toStdString();
}

// Doubles of every form the framework distinguishes: whole numbers, each magnitude band of
// its fixed form, the exponent form above 1e6 and below 1e-5, zero of both signs, values whose
// shortest digits are long, rounding ties and the limits of the type.
std::vector<double> tableOfDoubles()
{
    std::vector<double> values { 0.0, -0.0, 1.0, -1.0, 120.0, 0.5, 0.25, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 0.05,
                                 0.015, 0.001, 0.0015, 0.0001, 0.00012345, 0.00001, 0.000011, 0.000009, 1e-5, 1e-6,
                                 1.5e-7, 3.14159265358979, 9.999999999999999, 10.0000000001, 99.99, 123.456, 999.9995,
                                 1000.5, 12345.678901, 99999.99999, 123456.7890123, 999999.5, 1e6, 1234567.0,
                                 1.25e15, 9.007199254740993e15, 1e21, 1.7976931348623157e308, 4.9e-324,
                                 2.2250738585072014e-308, 0.1 + 0.2, 2147483647.0, 2147483648.5, -2147483648.0,
                                 0.000123456789012345678, 0.0123456789012345678, 48000.0, 44100.0 / 3.0, 0.7071067811865476,
                                 -0.000001234, 1e-300, 5e-16, 0.9999999999999999, 0.499999999999999944 };
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int index = 0; index < 20000; ++index)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (int index = 0; index < 2000; ++index)
        values.push_back(std::round(mantissa(random) * 1000.0) / 8.0);
    return values;
}

TEST(JsonTextWriterTest, DoublesAreWrittenExactlyAsTheFrameworkWritesThem)
{
    for (const auto value : tableOfDoubles())
    {
        const juce::var number(value);
        ASSERT_EQ(writeJsonText(number, JsonLayout::oneLine), frameworkText(number, JsonLayout::oneLine)) << value;
    }
}

TEST(JsonTextWriterTest, DocumentsAreWrittenExactlyAsTheFrameworkWritesThemInBothLayouts)
{
    auto inner = std::make_unique<juce::DynamicObject>();
    inner->setProperty("empty object", juce::var(new juce::DynamicObject()));
    inner->setProperty("empty array", juce::var(juce::Array<juce::var>()));
    inner->setProperty("nested", juce::Array<juce::var> { 1, juce::Array<juce::var> { 2.5, "x" }, juce::var() });

    auto document = std::make_unique<juce::DynamicObject>();
    document->setProperty("int", 42);
    document->setProperty("negative", -7);
    document->setProperty("int64", static_cast<juce::int64>(-9007199254740993LL));
    document->setProperty("double", 0.1);
    document->setProperty("not finite", std::numeric_limits<double>::infinity());
    document->setProperty("nan", std::numeric_limits<double>::quiet_NaN());
    document->setProperty("true", true);
    document->setProperty("false", false);
    document->setProperty("null", juce::var());
    document->setProperty("undefined", juce::var::undefined());
    document->setProperty("escapes", "quote \" backslash \\ bell \a bs \b ff \f tab \t cr \r lf \n unit \x01 del \x7f");
    document->setProperty("unicode", juce::String::fromUTF8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5 \xef\xbf\xbf"));
    document->setProperty(juce::String::fromUTF8("k\xc3\xa9y \"quoted\""), "value");
    document->setProperty("inner", juce::var(inner.release()));
    const juce::var value(document.release());

    for (const auto layout : { JsonLayout::oneLine, JsonLayout::multiLine })
        EXPECT_EQ(writeJsonText(value, layout), frameworkText(value, layout));

    for (const auto& scalar : { juce::var("text"), juce::var(3), juce::var(), juce::var(juce::Array<juce::var>()) })
        EXPECT_EQ(writeJsonText(scalar, JsonLayout::multiLine), frameworkText(scalar, JsonLayout::multiLine));
}

TEST(JsonTextWriterTest, AtMostFifteenDecimalsRoundsOnlyTheNumbersWrittenWithMore)
{
    const juce::var values(juce::Array<juce::var> { 0.12345678901234567, 1.2345678901234567e-8, 0.5, 1e21, 3,
                                                    "0.12345678901234567" });
    EXPECT_EQ(writeJsonText(values, JsonLayout::oneLine, JsonDecimals::atMostFifteen),
              "[0.123456789012346, 1.234567890123457e-8, 0.5, 1.0e21, 3, \"0.12345678901234567\"]");
}
} // namespace
} // namespace nolk::sequencer
