/*
 * Reads loosely typed call arguments into C++ values without trusting their shape. Each reader
 * asks has first, which also covers arguments that are not an object. The plain readers then fall
 * back or convert leniently, while the optional ones refuse a wrong type and leave the reason in
 * the error text.
 */
#include "desktop/controller/mcp/DesktopMcpArgumentReaders.h"

#include <cmath>
#include <limits>

namespace nolk::desktop::mcpargs
{

namespace
{
// Doubles outside the 64-bit range would be undefined to convert: they saturate instead.
std::int64_t truncatedToInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Just below 2 to the power 63 (about 9.223e18), so every double that passes both comparisons
    // fits and the cast is defined.
    constexpr auto limit = 9.2e18;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}
} // namespace

bool has(const juce::var& arguments, const juce::Identifier& name)
{
    const auto* object = arguments.getDynamicObject();
    return object != nullptr && object->hasProperty(name);
}

juce::String text(const juce::var& arguments, const juce::Identifier& name, const juce::String& fallback)
{
    return has(arguments, name) ? arguments[name].toString() : fallback;
}

std::int64_t integer(const juce::var& arguments, const juce::Identifier& name, std::int64_t fallback)
{
    if (!has(arguments, name))
        return fallback;
    const auto& value = arguments[name];
    if (value.isDouble())
        return truncatedToInt64(static_cast<double>(value));
    // Text without a leading number reads as 0, not as the fallback, which stands only for an
    // absent property. " 42 " gives 42.
    if (value.isString())
        return value.toString().trim().getLargeIntValue();
    return static_cast<std::int64_t>(static_cast<juce::int64>(value));
}

std::optional<bool> boolean(const juce::var& arguments, const juce::Identifier& name, juce::String& error)
{
    if (has(arguments, name) && arguments[name].isBool())
        return static_cast<bool>(arguments[name]);
    error = name.toString() + " must be a boolean";
    return std::nullopt;
}

std::optional<std::set<std::uint64_t>> idSet(const juce::var& arguments, const juce::Identifier& name,
                                             juce::String& error)
{
    std::set<std::uint64_t> ids;
    if (!has(arguments, name))
        return ids;
    // getArray gives null for any value that is not an array, a single bare id included.
    const auto* array = arguments[name].getArray();
    if (array == nullptr)
    {
        error = name.toString() + " must be an array of ids";
        return std::nullopt;
    }
    for (const auto& element : *array)
    {
        std::int64_t id = 0;
        // Stricter than integer: text and booleans are refused, so "5" fails where 5 and 5.0 pass.
        if (element.isInt() || element.isInt64())
            id = static_cast<std::int64_t>(static_cast<juce::int64>(element));
        else if (element.isDouble())
            id = truncatedToInt64(static_cast<double>(element));
        else
        {
            error = name.toString() + " must contain integer ids";
            return std::nullopt;
        }
        // Also catches fractions that truncate to 0, such as 0.9, and keeps the unsigned cast
        // below from wrapping. Repeated ids merge: [3, 3, 1] gives {1, 3}.
        if (id <= 0)
        {
            error = name.toString() + " ids must be positive";
            return std::nullopt;
        }
        ids.insert(static_cast<std::uint64_t>(id));
    }
    return ids;
}

} // namespace nolk::desktop::mcpargs
