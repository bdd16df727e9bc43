#include "sequencer/BoundedJsonParser.h"

#include "sequencer/SequencerJsonReaders.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nolk::sequencer
{
namespace
{
constexpr std::uint64_t largestIntegerMagnitude = static_cast<std::uint64_t>(INT64_MAX);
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

// The length of the well-formed UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8SequenceLength(const unsigned char* at, const unsigned char* end) noexcept
{
    const auto lead = at[0];
    const auto available = static_cast<std::size_t>(end - at);
    const auto continues = [&](std::size_t index, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return index < available && at[index] >= low && at[index] <= high;
    };

    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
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

constexpr std::uint32_t replacementCharacter = 0xFFFD;

// One pass over the text with an explicit stack of the open containers. Containers deeper than
// the limit are still read for their syntax but no longer built: each comes out as null.
class BoundedJsonTextParser
{
public:
    BoundedJsonTextParser(std::string_view text, int maximumNestingToUse)
        : position(text.data()), end(text.data() + text.size()), maximumNesting(maximumNestingToUse)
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
            open.back().key = juce::Identifier(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));

        skipBlanks();

        if (atEnd() || *position != ':')
            return false;

        ++position;
        return true;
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
            appendUtf8(text, replacementCharacter);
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

    // "\uXXXX", a surrogate pair as one character; a lone surrogate reads as U+FFFD. A text
    // cannot hold U+0000, so its escape is refused, as the framework refuses it.
    bool readUnicodeEscape()
    {
        std::uint32_t code = 0;

        if (! readHexQuad(code) || code == 0)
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

        appendUtf8(text, code >= 0xD800 && code <= 0xDFFF ? replacementCharacter : code);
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
        std::uint64_t magnitude = 0;
        bool tooLarge = false;

        for (; ! atEnd() && isJsonDigit(*position); ++position)
        {
            const auto digit = static_cast<std::uint64_t>(*position - '0');

            if (magnitude > (largestIntegerMagnitude - digit) / 10)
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
            noteLimit(JsonTextRefusal::numberOutOfRange);
            return true;
        }

        const auto signedValue = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        value = (magnitude >> 31) != 0 ? juce::var(static_cast<juce::int64>(signedValue))
                                       : juce::var(static_cast<int>(signedValue));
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

        if (exponentTooLong)
        {
            noteLimit(JsonTextRefusal::numberOutOfRange);
            return true;
        }

        double magnitude = 0.0;
        const auto converted = std::from_chars(digits, position, magnitude, std::chars_format::general);

        if (converted.ptr != position)
            return false;

        if (converted.ec == std::errc::result_out_of_range)
        {
            if (decimalOrderOfMagnitude(digits, position, exponent) > 0)
            {
                noteLimit(JsonTextRefusal::numberOutOfRange);
                return true;
            }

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

    const char* position;
    const char* end;
    int maximumNesting;
    std::vector<OpenContainer> open;
    std::vector<bool> skipped;
    std::string text;
};

BoundedJsonDocument parseChecked(const std::string& text, const JsonParseLimits& limits, JsonRoot root)
{
    if (text.size() > limits.maximumBytes)
        return { JsonTextRefusal::tooLarge, {} };

    // A text ends at its first NUL, as it does for the framework.
    const std::string_view content(text.data(), std::min(text.size(), text.find('\0')));
    BoundedJsonTextParser parser(content, limits.maximumNesting);
    juce::var value;

    if (! parser.parse(root, value))
        return { JsonTextRefusal::malformed, {} };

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
