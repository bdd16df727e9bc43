#include "project/library/FileNameText.h"

namespace nolk::project
{
namespace
{
bool isKeptAscii(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'
           || c == '_' || c == '(' || c == ')' || c == '.';
}

// Characters that make a name unreadable or misleading in a file list: C1 controls, line and
// paragraph separators, text-direction marks and overrides, the byte-order mark, and
// non-characters.
bool isInvisibleOrControl(juce::juce_wchar c)
{
    return (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x200b && c <= 0x200f)
           || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff || (c & 0xfffe) == 0xfffe
           || (c >= 0xfdd0 && c <= 0xfdef);
}

juce::juce_wchar fileNameCharacterFor(juce::juce_wchar c)
{
    if (c == ':' || c == '/' || c == '\\')
        return '-';
    if (c < 0x80)
        return isKeptAscii(c) ? c : 0;
    return isInvisibleOrControl(c) ? 0 : c;
}
} // namespace

juce::String cutToUtf8Bytes(const juce::String& text, int maximumBytes)
{
    juce::String result;
    size_t bytes = 0;

    for (auto character = text.getCharPointer(); ! character.isEmpty(); ++character)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor(*character);
        if (bytes > static_cast<size_t>(juce::jmax(0, maximumBytes)))
            break;
        result += *character;
    }

    return result;
}

juce::String fileNameStemFromText(const juce::String& text, int maximumBytes)
{
    juce::String kept;

    for (auto character = text.getCharPointer(); ! character.isEmpty(); ++character)
        if (const auto c = fileNameCharacterFor(*character); c != 0)
            kept += c;

    // A leading dot would hide the file; a name of dots alone names a folder.
    const auto trimmed = kept.trim().trimCharactersAtStart(".").trim();
    return cutToUtf8Bytes(trimmed, maximumBytes).trim();
}

} // namespace nolk::project
