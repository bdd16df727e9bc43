// Texts fitted to a width: whole while they fit, smaller down to six tenths of their height, then
// their end behind an ellipsis, so that names that differ at the end stay apart; a title keeps its
// start before the ellipsis and its mark after it.
#include "ui/drawing/FittedLine.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{
using nolk::ui::fitLine;

// One character, which is why the tests below take 1 off a length or skip one character to get at
// the kept text.
const juce::String ellipsis = juce::String::charToString(0x2026);

// Measures with the same spacing of 1.0f that the tests pass to the fitting functions; with
// another one the widths would not be comparable.
float widthOf(const juce::Font& font, const juce::String& text)
{
    return nolk::desktop::spacedTextWidth(font, text, 1.0f);
}

TEST(FittedLineTest, EveryWidthGetsATextThatFitsWholeSmallerOrWithItsEnd)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto font = nolk::desktop::monoFont(12.0f, juce::Font::bold);
    for (const juce::String text : { "KICK HARD 01", "PATTERN 1", "FILTER LOW PASS", "/home/user/Nolk Studio Projects/Renders" })
    {
        SCOPED_TRACE(text);
        // Rounded up, this is the smallest whole number of pixels that holds the text at full
        // height.
        const auto whole = static_cast<int>(std::ceil(widthOf(font, text)));
        const auto smallest = font.withHeight(12.0f * 0.6f);
        const auto wholeAtSmallest = static_cast<int>(std::ceil(widthOf(smallest, text)));
        // Starting at the full height, the first comparison also shows that a roomy width does not
        // enlarge the font.
        float lastHeight = 12.0f;
        // The widths run downwards because each height is compared with that of the next wider
        // one.
        for (int width = whole + 10; width >= 0; --width)
        {
            SCOPED_TRACE(width);
            const auto fitted = fitLine(font, text, width, 1.0f);
            EXPECT_LE(fitted.font.getHeight(), lastHeight) << "a narrower width never gives a larger font";
            // Six tenths of 12 is 7.2; the 0.01 allows for float rounding.
            EXPECT_GE(fitted.font.getHeight(), 12.0f * 0.6f - 0.01f);
            lastHeight = fitted.font.getHeight();
            // Nothing at all may be shown only when not even the ellipsis fits, and then there is
            // no text left to check.
            if (fitted.text.isEmpty())
            {
                EXPECT_GT(widthOf(fitted.font, ellipsis), static_cast<float>(width)) << "an empty text where the ellipsis fits";
                continue;
            }
            EXPECT_LE(widthOf(fitted.font, fitted.text), static_cast<float>(width)) << fitted.text;
            // Three ranges follow: full height from whole upwards, the uncut text in a smaller
            // font down to wholeAtSmallest, and below that a cut text at the smallest height.
            if (width >= whole)
            {
                EXPECT_EQ(fitted.text, text);
                EXPECT_FLOAT_EQ(fitted.font.getHeight(), 12.0f) << "smaller although it fits";
            }
            else if (width >= wholeAtSmallest)
                EXPECT_EQ(fitted.text, text) << "cut although it fits smaller";
            else
            {
                // This must hold before the next line, which drops the first character as the
                // ellipsis.
                ASSERT_TRUE(fitted.text.startsWith(ellipsis)) << fitted.text;
                EXPECT_TRUE(text.endsWith(fitted.text.substring(1))) << fitted.text;
                EXPECT_FLOAT_EQ(fitted.font.getHeight(), 12.0f * 0.6f) << "cut before it was as small as it goes";
                // Not one character more would have fitted.
                const auto kept = fitted.text.length() - 1;
                // With every character kept there is no longer ending to try.
                if (kept < text.length())
                {
                    // Blanks after the ellipsis are trimmed, so one more character may add
                    // nothing. For PATTERN 1 cut to its 1, the next ending is a blank and 1, which
                    // trims back to 1; the length check then skips it.
                    const auto longer = ellipsis + text.getLastCharacters(kept + 1).trimStart();
                    if (longer.length() > fitted.text.length())
                        EXPECT_GT(widthOf(fitted.font, longer), static_cast<float>(width)) << longer;
                }
            }
        }
    }
}

// Names alike but for their end or middle stay apart as long as a few characters show.
TEST(FittedLineTest, NamesThatDifferNearTheirEndStayApart)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto font = nolk::desktop::monoFont(8.4f, juce::Font::plain);
    // Each family is compared within itself at one width, so its names must differ in what is left
    // of them there.
    const std::vector<std::vector<juce::String>> families {
        { "FILTER LOW PASS", "FILTER HIGH PASS", "FILTER BAND PASS" },
        { "KICK HARD 01", "KICK HARD 02", "KICK HARD 12" },
        { "PATTERN 1", "PATTERN 2" },
    };
    for (const auto& names : families)
        for (int width = 200; width >= 0; --width)
        {
            // A set keeps equal texts once, so it is smaller than the family as soon as two names
            // look alike.
            std::set<juce::String> shown;
            bool readable = true;
            for (const auto& name : names)
            {
                const auto fitted = fitLine(font, name, width, 1.0f);
                EXPECT_GE(fitted.font.getHeight(), nolk::ui::fittedLineSmallestHeight - 0.01f) << "too small to read";
                shown.insert(fitted.text);
                // The ellipsis and six characters. The filter names then still end in W PASS, H
                // PASS and D PASS, which differ; with five characters all three would read the
                // same. One shorter text exempts the whole family at that width.
                readable = readable && fitted.text.length() >= 1 + 6;
            }
            if (readable)
                EXPECT_EQ(shown.size(), names.size()) << names[0] << " at " << width;
        }
}

