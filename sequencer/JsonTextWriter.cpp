#include "sequencer/JsonTextWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace nolk::sequencer
{
namespace
{
constexpr int writerMaximumDecimalPlaces = 15;
constexpr int writerIndentSize = 2;

// The framework's shortening of a formatted double: trailing zeros of the fraction go (one
// digit after the point stays), and so do an exponent's plus sign and leading zeros, or the
// whole exponent when it is zero. A port of its own routine, branch for branch.
void appendShortenedFloat(std::string& out, const char* start, const char* end)
{
    auto trimStart = end;
    auto trimEnd = trimStart;
    auto exponentTrimStart = end;
    auto exponentTrimEnd = exponentTrimStart;
    char currentChar = '\0';

    for (auto c = end - 1; c > start; --c)
    {
        currentChar = *c;

        if (currentChar == '0' && c + 1 == trimStart)
        {
            --trimStart;
        }
        else if (currentChar == '.')
        {
            if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                ++trimStart;

            break;
        }
        else if (currentChar == 'e' || currentChar == 'E')
        {
            auto cNext = c + 1;

            if (cNext != end)
            {
                if (*cNext == '-')
                    ++cNext;

                exponentTrimStart = cNext;

                if (cNext != end && *cNext == '+')
                    ++cNext;

                exponentTrimEnd = cNext;
            }

            while (cNext != end && *cNext++ == '0')
                exponentTrimEnd = cNext;

            if (exponentTrimEnd == end)
                exponentTrimStart = c;

            trimStart = c;
            trimEnd = trimStart;
        }
    }

    if ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd)
    {
        if (trimStart == trimEnd)
        {
            out.append(start, exponentTrimStart);
            out.append(exponentTrimEnd, end);
        }
        else if (exponentTrimStart == exponentTrimEnd)
        {
            out.append(start, trimStart);
            out.append(trimEnd, end);
        }
        else if (trimEnd == exponentTrimStart)
        {
            out.append(start, trimStart);
            out.append(exponentTrimEnd, end);
        }
        else
        {
            out.append(start, trimStart);
            out.append(trimEnd, exponentTrimStart);
            out.append(exponentTrimEnd, end);
        }
        return;
    }

    out.append(start, end);
}

// The framework's number of decimal places for a double of this magnitude in fixed form.
int frameworkDecimalPlaces(double magnitude)
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-3)
        {
            if (magnitude >= 1.0e-1)
                return 16;
            if (magnitude >= 1.0e-2)
                return 17;
            return 18;
        }

        if (magnitude >= 1.0e-4)
            return 19;
        return 20;
    }

    if (magnitude < 1.0e3)
    {
        if (magnitude < 1.0e1)
            return 15;
        if (magnitude < 1.0e2)
            return 14;
        return 13;
    }

    if (magnitude < 1.0e4)
        return 12;
    if (magnitude < 1.0e5)
        return 11;
    return 10;
}

// A finite double as the framework writes it. `std::to_chars` with a precision gives the
// digits printf gives, which is what the framework's stream writes.
void appendFrameworkDouble(std::string& out, double value)
{
    std::array<char, 64> buffer {};
    const auto magnitude = std::abs(value);
    std::to_chars_result written;

    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
    {
        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific, 15);
    }
    else
    {
        const auto whole = static_cast<int>(value);

        if (static_cast<double>(whole) == value)
        {
            written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
            out.append(buffer.data(), written.ptr);
            return;
        }

        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                frameworkDecimalPlaces(magnitude));
    }

    appendShortenedFloat(out, buffer.data(), written.ptr);
}

// Trailing zeros of the fraction go, but one digit after the point always stays.
std::string trimmedFraction(std::string_view mantissa)
{
    std::string result(mantissa);
    const auto point = result.find('.');

    if (point == std::string::npos)
        return result + ".0";

    while (result.size() > point + 2 && result.back() == '0')
        result.pop_back();

    return result;
}

