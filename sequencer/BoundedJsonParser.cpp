#include "sequencer/BoundedJsonParser.h"

#include "sequencer/SequencerJsonReaders.h"

#include <climits>
#include <cstdint>

namespace nolk::sequencer
{
namespace
{
constexpr std::uint64_t largestParsedMagnitude = static_cast<std::uint64_t>(INT64_MAX);

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// One pass outside strings (of either quote kind: the parser accepts both). A run of digits
// that starts a number is what the parser accumulates; fraction and exponent digits are read
// as floating point and cannot overflow.
JsonTextRefusal scan(const std::string& text, int maximumNesting) noexcept
{
    int depth = 0;
    char openQuote = 0;
    bool escaped = false;
    bool inLeadingDigits = false;
    bool inNumberTail = false;
    std::uint64_t magnitude = 0;

    for (const char c : text)
    {
        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;

            continue;
        }

        if (isDigit(c))
        {
            if (inNumberTail)
                continue;

            const auto digit = static_cast<std::uint64_t>(c - '0');

            if (! inLeadingDigits)
            {
                inLeadingDigits = true;
                magnitude = digit;
            }
            else if (magnitude > (largestParsedMagnitude - digit) / 10)
                return JsonTextRefusal::numberOutOfRange;
            else
                magnitude = magnitude * 10 + digit;

            continue;
        }

        if (inLeadingDigits && (c == '.' || c == 'e' || c == 'E'))
        {
            inLeadingDigits = false;
            inNumberTail = true;
            continue;
        }

        if (inNumberTail && (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            continue;

        inLeadingDigits = false;
        inNumberTail = false;

        if (c == '"' || c == '\'')
            openQuote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumNesting)
                return JsonTextRefusal::nestedTooDeeply;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return JsonTextRefusal::none;
}
} // namespace

JsonTextRefusal parseBoundedJson(const std::string& text, juce::var& parsed, const JsonParseLimits& limits,
                                 JsonRoot root)
{
    parsed = juce::var();

    if (text.size() > limits.maximumBytes || text.size() > static_cast<std::size_t>(INT_MAX))
        return JsonTextRefusal::tooLarge;

    if (const auto refusal = scan(text, limits.maximumNesting); refusal != JsonTextRefusal::none)
        return refusal;

    const auto source = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));

    if (root == JsonRoot::anyValue)
    {
        // A syntax error and the literal null both come back void.
        parsed = juce::JSON::fromString(source);
        return parsed.isVoid() ? JsonTextRefusal::malformed : JsonTextRefusal::none;
    }

    if (juce::JSON::parse(source, parsed).failed())
    {
        parsed = juce::var();
        return JsonTextRefusal::malformed;
    }

    return JsonTextRefusal::none;
}

std::optional<juce::var> parseJsonObjectText(const std::string& text, const JsonParseLimits& limits)
{
    juce::var root;

    if (parseBoundedJson(text, root, limits) != JsonTextRefusal::none || ! isJsonObject(root))
        return std::nullopt;

    return root;
}

} // namespace nolk::sequencer
