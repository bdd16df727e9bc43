/*
 * Filters a device name in one pass, holding white space back until a character worth keeping
 * follows, so the result neither starts nor ends with a blank.
 */
#include "link/NolkPeerDeviceName.h"

#include <juce_core/juce_core.h>

namespace nolk::link
{
namespace
{
bool isControlCharacter(juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e)
           || (c >= 0x2066 && c <= 0x2069);
}
} // namespace

std::string displayablePeerDeviceName(const std::string& sent)
{
    const auto text = juce::String::fromUTF8(sent.data(), static_cast<int>(sent.size()));
    juce::String shown;
    int kept = 0;
    bool blankPending = false;

    for (auto c : text)
    {
        // Tested before control characters, since a tab or line break is both and must separate
        // words.
        if (juce::CharacterFunctions::isWhitespace(c))
        {
            blankPending = kept > 0;
            continue;
        }

        if (isControlCharacter(c))
            continue;

        // With 63 kept and a blank pending, 63 + 1 reaches 64 and the loop stops.
        if (kept + (blankPending ? 1 : 0) >= longestPeerDeviceName)
            break;

        if (blankPending)
        {
            shown << ' ';
            ++kept;
            blankPending = false;
        }

        shown << juce::String::charToString(c);
        ++kept;
    }

    return shown.isEmpty() ? std::string("App") : shown.toStdString();
}

} // namespace nolk::link