// A long and a short form: the long one while it fits whole, else the short one.
TEST(FittedLineTest, TheFirstFormThatFitsWholeIsTaken)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto font = nolk::desktop::monoFont(9.5f, juce::Font::bold);
    // The order is the preference: the long form comes first and is tried before the short one.
    const juce::StringArray forms { "2 BARS", "2" };
    // 9.5 px shrinks in twentieths to 6.65 px, the last step not below 6.5 px.
    const auto longAtSmallest = static_cast<int>(std::ceil(widthOf(font.withHeight(9.5f * 0.7f), "2 BARS")));
    EXPECT_EQ(nolk::ui::fitFirstWhole(font, forms, 200, 1.0f).text, "2 BARS");
    // One pixel above the rounded-up width leaves room for rounding, so the long form must still
    // be taken, though shrunk.
    EXPECT_EQ(nolk::ui::fitFirstWhole(font, forms, longAtSmallest + 1, 1.0f).text, "2 BARS");
    // Four pixels less is too narrow for the long form even at its smallest, yet wide enough for
    // the single digit.
    EXPECT_EQ(nolk::ui::fitFirstWhole(font, forms, longAtSmallest - 4, 1.0f).text, "2");
    // When no form fits, the result is an empty text and not a cut one.
    EXPECT_EQ(nolk::ui::fitFirstWhole(font, forms, 0, 1.0f).text, "");
}

// A title keeps its start: cut, it ends in the ellipsis and the mark, which is never cut.
TEST(FittedLineTest, ATitleKeepsItsStartAndItsMark)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto font = nolk::desktop::monoFont(12.0f, juce::Font::bold);
    // Seventeen repeats less the last blank make 203 characters, too long for 400 pixels even at
    // the smallest height. So every width in the loop below has to cut, and the smallest height
    // can be expected throughout.
    const auto name = juce::String::repeatedString("NIGHT DRIVE ", 17).trimEnd();
    for (const juce::String tail : { "", " *" })
    {
        SCOPED_TRACE(tail.quoted());
        // The mark counts towards the width, so this is the narrowest whole number of pixels for
        // title and mark together.
        const auto wholeAtSmallest =
            static_cast<int>(std::ceil(widthOf(font.withHeight(12.0f * 0.6f), "NIGHT DRIVE" + tail)));
        for (int width = 400; width >= 0; width -= 3)
        {
            SCOPED_TRACE(width);
            const auto cut = nolk::ui::fitLineKeepingStart(font, name, tail, width, 1.0f);
            if (cut.text.isEmpty())
            {
                // The mark is not given up to make room: if ellipsis and mark do not fit together,
                // nothing is shown.
                EXPECT_GT(widthOf(cut.font, ellipsis + tail), static_cast<float>(width));
                continue;
            }
            EXPECT_LE(widthOf(cut.font, cut.text), static_cast<float>(width)) << cut.text;
            EXPECT_FLOAT_EQ(cut.font.getHeight(), 12.0f * 0.6f) << "cut before it was as small as it goes";
            ASSERT_TRUE(cut.text.endsWith(ellipsis + tail)) << cut.text;
            // Takes off the ellipsis and the mark, one or three characters, to leave the part of
            // the title that was kept.
            const auto kept = cut.text.dropLastCharacters(1 + tail.length());
            EXPECT_TRUE(name.startsWith(kept)) << cut.text;
            EXPECT_FALSE(kept.endsWithChar(' ')) << "a blank before the ellipsis";
            // Where the next character is a blank, trimming gives the same text again, as with
            // NIGHT before its blank, and there is nothing longer to measure.
            const auto longer = name.substring(0, kept.length() + 1).trimEnd() + ellipsis + tail;
            if (longer.length() > cut.text.length())
                EXPECT_GT(widthOf(cut.font, longer), static_cast<float>(width)) << "one more character fitted";
        }

        // At exactly this width the title must come out whole, with its mark and without an
        // ellipsis.
        const auto fits = nolk::ui::fitLineKeepingStart(font, "NIGHT DRIVE", tail, wholeAtSmallest, 1.0f);
        EXPECT_EQ(fits.text, "NIGHT DRIVE" + tail) << "cut although it fits smaller";
        EXPECT_EQ(nolk::ui::fitLineKeepingStart(font, "NIGHT DRIVE", tail, 400, 1.0f).font.getHeight(), 12.0f);
    }
}

} // namespace
