/*
 * Reads loosely shaped JSON by testing the kind of each value before converting it, so that a
 * misplaced field ends in an empty result or the caller's fallback.
 */
#include "audio/samples/LalalAiAnswerFields.h"

#include <cmath>
#include <limits>

namespace nolk::audio
{
juce::var LalalAiAnswerFields::property(const juce::var& object, const juce::String& name)
{
    // JUCE asserts when an Identifier is built from an empty name.
    if (name.isEmpty())
        return {};
    if (auto* dynamicObject = object.getDynamicObject())
        return dynamicObject->getProperty(juce::Identifier(name));
    return {};
}

juce::String LalalAiAnswerFields::text(const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}

std::optional<double> LalalAiAnswerFields::number(const juce::var& value)
{
    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;
    const double result = static_cast<double>(value);
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

int LalalAiAnswerFields::integer(const juce::var& value, int fallback)
{
    const auto read = number(value);
    if (!read)
        return fallback;
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. 3e9 gives 2147483647, and -2.7 gives -2.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(juce::jlimit(lowest, highest, std::trunc(*read)));
}
} // namespace nolk::audio
