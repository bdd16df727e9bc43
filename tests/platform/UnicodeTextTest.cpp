#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

namespace
{
using nolk::platform::upperCaseText;

juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

TEST(UnicodeTextTest, UpperCasesByTheFullUnicodeRulesWhateverTheLocale)
{
    const struct
    {
        const char* text;
        const char* upper;
    } cases[] = {
        { "", "" },
        { "kick 01", "KICK 01" },
        { "Bäss_ñ_", "BÄSS_Ñ_" },
        { "straße", "STRASSE" },           // one letter becomes two
        { "ǆungla", "ǄUNGLA" },            // a digraph
        { "σίγμα", "ΣΊΓΜΑ" },              // Greek, accents kept
        { "ёлка", "ЁЛКА" },                // Cyrillic
        { "音楽 ドラム", "音楽 ドラム" },  // scripts without case stay
        { "🥁 loop", "🥁 LOOP" },          // outside the basic plane
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(upperCaseText(utf8(testCase.text)), utf8(testCase.upper)) << testCase.text;
}

} // namespace
