/*
 * Reads typed values from a tool's arguments without converting text to numbers or numbers to
 * flags. The readers go through property(), where a null pointer means absent, and a wrong type
 * ends in the same fallback or empty list. normalisedTags builds on stringArray and adds the tag
 * rules, so non-string elements are gone before it starts.
 */
#include "desktop/browser/BrowserMcpArguments.h"

#include "desktop/browser/DesktopBrowserConfiguration.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace nolk::desktop
{

namespace
{
// The pointer leads into the object's own property set, so it holds only while that object lives
// and the property stays in place.
const juce::var* property(const juce::var& args, const char* key)
{
    auto* object = args.getDynamicObject();
    if (object == nullptr)
        return nullptr;
    const juce::Identifier id(key);
    if (!object->hasProperty(id))
        return nullptr;
    return object->getProperties().getVarPointer(id);
}
} // namespace

// Looks at presence alone: a key with a value of the wrong type gives true here, though the typed
// readers answer with their fallback.
bool BrowserMcpArguments::has(const juce::var& args, const char* key)
{
    return property(args, key) != nullptr;
}

juce::String BrowserMcpArguments::string(const juce::var& args, const char* key, const juce::String& fallback)
{
    const auto* value = property(args, key);
    return value != nullptr && value->isString() ? value->toString() : fallback;
}

// A number out of the int range (or not a number at all) has no sensible int: the default.
int BrowserMcpArguments::integer(const juce::var& args, const char* key, int fallback)
{
    const auto* value = property(args, key);
    if (value == nullptr)
        return fallback;
    if (value->isInt())
        return static_cast<int>(*value);
    if (value->isInt64())
    {
        const auto number = static_cast<juce::int64>(*value);
        // Checked before narrowing: 3000000000 gives the fallback, not a wrapped negative number.
        return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()
                   ? static_cast<int>(number)
                   : fallback;
    }
    if (value->isDouble())
    {
        const auto number = static_cast<double>(*value);
        // The limits lie one outside the int range because the cast truncates: 2147483647.9 passes
        // and becomes 2147483647, while 2147483648.0 fails. The negated form also catches NaN, for
        // which both comparisons are false; casting such values would be undefined behaviour.
        if (!(number > static_cast<double>(std::numeric_limits<int>::min()) - 1.0
              && number < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
            return fallback;
        return static_cast<int>(number);
    }
    return fallback;
}

bool BrowserMcpArguments::boolean(const juce::var& args, const char* key, bool fallback)
{
    const auto* value = property(args, key);
    return value != nullptr && value->isBool() ? static_cast<bool>(*value) : fallback;
}

std::vector<juce::String> BrowserMcpArguments::stringArray(const juce::var& args, const char* key)
{
    std::vector<juce::String> strings;
    const auto* value = property(args, key);
    if (value == nullptr || !value->isArray())
        return strings;
    for (const auto& element : *value->getArray())
        if (element.isString())
            strings.push_back(element.toString());
    return strings;
}

std::vector<juce::String> BrowserMcpArguments::normalisedTags(const juce::var& args, const char* key,
                                                              const std::function<bool(const juce::String&)>& tagExists)
{
    std::vector<juce::String> tags;
    for (const auto& element : stringArray(args, key))
    {
        // Counts tags taken, not elements read. With a limit of two, "a", " A ", "b", "zz" gives A
        // and B, and "zz" never reaches tagExists.
        if (tags.size() >= DesktopBrowserConfiguration::maximumTagsPerFile)
            break;
        const auto tag = platform::upperCaseText(element.trim());
        if (tag.isEmpty())
            continue;
        // Drops the tags collected so far too, so callers can't tell an unknown tag from an absent
        // argument by the result alone.
        if (tagExists && !tagExists(tag))
            return {};
        const auto taken = std::any_of(tags.begin(), tags.end(),
                                       [&tag](const juce::String& other) { return other.equalsIgnoreCase(tag); });
        if (!taken)
            tags.push_back(tag);
    }
    return tags;
}

} // namespace nolk::desktop
