#include "sequencer/JsonTextWriter.h"

#include "sequencer/Utf8Sequence.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace nolk::sequencer
{
namespace
{
constexpr int writerIndentSize = 2;

// Drops an exponent's plus sign and leading zeros: "e+07" -> "e7", "e-05" -> "e-5".
void appendShortenedExponent(std::string& out, const char* exponent, const char* end)
{
    out += 'e';
    ++exponent;

    if (*exponent == '-')
        out += *exponent++;
    else if (*exponent == '+')
        ++exponent;

    while (exponent + 1 < end && *exponent == '0')
        ++exponent;

    out.append(exponent, end);
}

// A finite double as the shortest text that reads back to the same double, in the framework's
// layout: the exponent form from 1e6 up and from 1e-5 down, else the fixed form, and always
// with a fraction part or an exponent, so that the reader takes it as a double again ("3.0",
// "1.0e21", "0.30000000000000004", "5.0e-324", "-0.0").
void appendShortestDouble(std::string& out, double value)
{
    std::array<char, 64> buffer {};
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const auto magnitude = std::abs(value);

    if (magnitude == 0.0)
    {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }

    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
    {
        const auto written = std::to_chars(first, last, value, std::chars_format::scientific);
        char* const exponent = std::find(first, written.ptr, 'e');
        out.append(first, exponent);

        if (std::find(first, exponent, '.') == exponent)
            out += ".0";

        appendShortenedExponent(out, exponent, written.ptr);
        return;
    }

    const auto written = std::to_chars(first, last, value, std::chars_format::fixed);
    out.append(first, written.ptr);

    if (std::find(first, written.ptr, '.') == written.ptr)
        out += ".0";
}

void appendEscapedUnit(std::string& out, std::uint32_t unit)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    const char escaped[] = { '\\', 'u', hexDigits[(unit >> 12) & 0xF], hexDigits[(unit >> 8) & 0xF],
                             hexDigits[(unit >> 4) & 0xF], hexDigits[unit & 0xF] };
    out.append(escaped, sizeof escaped);
}

// The character at `at`, which moves past it; a byte that starts no well-formed UTF-8 sequence
// is U+FFFD, as the reader takes it.
std::uint32_t nextCodePoint(const unsigned char*& at, const unsigned char* end) noexcept
{
    const auto length = utf8SequenceLength(at, end);

    if (length == 0)
    {
        ++at;
        return utf8ReplacementCharacter;
    }

    const auto code = utf8CodePoint(at, length);
    at += length;
    return code;
}

// Which bytes leave a run of plain printable ASCII: controls, the quote, the backslash, DEL and
// every byte of a multi-byte character.
constexpr std::array<bool, 256> endsPlainRun = [] {
    std::array<bool, 256> ends {};
    for (int byte = 0; byte < 256; ++byte)
        ends[static_cast<std::size_t>(byte)] = byte < 32 || byte >= 127 || byte == '"' || byte == '\\';
    return ends;
}();

// The characters of a UTF-8 text, escaped as RFC 8259 allows, without the quotes: the short
// escapes JSON has, every other control character (U+0000 included) and everything beyond
// ASCII as "\uXXXX", so the text is plain ASCII.
void appendEscapedCharacters(std::string& out, const char* text, const char* end)
{
    auto at = reinterpret_cast<const unsigned char*>(text);
    const auto stop = reinterpret_cast<const unsigned char*>(end);

    while (at != stop)
    {
        // Runs of plain printable ASCII go in one append.
        auto runEnd = at;
        while (runEnd != stop && ! endsPlainRun[*runEnd])
            ++runEnd;

        if (runEnd != at)
        {
            out.append(reinterpret_cast<const char*>(at), static_cast<std::size_t>(runEnd - at));
            at = runEnd;

            if (at == stop)
                return;
        }

        const auto c = *at < 0x80 ? static_cast<std::uint32_t>(*at++) : nextCodePoint(at, stop);

        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c >= 0x10000)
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
    Writer(std::string& outToUse, JsonLayout layout) : out(outToUse), oneLine(layout == JsonLayout::oneLine) {}

    void write(const juce::var& value, int indent)
    {
        if (value.isString())
            appendQuoted(value.toString().toRawUTF8());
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
        else if (auto* object = value.getDynamicObject())
            writeObject(object->getProperties(), indent);
        else
            // Void, undefined, and what JSON cannot hold (binary data, methods, other objects).
            out += "null";
    }

private:
    void appendQuoted(const char* text)
    {
        out += '"';
        appendEscapedCharacters(out, text, text + std::strlen(text));
        out += '"';
    }

    template <typename Integer>
    void appendInteger(Integer number)
    {
        std::array<char, 24> buffer {};
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
        out.append(buffer.data(), written.ptr);
    }

    // JSON holds no infinity or NaN: such a value is written as null, which every reader of
    // a number takes as missing.
    void writeDouble(double value)
    {
        if (std::isfinite(value))
            appendShortestDouble(out, value);
        else
            out += "null";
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

            appendQuoted(member->name.getCharPointer().getAddress());
            out += ": ";
            write(member->value, indent + writerIndentSize);
        }

        // Unlike an array, an empty object still breaks its line in the framework's layout.
        if (! oneLine)
            breakLine(indent);

        out += '}';
    }

    std::string& out;
    bool oneLine;
};
} // namespace

void appendJsonText(std::string& out, const juce::var& value, JsonLayout layout)
{
    Writer(out, layout).write(value, 0);
}

void appendMultiLineJsonTextAt(std::string& out, const juce::var& value, int indent)
{
    Writer(out, JsonLayout::multiLine).write(value, indent);
}

std::string writeJsonText(const juce::var& value, JsonLayout layout)
{
    // The same documents are written again and again (the sequencer state after every edit, a
    // project's state for every read): room for the last text of this layout on this thread
    // saves growing a large buffer by copies.
    thread_local std::array<std::size_t, 2> lastLength {};
    auto& last = lastLength[layout == JsonLayout::oneLine ? 0 : 1];

    std::string out;
    out.reserve(std::max<std::size_t>(256, last + last / 8));
    appendJsonText(out, value, layout);
    last = out.size();
    return out;
}

void appendJsonStringLiteral(std::string& out, const std::string& utf8)
{
    out += '"';
    appendEscapedCharacters(out, utf8.data(), utf8.data() + utf8.size());
    out += '"';
}

} // namespace nolk::sequencer
