#include "sequencer/BoundedJsonParser.h"

#include "sequencer/SequencerJsonReaders.h"
#include "sequencer/Utf8Sequence.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{
namespace
{
// The magnitudes of INT64_MAX and of INT64_MIN.
constexpr std::uint64_t largestPositiveMagnitude = static_cast<std::uint64_t>(INT64_MAX);
constexpr std::uint64_t largestNegativeMagnitude = largestPositiveMagnitude + 1;
constexpr int maximumExponentDigits = 4;

bool isJsonDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The framework's white space: blank, tab, line feed, vertical tab, form feed, return.
bool isJsonBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// One pass over the text with an explicit stack of the open containers. Containers deeper than
// the limit are still read for their syntax but no longer built: each comes out as null.
class BoundedJsonTextParser
{
public:
    BoundedJsonTextParser(std::string_view text, const JsonParseLimits& limits)
        : start(text.data()), position(text.data()), end(text.data() + text.size()),
          maximumNesting(limits.maximumNesting), outOfRangeNumbers(limits.outOfRangeNumbers)
    {
    }

    // The root value; false on a syntax error. `limitRefusal` tells whether a part was refused.
    bool parse(JsonRoot root, juce::var& result)
    {
        skipBlanks();

        if (atEnd())
            return root == JsonRoot::objectOrArray;

        if (root == JsonRoot::objectOrArray && *position != '{' && *position != '[')
            return false;

        return parseValue(result);
    }

    JsonTextRefusal limitRefusal = JsonTextRefusal::none;

    // Where the parse stopped: after a syntax error, the byte it could not take.
    std::size_t offset() const noexcept { return static_cast<std::size_t>(position - start); }

private:
    struct OpenContainer
    {
        bool isObject = false;
        juce::var value;
        juce::Identifier key;
    };

    bool atEnd() const noexcept { return position == end; }

    void skipBlanks() noexcept
    {
        while (! atEnd() && isJsonBlank(*position))
            ++position;
    }

    void noteLimit(JsonTextRefusal refusal) noexcept
    {
        if (limitRefusal == JsonTextRefusal::none)
            limitRefusal = refusal;
    }

    bool parseValue(juce::var& result)
    {
        for (;;)
        {
            skipBlanks();

            if (atEnd())
                return false;

            juce::var value;

            if (*position == '{' || *position == '[')
            {
                if (! openContainer())
                    return false;

                if (! closeTopIfEnding(value))
                    continue;
            }
            else if (! readScalar(value))
                return false;

            // The value goes into its container, and each container it completes into the next.
            for (;;)
            {
                if (nothingOpen())
                {
                    result = std::move(value);
                    return true;
                }

                addToTop(std::move(value));
                skipBlanks();

                if (atEnd())
                    return false;

                if (*position == ',')
                {
                    ++position;
                    skipBlanks();

                    if (closeTopIfEnding(value))
                        continue;

                    if (topIsObject() && ! readKey())
                        return false;

                    break;
                }

                if (! closeTopIfEnding(value))
                    return false;
            }
        }
    }

    // The containers being built are the outer ones; those below the nesting limit are only
    // read, and only their kind is kept.
    bool nothingOpen() const noexcept { return open.empty() && skipped.empty(); }
    bool topIsObject() const noexcept { return skipped.empty() ? open.back().isObject : skipped.back(); }
    bool topIsBuilt() const noexcept { return skipped.empty(); }

    // After its opening bracket, and the first member's name when it is an object.
    bool openContainer()
    {
        const bool isObject = *position == '{';
        ++position;

        if (skipped.empty() && static_cast<int>(open.size()) < maximumNesting)
        {
            OpenContainer container;
            container.isObject = isObject;
            container.value = isObject ? juce::var(new juce::DynamicObject()) : juce::var(juce::Array<juce::var>());
            open.push_back(std::move(container));
        }
        else
        {
            noteLimit(JsonTextRefusal::nestedTooDeeply);
            skipped.push_back(isObject);
        }

        skipBlanks();

        if (atEnd())
            return false;

        return *position == (isObject ? '}' : ']') || ! isObject || readKey();
    }

    // Takes the top container's closing bracket, when it comes next, and the container with it
    // (null for one that was not built).
    bool closeTopIfEnding(juce::var& closed)
    {
        if (atEnd() || *position != (topIsObject() ? '}' : ']'))
            return false;

        ++position;

        if (! skipped.empty())
        {
            skipped.pop_back();
            closed = juce::var();
            return true;
        }

        closed = std::move(open.back().value);
        open.pop_back();
        return true;
    }

    void addToTop(juce::var value)
    {
        if (! topIsBuilt())
            return;

        auto& top = open.back();

        if (top.isObject)
            top.value.getDynamicObject()->setProperty(top.key, std::move(value));
        else
            top.value.getArray()->add(std::move(value));
    }

