/*
 * Turns plain C++ values into the framework's JSON tree values, one converter per value type, and
 * builds objects key by key. The list form of makeJsonObject runs its members through
 * setJsonProperty, so keys land in list order.
 */
#include "project/json/JsonValueWriters.h"

#include <cmath>
#include <limits>
#include <utility>

namespace nolk::project
{

juce::var makeJsonObject()
{
    return juce::var(new juce::DynamicObject());
}

void setJsonProperty(juce::var& object, const char* key, juce::var value)
{
    // A var that holds no object is left as it is and the value is dropped without a report.
    if (auto* dynamicObject = object.getDynamicObject())
        dynamicObject->setProperty(juce::Identifier(key), std::move(value));
}

juce::var makeJsonObject(std::initializer_list<JsonMember> members)
{
    auto object = makeJsonObject();

    for (const auto& [key, value] : members)
        setJsonProperty(object, key, value);

    return object;
}

juce::var jsonText(const std::string& text)
{
    return juce::var(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

juce::var jsonInteger(std::int32_t value)
{
    return juce::var(static_cast<int>(value));
}

juce::var jsonDouble(double value)
{
    // The framework's writer gives every finite double a fraction or an exponent ("3.0",
    // "1.0e7"); the text writer then limits the decimals (see JsonDocumentText.h).
    return std::isfinite(value) ? juce::var(value) : juce::var();
}

juce::var jsonFlag(bool value)
{
    return juce::var(value);
}

juce::var writeJsonUnsignedId64(std::uint64_t id)
{
    // 2^63 - 1 still goes out as an integer; 2^63 would turn negative in the cast and read back as
    // 0.
    if (id <= static_cast<std::uint64_t>(std::numeric_limits<juce::int64>::max()))
        return juce::var(static_cast<juce::int64>(id));

    return juce::var(juce::String(std::to_string(id)));
}

} // namespace nolk::project
