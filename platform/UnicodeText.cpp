#include "platform/UnicodeText.h"

#include <unicode/ustring.h>

#include <vector>

namespace nolk::platform
{

juce::String upperCaseText(const juce::String& text)
{
    if (text.isEmpty())
        return text;
    const auto utf16 = text.toUTF16();
    const auto* source = reinterpret_cast<const UChar*>(utf16.getAddress());
    // In UTF-16 units, without the terminator.
    const auto length = static_cast<int32_t>(utf16.sizeInBytes() / sizeof(UChar)) - 1;
    // Full case mapping can lengthen a text ("ß" becomes "SS"); ICU says how long it needs.
    std::vector<UChar> upper(static_cast<std::size_t>(length) + 8);
    UErrorCode status = U_ZERO_ERROR;
    auto needed = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), source, length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
    {
        upper.resize(static_cast<std::size_t>(needed) + 1);
        status = U_ZERO_ERROR;
        needed = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), source, length, "", &status);
    }
    if (U_FAILURE(status))
        return text.toUpperCase();
    const auto* begin = reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(upper.data());
    return juce::String(juce::CharPointer_UTF16(begin), juce::CharPointer_UTF16(begin + needed));
}

} // namespace nolk::platform