// "-05" -> "-5", "+07" -> "7", "00" -> "0", as the framework writes exponents.
std::string shortenedExponent(std::string_view exponent)
{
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

std::string roundedNumberToken(std::string_view token, bool exponentForm)
{
    double value = 0.0;
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);

    if (parsed.ec != std::errc() || parsed.ptr != token.data() + token.size())
        return std::string(token);

    std::array<char, 64> buffer {};
    const auto format = exponentForm ? std::chars_format::scientific : std::chars_format::fixed;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format,
                                       writerMaximumDecimalPlaces);

    if (written.ec != std::errc())
        return std::string(token);

    const std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));

    if (! exponentForm)
        return trimmedFraction(text);

    const auto e = text.find('e');
    return trimmedFraction(text.substr(0, e)) + "e" + shortenedExponent(text.substr(e + 1));
}

bool hasTooManyDecimals(std::string_view token, std::size_t& exponentAt)
{
    exponentAt = token.find_first_of("eE");
    const auto point = token.find('.');

    if (point == std::string_view::npos || (exponentAt != std::string_view::npos && exponentAt < point))
        return false;

    const auto fractionEnd = exponentAt == std::string_view::npos ? token.size() : exponentAt;
    return fractionEnd - point - 1 > static_cast<std::size_t>(writerMaximumDecimalPlaces);
}

void appendEscapedUnit(std::string& out, std::uint32_t unit)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    const char escaped[] = { '\\', 'u', hexDigits[(unit >> 12) & 0xF], hexDigits[(unit >> 8) & 0xF],
                             hexDigits[(unit >> 4) & 0xF], hexDigits[unit & 0xF] };
    out.append(escaped, sizeof escaped);
}

// The code point at `at`, decoded as the framework's UTF-8 pointer decodes it; `at` moves past it.
std::uint32_t frameworkCodePoint(const unsigned char*& at)
{
    std::uint32_t n = *at++;
    std::uint32_t mask = 0x7f;
    std::uint32_t bit = 0x40;
    int extra = 0;

    while ((n & bit) != 0 && bit > 0x8)
    {
        mask >>= 1;
        ++extra;
        bit >>= 1;
    }

    n &= mask;

    while (--extra >= 0)
    {
        const std::uint32_t next = *at;

        if ((next & 0xc0) != 0x80)
            break;

        ++at;
        n = (n << 6) | (next & 0x3f);
    }

    return n;
}

// Which bytes leave a run of plain printable ASCII: controls, the quote, the backslash, DEL and
// every byte of a multi-byte character.
constexpr std::array<bool, 256> endsPlainRun = [] {
    std::array<bool, 256> ends {};
    for (int byte = 0; byte < 256; ++byte)
        ends[static_cast<std::size_t>(byte)] = byte < 32 || byte >= 127 || byte == '"' || byte == '\\';
    return ends;
}();

// The characters of a NUL-terminated UTF-8 text, escaped as the framework escapes them, without
// the quotes.
void appendEscapedCharacters(std::string& out, const char* text)
{
    auto at = reinterpret_cast<const unsigned char*>(text);

    for (;;)
    {
        // Runs of plain printable ASCII go in one append.
        auto runEnd = at;
        while (! endsPlainRun[*runEnd])
            ++runEnd;

        if (runEnd != at)
        {
            out.append(reinterpret_cast<const char*>(at), static_cast<std::size_t>(runEnd - at));
            at = runEnd;
        }

        if (*at == 0)
            return;

        const auto c = *at < 0x80 ? static_cast<std::uint32_t>(*at++) : frameworkCodePoint(at);

        switch (c)
        {
            case 0: return;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c >= 32 && c < 127)
                    out += static_cast<char>(c);
                else if (c >= 0x10000)
                {
                    appendEscapedUnit(out, 0xD800 + ((c - 0x10000) >> 10));
                    appendEscapedUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
                }
                else
                    appendEscapedUnit(out, c);
        }
    }
}

class Writer
{
public:
    Writer(std::string& outToUse, JsonLayout layout, JsonDecimals decimalsToUse)
        : out(outToUse), oneLine(layout == JsonLayout::oneLine), decimals(decimalsToUse)
    {
    }

