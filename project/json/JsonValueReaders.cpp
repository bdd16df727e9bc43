/*
 * Reads single values out of parsed JSON for the converters. jsonProperty finds a value and a
 * typed reader converts it, so a missing key and a value of the wrong type mostly end the same
 * way, in a fallback or an empty optional. Plain numbers are judged by their parsed type, while
 * flags and ids also accept text.
 */
#include "project/json/JsonValueReaders.h"

#include <cmath>
#include <limits>

namespace nolk::project
{
namespace
{
// Static because jsonProperty returns a reference, which must still be valid after the call.
const juce::var& voidValue()
{
    static const juce::var none;
    return none;
}

// The integer a text starts with (after blanks, an optional minus sign) is non-zero.
bool startsWithNonZeroInteger(const juce::String& trimmed)
{
    auto text = trimmed.getCharPointer();

    if (*text == '-')
        ++text;

    // Stops at the first character that is not a digit: "12abc" and "-3" give true, "0.5" and
    // "000" give false.
    for (; juce::CharacterFunctions::isDigit(*text); ++text)
        if (*text != '0')
            return true;

    return false;
}

// Takes digits only, so a sign, a blank or a decimal point anywhere refuses the whole text.
std::optional<std::uint64_t> parseDecimalDigits(const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;

    std::uint64_t result = 0;
    constexpr auto maximum = std::numeric_limits<std::uint64_t>::max();

    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
    {
        if (! juce::CharacterFunctions::isDigit(*c))
            return std::nullopt;

        const auto digit = static_cast<std::uint64_t>(*c - '0');

        // Tested before multiplying, because unsigned arithmetic would wrap silently. After
        // 1844674407370955161 a 5 still fits and gives the maximum, while a 6 is refused.
        if (result > (maximum - digit) / 10)
            return std::nullopt;

        result = result * 10 + digit;
    }

    return result;
}
} // namespace

// The result can refer into the object itself, so it must not be used after the object is gone or
// its properties have changed.
const juce::var& jsonProperty(const juce::var& object, const char* key)
{
    if (auto* dynamicObject = object.getDynamicObject())
        return dynamicObject->getProperty(juce::Identifier(key));

    return voidValue();
}

bool isJsonObject(const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

bool isJsonArray(const juce::var& value) noexcept
{
    return value.isArray();
}

bool isMissingJsonValue(const juce::var& value) noexcept
{
    return value.isVoid() || value.isUndefined();
}

// An empty text is still a text and is returned as it is; the fallback is for other types.
std::string readJsonText(const juce::var& value, const std::string& fallback)
{
    return value.isString() ? value.toString().toStdString() : fallback;
}

std::optional<std::int32_t> jsonIntegerValue(const juce::var& value) noexcept
{
    // The parser keeps integers of magnitude up to 2147483647 as int and larger ones as
    // int64, and anything with a fraction or exponent as double: the type is the rule.
    if (value.isInt())
        return static_cast<int>(value);

    return std::nullopt;
}

std::int32_t readJsonInteger(const juce::var& value, std::int32_t fallback) noexcept
{
    return jsonIntegerValue(value).value_or(fallback);
}

std::optional<double> jsonNumberValue(const juce::var& value) noexcept
{
    // An int64 is not accepted, so a whole number beyond 32 bits takes the caller's fallback.
    if (value.isInt() || value.isDouble())
        return static_cast<double>(value);

    return std::nullopt;
}

double readJsonNumber(const juce::var& value, double fallback) noexcept
{
    return jsonNumberValue(value).value_or(fallback);
}

bool readJsonFlag(const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool>(value);

    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value) != 0;

    if (value.isDouble())
        return static_cast<double>(value) != 0.0;

    // Counts as set even when empty.
    if (value.isObject() || value.isArray())
        return true;

    if (value.isString())
    {
        const auto trimmed = value.toString().trim();
        // " Yes " and "2" are set; "no", "0" and "0.5" are not.
        return trimmed.equalsIgnoreCase("true") || trimmed.equalsIgnoreCase("yes") || startsWithNonZeroInteger(trimmed);
    }

    return false;
}

// Numbers and flags come back as their text, so 5 gives "5". Nothing is trimmed, so callers
// compare exactly.
std::string readJsonWord(const juce::var& value)
{
    if (isMissingJsonValue(value) || value.isObject() || value.isArray())
        return {};

    return value.toString().toStdString();
}

std::string readJsonTrimmedLowerCaseWord(const juce::var& value)
{
    return juce::String(readJsonWord(value)).trim().toLowerCase().toStdString();
}

// Answers 0 for every value it cannot use, so callers can take 0 as "no id".
std::uint64_t readJsonUnsignedId64(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
    {
        const auto id = static_cast<juce::int64>(value);
        return id > 0 ? static_cast<std::uint64_t>(id) : 0;
    }

    if (value.isDouble())
    {
        // Older files wrote ids as floating-point numbers; 2^64 itself is already out of range.
        const auto id = std::trunc(static_cast<double>(value));
        // The range is tested before the cast, since converting a double outside it is undefined;
        // NaN fails both comparisons. 7.9 gives 7, and 0.5 truncates to 0 and is refused.
        return id >= 1.0 && id < 18446744073709551616.0 ? static_cast<std::uint64_t>(id) : 0;
    }

    // Text covers the full unsigned range, beyond int64 and the exact integers of a double; "-3"
    // or an overflowing number gives 0.
    if (value.isString())
        return parseDecimalDigits(value.toString().trim()).value_or(0);

    return 0;
}

} // namespace nolk::project
