/*
 * Turns loosely typed JSON values into plain integers, doubles, booleans and text. The readers
 * look a key up and branch on the kind of value found, so the same setting may arrive as a number
 * or as text. intProperty hands over to intValue, and the swing reader builds on doubleProperty,
 * which has already replaced a non-finite number.
 */
#include "project/importers/ForeignJsonProperties.h"

#include "project/json/JsonValueReaders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nolk::project
{
namespace
{
constexpr double lowestInt = std::numeric_limits<int>::min();
constexpr double highestInt = std::numeric_limits<int>::max();

// Booleans are not numbers here, so doubleProperty gives the fallback for one.
bool isNumber(const juce::var& value) noexcept
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// The decimal integer a text starts with, held to the 32-bit range.
int leadingInteger(const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto character = trimmed.getCharPointer();
    const bool negative = *character == '-';

    if (*character == '-' || *character == '+')
        ++character;

    std::int64_t magnitude = 0;

    // Holding the magnitude at 2^32 in each step keeps any run of digits clear of 64-bit overflow,
    // yet leaves it outside the int range, so the clamp below still finds the nearest end:
    // "-99999999999" gives -2147483648.
    for (; juce::CharacterFunctions::isDigit(*character); ++character)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (*character - '0'), std::int64_t { 1 } << 32);

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
} // namespace

int intProperty(const juce::var& object, const char* key, int fallback)
{
    return intValue(jsonProperty(object, key), fallback);
}

int intValue(const juce::var& value, int fallback)
{
    if (value.isInt())
        return static_cast<int>(value);

    // 4294967297 becomes 1 here, while the same value as a double is clamped to 2147483647.
    if (value.isInt64())
        return static_cast<int>(static_cast<std::int32_t>(static_cast<juce::int64>(value)));

    if (value.isDouble())
    {
        const auto number = static_cast<double>(value);
        // Clamped before the cast, since converting a double outside the int range is undefined.
        return std::isfinite(number) ? static_cast<int>(std::round(std::clamp(number, lowestInt, highestInt)))
                                     : fallback;
    }

    if (value.isString())
        return leadingInteger(value.toString());

    return fallback;
}

double doubleProperty(const juce::var& object, const char* key, double fallback)
{
    const auto& value = jsonProperty(object, key);
    double number = fallback;

    if (isNumber(value))
        number = static_cast<double>(value);
    else if (value.isString())
        number = value.toString().getDoubleValue();

    return std::isfinite(number) ? number : fallback;
}

bool boolProperty(const juce::var& object, const char* key, bool fallback)
{
    const auto& value = jsonProperty(object, key);

    if (value.isBool())
        return static_cast<bool>(value);

    if (isNumber(value))
        return static_cast<double>(value) != 0.0;

    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (text.equalsIgnoreCase("true") || text == "1")
            return true;

        if (text.equalsIgnoreCase("false") || text == "0")
            return false;
    }

    return fallback;
}

int swingPercentProperty(const juce::var& object, const char* key)
{
    const auto swing = doubleProperty(object, key, 0.0);

    // A percentage below 50 is raised to it: 30 gives 50, and 62.5 rounds to 63.
    if (swing > 1.0)
        return static_cast<int>(std::clamp(std::round(std::min(swing, 1000.0)), 50.0, 75.0));

    // 0.5 makes 12.5 points, rounded to 13, hence 63; 1.0 makes 25 points, hence 75.
    const auto points = std::round(std::max(swing, -1000.0) * 25.0);
    return points < 0.0 ? 50 : 50 + static_cast<int>(std::min(points, 25.0));
}

juce::String textProperty(const juce::var& object, const char* key)
{
    const auto& value = jsonProperty(object, key);
    return value.isVoid() ? juce::String() : value.toString();
}

juce::String fileNameFromPath(const juce::String& path)
{
    const auto converted = path.replaceCharacter('\\', '/');
    const auto name = converted.fromLastOccurrenceOf("/", false, false).trim();
    // A path ending in a separator has no last part: "C:\Kits\" comes back whole, as "C:/Kits/".
    return name.isNotEmpty() ? name : converted.trim();
}

} // namespace nolk::project
