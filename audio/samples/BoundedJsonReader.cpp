#include "audio/samples/BoundedJsonReader.h"

namespace nolk::audio
{
namespace
{
/** Walks the text once, outside strings, counting open brackets and the integer digits of
    numbers (fractions and exponents are read as floating point and cannot overflow). */
juce::Result checkShape(const juce::String& text)
{
    int depth = 0;
    int digitRun = 0;
    bool inNumberTail = false;
    bool inString = false;
    bool escaped = false;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                inString = false;
            continue;
        }

        if (juce::CharacterFunctions::isDigit(c))
        {
            if (!inNumberTail && ++digitRun > BoundedJsonReader::maximumDigitsInNumber)
                return juce::Result::fail("a number has too many digits");
            continue;
        }
        if ((c == '.' || c == 'e' || c == 'E') && (digitRun > 0 || inNumberTail))
        {
            inNumberTail = true;
            digitRun = 0;
            continue;
        }
        if ((c == '+' || c == '-') && inNumberTail)
            continue;
        digitRun = 0;
        inNumberTail = false;

        if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > BoundedJsonReader::maximumNestingDepth)
                return juce::Result::fail("the text is nested too deeply");
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }
    return juce::Result::ok();
}
} // namespace

juce::Result BoundedJsonReader::parse(const juce::String& text, juce::var& parsed)
{
    parsed = juce::var();
    if (const auto shape = checkShape(text); shape.failed())
        return shape;
    return juce::JSON::parse(text, parsed);
}
} // namespace nolk::audio