    // A member name in double quotes (not empty, as the framework requires) and its colon.
    bool readKey()
    {
        skipBlanks();

        if (atEnd() || *position != '"')
            return false;

        ++position;

        if (! readString('"') || text.empty())
            return false;

        if (topIsBuilt())
            open.back().key = identifierOf(text);

        skipBlanks();

        if (atEnd() || *position != ':')
            return false;

        ++position;
        return true;
    }

    // A document repeats a few member names many times: each is looked up in the framework's
    // pool of names once per parse. Only so many are kept, so a document of ever new names
    // costs what it did.
    juce::Identifier identifierOf(const std::string& name)
    {
        if (const auto found = identifiers.find(name); found != identifiers.end())
            return found->second;
        juce::Identifier identifier(juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
        if (identifiers.size() < maximumKeptIdentifiers)
            identifiers.emplace(name, identifier);
        return identifier;
    }

    bool readScalar(juce::var& value)
    {
        const char c = *position;

        if (c == '"' || c == '\'')
        {
            ++position;

            if (! readString(c))
                return false;

            value = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
            return true;
        }

        if (c == '-' || isJsonDigit(c))
            return readNumber(value);

        if (matchWord("true"))
            value = true;
        else if (matchWord("false"))
            value = false;
        else if (! matchWord("null"))
            return false;

        return true;
    }

    bool matchWord(std::string_view word) noexcept
    {
        if (static_cast<std::size_t>(end - position) < word.size() || std::string_view(position, word.size()) != word)
            return false;

        position += word.size();
        return true;
    }

    // The characters up to the closing quote into `text`, escapes resolved.
    bool readString(char quote)
    {
        text.clear();

        while (! atEnd())
        {
            const char c = *position;

            if (c == quote)
            {
                ++position;
                return true;
            }

            if (c == '\\')
            {
                ++position;

                if (atEnd() || ! readEscape())
                    return false;

                continue;
            }

            appendCharacterAtPosition();
        }

        return false;
    }

    void appendCharacterAtPosition()
    {
        const auto* at = reinterpret_cast<const unsigned char*>(position);
        const auto length = utf8SequenceLength(at, reinterpret_cast<const unsigned char*>(end));

        if (length == 0)
        {
            appendUtf8(text, utf8ReplacementCharacter);
            ++position;
            return;
        }

        text.append(position, length);
        position += length;
    }

    bool readEscape()
    {
        const char c = *position;

        switch (c)
        {
            case 'a': text += '\a'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u':
                ++position;
                return readUnicodeEscape();
            default:
                // Any other character stands for itself, as the framework reads it.
                appendCharacterAtPosition();
                return true;
        }

        ++position;
        return true;
    }

    bool readHexQuad(std::uint32_t& code) noexcept
    {
        if (end - position < 4)
            return false;

        code = 0;

        for (int i = 0; i < 4; ++i)
        {
            const int digit = hexDigitValue(position[i]);

            if (digit < 0)
                return false;

            code = (code << 4) | static_cast<std::uint32_t>(digit);
        }

        position += 4;
        return true;
    }

    // "\uXXXX", a surrogate pair as one character. What a text cannot hold reads as U+FFFD: a
    // lone surrogate, and U+0000, which would end it.
    bool readUnicodeEscape()
    {
        std::uint32_t code = 0;

        if (! readHexQuad(code))
            return false;

        if (code >= 0xD800 && code <= 0xDBFF && end - position >= 6 && position[0] == '\\' && position[1] == 'u')
        {
            const auto* pairStart = position;
            position += 2;
            std::uint32_t low = 0;

            if (readHexQuad(low) && low >= 0xDC00 && low <= 0xDFFF)
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else
                position = pairStart;
        }

        appendUtf8(text, code == 0 || (code >= 0xD800 && code <= 0xDFFF) ? utf8ReplacementCharacter : code);
        return true;
    }

    bool readNumber(juce::var& value)
    {
        bool negative = false;

        if (*position == '-')
        {
            negative = true;
            ++position;
            skipBlanks(); // the framework allows "- 5"
        }

        if (atEnd() || ! isJsonDigit(*position))
            return false;

        const char* digits = position;
        const auto largestMagnitude = negative ? largestNegativeMagnitude : largestPositiveMagnitude;
        std::uint64_t magnitude = 0;
        bool tooLarge = false;

        for (; ! atEnd() && isJsonDigit(*position); ++position)
        {
            const auto digit = static_cast<std::uint64_t>(*position - '0');

            if (magnitude > (largestMagnitude - digit) / 10)
                tooLarge = true;
            else if (! tooLarge)
                magnitude = magnitude * 10 + digit;
        }

        if (! atEnd() && (*position == '.' || *position == 'e' || *position == 'E'))
            return readFloatingPoint(digits, negative, value);

        if (! atEnd() && ! isJsonBlank(*position) && *position != ',' && *position != '}' && *position != ']')
            return false;

        if (tooLarge)
        {
            double nearest = 0.0;
            const auto converted = std::from_chars(digits, position, nearest);
            return outOfRange(value, negative, converted.ec == std::errc() ? nearest : HUGE_VAL);
        }

        // Modulo 2^64, which is exact for INT64_MIN too.
        const auto signedValue = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
        value = (magnitude >> 31) != 0 ? juce::var(static_cast<juce::int64>(signedValue))
                                       : juce::var(static_cast<int>(signedValue));
        return true;
    }

    // A number beyond what its kind holds: refused, or read as the nearest double (`magnitude`
    // without its sign).
    bool outOfRange(juce::var& value, bool negative, double magnitude) noexcept
    {
        if (outOfRangeNumbers == JsonOutOfRangeNumbers::refused)
            noteLimit(JsonTextRefusal::numberOutOfRange);
        else
            value = negative ? -magnitude : magnitude;

        return true;
    }

    // From the first digit: the fraction, the exponent (at most four digits after leading
    // zeros), then the conversion, which refuses a value beyond the range of a double and
    // reads one too small for it as zero.
    bool readFloatingPoint(const char* digits, bool negative, juce::var& value)
    {
        if (*position == '.')
            for (++position; ! atEnd() && isJsonDigit(*position); ++position) {}

        int exponent = 0;
        bool exponentTooLong = false;

        if (! atEnd() && (*position == 'e' || *position == 'E'))
        {
            ++position;
            bool negativeExponent = false;

            if (! atEnd() && (*position == '+' || *position == '-'))
                negativeExponent = *position++ == '-';

            if (atEnd() || ! isJsonDigit(*position))
                return false;

            int significant = 0;

            for (; ! atEnd() && isJsonDigit(*position); ++position)
            {
                if (significant == 0 && *position == '0')
                    continue;

                if (++significant > maximumExponentDigits)
                    exponentTooLong = true;
                else
                    exponent = exponent * 10 + (*position - '0');
            }

            exponent = negativeExponent ? -exponent : exponent;
        }

        // Ten thousand powers of ten or more: beyond a double either way, unless every digit is 0.
        if (exponentTooLong)
        {
            const auto* exponentStart = std::find_if(digits, position, [](char c) { return c == 'e' || c == 'E'; });
            const bool zero = std::all_of(digits, exponentStart, [](char c) { return c == '0' || c == '.'; });
            return outOfRange(value, negative, zero || exponent < 0 ? 0.0 : HUGE_VAL);
        }

        double magnitude = 0.0;
        const auto converted = std::from_chars(digits, position, magnitude, std::chars_format::general);

        if (converted.ptr != position)
            return false;

        if (converted.ec == std::errc::result_out_of_range)
        {
            if (decimalOrderOfMagnitude(digits, position, exponent) > 0)
                return outOfRange(value, negative, HUGE_VAL);

            magnitude = 0.0;
        }
        else if (converted.ec != std::errc())
            return false;

        value = negative ? -magnitude : magnitude;
        return true;
    }

    // Roughly the power of ten of a number whose conversion was out of range: only its sign
    // matters, which tells an overflow from an underflow.
    static int decimalOrderOfMagnitude(const char* digits, const char* numberEnd, int exponent) noexcept
    {
        int wholeDigits = 0;
        const char* at = digits;

        for (; at != numberEnd && isJsonDigit(*at); ++at)
            if (wholeDigits > 0 || *at != '0')
                ++wholeDigits;

        if (wholeDigits > 0)
            return wholeDigits - 1 + exponent;

        int fractionZeros = 0;

        if (at != numberEnd && *at == '.')
            for (++at; at != numberEnd && *at == '0'; ++at)
                ++fractionZeros;

        return exponent - fractionZeros - 1;
    }

    const char* start;
    const char* position;
    const char* end;
    int maximumNesting;
    JsonOutOfRangeNumbers outOfRangeNumbers;
    std::vector<OpenContainer> open;
    std::vector<bool> skipped;
    std::string text;
    static constexpr std::size_t maximumKeptIdentifiers = 1024;
    std::unordered_map<std::string, juce::Identifier> identifiers;
};

BoundedJsonDocument parseChecked(const std::string& text, const JsonParseLimits& limits, JsonRoot root)
{
    if (text.size() > limits.maximumBytes)
        return { JsonTextRefusal::tooLarge, {} };

    // A text ends at its first NUL, as it does for the framework.
    const std::string_view content(text.data(), std::min(text.size(), text.find('\0')));
    BoundedJsonTextParser parser(content, limits);
    juce::var value;

    if (! parser.parse(root, value))
        return { JsonTextRefusal::malformed, {}, parser.offset() };

    return { parser.limitRefusal, std::move(value) };
}
} // namespace

BoundedJsonDocument parseBoundedJsonKeepingShape(const std::string& text, const JsonParseLimits& limits, JsonRoot root)
{
    return parseChecked(text, limits, root);
}

JsonTextRefusal parseBoundedJson(const std::string& text, juce::var& parsed, const JsonParseLimits& limits,
                                 JsonRoot root)
{
    auto document = parseChecked(text, limits, root);
    parsed = juce::var();

    if (document.refusal != JsonTextRefusal::none)
        return document.refusal;

    if (root == JsonRoot::anyValue && document.value.isVoid())
        return JsonTextRefusal::malformed;

    parsed = std::move(document.value);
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
