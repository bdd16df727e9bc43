#include "project/json/JsonDocumentText.h"

#include <array>
#include <charconv>
#include <climits>
#include <string_view>

namespace nolk::project
{
namespace
{
constexpr int maximumDecimalPlaces = 15;

// Scans strings of either quote kind (the parser accepts both) so brackets inside them do
// not count.
bool nestingWithinLimit(const std::string& text, int maximumNesting)
{
    int depth = 0;
    char openQuote = 0;
    bool escaped = false;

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

        if (c == '"' || c == '\'')
            openQuote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumNesting)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

bool withinParseLimits(const std::string& text, const JsonParseLimits& limits)
{
    return text.size() <= limits.maximumBytes && text.size() <= static_cast<std::size_t>(INT_MAX)
           && nestingWithinLimit(text, limits.maximumNesting);
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Trailing zeros of the fraction go, but one digit after the point always stays.
std::string trimFraction(std::string_view mantissa)
{
    std::string result(mantissa);
    const auto point = result.find('.');

    if (point == std::string::npos)
        return result + ".0";

    while (result.size() > point + 2 && result.back() == '0')
        result.pop_back();

    return result;
}

std::string formatExponent(std::string_view exponent)
{
    // "-05" -> "-5", "+07" -> "7", "00" -> "0", as the framework writes exponents.
    std::string result;
    std::size_t position = 0;

    if (position < exponent.size() && (exponent[position] == '-' || exponent[position] == '+'))
    {
        if (exponent[position] == '-')
            result += '-';
        ++position;
    }

    while (position + 1 < exponent.size() && exponent[position] == '0')
        ++position;

    result += exponent.substr(position);
    return result;
}

std::string reformatNumber(std::string_view token, bool exponentForm)
{
    double value = 0.0;
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);

    if (parsed.ec != std::errc() || parsed.ptr != token.data() + token.size())
        return std::string(token);

    std::array<char, 64> buffer {};
    const auto format = exponentForm ? std::chars_format::scientific : std::chars_format::fixed;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, maximumDecimalPlaces);

    if (written.ec != std::errc())
        return std::string(token);

    const std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));

    if (! exponentForm)
        return trimFraction(text);

    const auto e = text.find('e');
    return trimFraction(text.substr(0, e)) + "e" + formatExponent(text.substr(e + 1));
}

std::string limitedNumberToken(std::string_view token)
{
    const auto exponentAt = token.find_first_of("eE");
    const auto point = token.find('.');

    if (point == std::string_view::npos || (exponentAt != std::string_view::npos && exponentAt < point))
        return std::string(token);

    const auto fractionEnd = exponentAt == std::string_view::npos ? token.size() : exponentAt;

    if (fractionEnd - point - 1 <= static_cast<std::size_t>(maximumDecimalPlaces))
        return std::string(token);

    return reformatNumber(token, exponentAt != std::string_view::npos);
}

std::string writeJson(const juce::var& value, bool allOnOneLine)
{
    return limitJsonDecimalPlaces(juce::JSON::toString(value, allOnOneLine, maximumDecimalPlaces).toStdString());
}
} // namespace

std::optional<juce::var> parseJsonText(const std::string& text, const JsonParseLimits& limits)
{
    if (! withinParseLimits(text, limits))
        return std::nullopt;

    return juce::JSON::fromString(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

std::optional<juce::var> parseJsonObjectText(const std::string& text, const JsonParseLimits& limits)
{
    if (! withinParseLimits(text, limits))
        return std::nullopt;

    juce::var root;

    if (juce::JSON::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), root).failed())
        return std::nullopt;

    if (root.getDynamicObject() == nullptr)
        return std::nullopt;

    return root;
}

std::string writeSingleLineJson(const juce::var& value)
{
    return writeJson(value, true);
}

std::string writeMultiLineJson(const juce::var& value)
{
    return writeJson(value, false);
}

std::string limitJsonDecimalPlaces(const std::string& jsonText)
{
    std::string result;
    result.reserve(jsonText.size());

    bool inString = false;
    bool escaped = false;

    for (std::size_t i = 0; i < jsonText.size();)
    {
        const char c = jsonText[i];

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;

            result += c;
            ++i;
            continue;
        }

        if (c == '"')
        {
            inString = true;
            result += c;
            ++i;
            continue;
        }

        if (c == '-' || (c >= '0' && c <= '9'))
        {
            auto end = i;

            while (end < jsonText.size() && isNumberCharacter(jsonText[end]))
                ++end;

            result += limitedNumberToken(std::string_view(jsonText).substr(i, end - i));
            i = end;
            continue;
        }

        result += c;
        ++i;
    }

    return result;
}

} // namespace nolk::project
