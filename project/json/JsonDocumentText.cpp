#include "project/json/JsonDocumentText.h"

#include <array>
#include <charconv>
#include <string_view>

namespace nolk::project
{
namespace
{
constexpr int maximumDecimalPlaces = 15;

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