    void write(const juce::var& value, int indent)
    {
        if (value.isString())
        {
            out += '"';
            appendEscapedCharacters(out, value.toString().toRawUTF8());
            out += '"';
        }
        else if (value.isVoid())
            out += "null";
        else if (value.isUndefined())
            out += "undefined";
        else if (value.isBool())
            out += static_cast<bool>(value) ? "true" : "false";
        else if (value.isInt())
            appendInteger(static_cast<int>(value));
        else if (value.isInt64())
            appendInteger(static_cast<juce::int64>(value));
        else if (value.isDouble())
            writeDouble(static_cast<double>(value));
        else if (const auto* elements = value.getArray())
            writeArray(*elements, indent);
        else if (value.isObject())
        {
            if (auto* object = value.getDynamicObject())
                writeObject(object->getProperties(), indent);
        }
        else
            out += value.toString().toStdString();
    }

private:
    template <typename Integer>
    void appendInteger(Integer number)
    {
        std::array<char, 24> buffer {};
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
        out.append(buffer.data(), written.ptr);
    }

    void writeDouble(double value)
    {
        if (! std::isfinite(value))
        {
            out += "null";
            return;
        }

        const auto start = out.size();
        appendFrameworkDouble(out, value);

        if (decimals != JsonDecimals::atMostFifteen)
            return;

        const std::string_view token(out.data() + start, out.size() - start);
        std::size_t exponentAt = 0;

        if (hasTooManyDecimals(token, exponentAt))
        {
            auto rounded = roundedNumberToken(token, exponentAt != std::string_view::npos);
            out.resize(start);
            out += rounded;
        }
    }

    // A line break and the next line's indentation, in one append for the usual depths.
    void breakLine(int spaces)
    {
        static const std::string breakAndSpaces = "\r\n" + std::string(256, ' ');
        const auto count = static_cast<std::size_t>(spaces);

        if (count + 2 <= breakAndSpaces.size())
            out.append(breakAndSpaces, 0, count + 2);
        else
        {
            out += "\r\n";
            out.append(count, ' ');
        }
    }

    void writeArray(const juce::Array<juce::var>& elements, int indent)
    {
        out += '[';

        if (! elements.isEmpty())
        {
            for (int index = 0; index < elements.size(); ++index)
            {
                if (index > 0)
                    out += oneLine ? ", " : ",";
                if (! oneLine)
                    breakLine(indent + writerIndentSize);

                write(elements.getReference(index), indent + writerIndentSize);
            }

            if (! oneLine)
                breakLine(indent);
        }

        out += ']';
    }

    void writeObject(const juce::NamedValueSet& properties, int indent)
    {
        out += '{';
        const int count = properties.size();

        // By reference: a name or value copied per member costs two atomic counts each.
        const auto* member = properties.begin();
        for (int index = 0; index < count; ++index, ++member)
        {
            if (index > 0)
                out += oneLine ? ", " : ",";
            if (! oneLine)
                breakLine(indent + writerIndentSize);

            out += '"';
            appendEscapedCharacters(out, member->name.getCharPointer().getAddress());
            out += "\": ";
            write(member->value, indent + writerIndentSize);
        }

        // Unlike an array, an empty object still breaks its line in the framework's layout.
        if (! oneLine)
            breakLine(indent);

        out += '}';
    }

    std::string& out;
    bool oneLine;
    JsonDecimals decimals;
};
} // namespace

void appendJsonText(std::string& out, const juce::var& value, JsonLayout layout, JsonDecimals decimals)
{
    Writer(out, layout, decimals).write(value, 0);
}

void appendMultiLineJsonTextAt(std::string& out, const juce::var& value, int indent)
{
    Writer(out, JsonLayout::multiLine, JsonDecimals::asFramework).write(value, indent);
}

std::string writeJsonText(const juce::var& value, JsonLayout layout, JsonDecimals decimals)
{
    // The same documents are written again and again (the sequencer state after every edit, a
    // project's state for every read): room for the last text of this layout on this thread
    // saves growing a large buffer by copies.
    thread_local std::array<std::size_t, 2> lastLength {};
    auto& last = lastLength[layout == JsonLayout::oneLine ? 0 : 1];

    std::string out;
    out.reserve(std::max<std::size_t>(256, last + last / 8));
    appendJsonText(out, value, layout, decimals);
    last = out.size();
    return out;
}

void appendJsonStringLiteral(std::string& out, const std::string& utf8)
{
    out += '"';
    appendEscapedCharacters(out, utf8.c_str());
    out += '"';
}

std::string limitedJsonNumberToken(std::string_view token)
{
    std::size_t exponentAt = 0;

    if (! hasTooManyDecimals(token, exponentAt))
        return std::string(token);

    return roundedNumberToken(token, exponentAt != std::string_view::npos);
}

} // namespace nolk::sequencer
