/*
 * Converts JSON values to payload bytes and back, and reads single properties from parsed
 * messages. Incoming bytes pass the size and UTF-8 checks before the parser, and a failure there
 * yields a void value. The property readers share findJsonProperty, so a void value makes them
 * give their fallbacks instead of failing.
 */
#include "link/NolkTransferJson.h"

#include "link/NolkTransferFrame.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueReaders.h"

#include <cmath>
#include <limits>

namespace nolk::link
{
namespace
{
// The link's messages are flat objects with one array; deeper nesting is refused before the
// framework's recursive parser sees it.
constexpr int maximumMessageNesting = 16;

std::uint64_t clampedUnsigned(double number) noexcept
{
    // NaN needs its own test: it compares false with everything, so it would reach the cast below,
    // which is undefined for it.
    if (std::isnan(number) || number <= 0.0)
        return 0;

    // 2^64 itself is already out of range.
    if (number >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();

    return static_cast<std::uint64_t>(number);
}
} // namespace

const juce::var* findJsonProperty(const juce::var& value, const char* name)
{
    auto* object = value.getDynamicObject();

    if (object == nullptr)
        return nullptr;

    const juce::Identifier key(name);
    // The pointer leads into the object itself, so it must not outlive the object or a change to
    // its properties.
    return object->hasProperty(key) ? &object->getProperty(key) : nullptr;
}

std::vector<std::uint8_t> jsonPayload(const juce::var& value)
{
    const auto text = project::writeMultiLineJson(value);
    return { text.begin(), text.end() };
}

juce::var parseJsonPayload(const std::vector<std::uint8_t>& bytes)
{
    // Every frame that carries JSON is capped at this size.
    if (bytes.size() > maximumMessagePayloadBytes)
        return {};

    const std::string text(bytes.begin(), bytes.end());

    if (! juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())))
        return {};

    project::JsonParseLimits limits;
    limits.maximumBytes = maximumMessagePayloadBytes;
    limits.maximumNesting = maximumMessageNesting;

    return project::parseJsonObjectText(text, limits).value_or(juce::var());
}

std::string jsonStringProperty(const juce::var& value, const char* name, const std::string& fallback)
{
    const auto* property = findJsonProperty(value, name);
    return property == nullptr ? fallback : project::readJsonWord(*property);
}

bool jsonBoolProperty(const juce::var& value, const char* name, bool fallback)
{
    const auto* property = findJsonProperty(value, name);
    return property == nullptr ? fallback : project::readJsonFlag(*property);
}

std::uint64_t jsonUint64Property(const juce::var& value, const char* name, std::uint64_t fallback)
{
    const auto* property = findJsonProperty(value, name);

    if (property == nullptr)
        return fallback;

    // Integers skip the double conversion, which would round above 2^53: 9007199254740993 would
    // come out as 9007199254740992.
    if (property->isInt() || property->isInt64())
    {
        const auto number = static_cast<juce::int64>(*property);
        return number > 0 ? static_cast<std::uint64_t>(number) : 0;
    }

    return clampedUnsigned(static_cast<double>(*property));
}

juce::var jsonCount(std::uint64_t value)
{
    // Exact up to 2^53; larger counts may be rounded.
    return static_cast<double>(value);
}

} // namespace nolk::link
